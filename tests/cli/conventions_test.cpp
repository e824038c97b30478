// The command line speaks the conventions of its users: short options, the end of the
// options, unknown options named as such, a quiet mode, the catalogue of chips, names in any
// case, a closing summary, a progress line on a terminal, and output that cannot be written
// failing the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "app/texts.h"
#include "cli/run_cli.h"
#include "config/product_table.h"
#include "support/cli_run.h"
#include "support/posix_bits.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

using test::CliRun;

const std::string kSample = std::string(TAV_SOURCE_DIR) + "/examples/kr35xx-KR3579.h16";

// Guards against -h, -V and -- being unknown and an unknown option being told "needs a value".
TEST(CliConventions, ShortOptionsTheEndOfOptionsAndUnknownOptions) {
    test::TempDir dir;
    const std::string workdir = dir.Path().string();
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;  // the start of standard output
        std::string err;  // all of standard error
    } cases[] = {
        {{"-h"}, 0, "Usage: tavwriter-cli [OPTIONS] STEP [STEP ...]\n", ""},
        {{"-V"}, 0, std::string("tavwriter-cli V3.37\n") + texts::kLicenceLine + "\n", ""},
        {{"--version"}, 0, std::string("tavwriter-cli V3.37\n") + texts::kLicenceLine + "\n", ""},
        {{"--verbose"}, 2, "", "tavwriter-cli: unknown option --verbose\n"},
        {{"--verbose", "list"}, 2, "", "tavwriter-cli: unknown option --verbose\n"},
        {{"-v", "list"}, 2, "", "tavwriter-cli: unknown option -v\n"},
        {{"--quiet=yes", "list"}, 2, "", "tavwriter-cli: --quiet takes no value\n"},
        // After --, a word that looks like an option is a step.
        {{"--workdir", workdir, "--writer", "sim", "--", "--quiet"},
         2,
         "",
         "tavwriter-cli: unknown step --quiet\n"},
        {{"--workdir", workdir, "--writer", "sim", "--", "list"}, 0, "Tav Writer Connected.\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args.back() : ""));
        const CliRun run = test::RunTool(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

// Guards against a model or package typed in another case being refused, and against the
// catalogue of chips and their code windows being nowhere to be seen.
TEST(CliConventions, ChipsListsTheCatalogueAndNamesMatchInAnyCase) {
    const CliRun chips = test::RunTool({"chips"});
    ASSERT_EQ(chips.status, 0) << chips.err;
    EXPECT_EQ(chips.err, "");
    // Every name stands whole in its column; a type no IC type list offers says so.
    for (const char* line :
         {"KR3579        SP028,SS028,LQ032,QN032             code 0xC000-0xFFFF, 0x7E80-0x7EFF "
          "(rolling code)\n",
          "KR3548        28 pins,32 pins                     code 0x8000-0xFFFF\n",
          "VT8370        LA044                               code 0x0000-0xFFFF\n",
          "KR3140        (not offered)                       code 0x8000-0xFFFF\n",
          "PXA51KB37RDFG (not offered)                       code 0x1000-0xFFFF\n"})
        EXPECT_NE(chips.out.find(line), std::string::npos) << line << chips.out;
    EXPECT_EQ(std::count(chips.out.begin(), chips.out.end(), '\n'), kProductCount);

    test::TempDir dir;
    for (const std::string type :
         {"type=kr3579,lq032", "type=Kr3548,28 PINS", "type=kR3149,ss028"}) {
        const CliRun run = test::RunOnSim(dir, {type});
        EXPECT_EQ(run.status, 0) << type << "\n" << run.err;
    }
    // A step among others lists the same lines.
    const CliRun among = test::RunOnSim(dir, {"list", "chips"});
    ASSERT_EQ(among.status, 0) << among.err;
    EXPECT_NE(among.out.find(chips.out), std::string::npos);
}

// Guards against a run of pieces ending without its count, and against the count changing
// standard output, which stays the message list alone.
TEST(CliConventions, APieceRunEndsWithASummaryAndQuietKeepsOnlyStandardError) {
    test::TempDir dir;
    const std::vector<std::string> steps{"type=KR3579,LQ032", "load=" + kSample, "download",
                                         "auto=3"};
    const CliRun run = test::RunOnSim(dir, steps, {"--sim-result", "00,0D,00"});
    EXPECT_EQ(run.status, 3) << run.err;
    const std::string summary = "summary: 3 pieces, 2 passed, 1 failed\n";
    ASSERT_GE(run.err.size(), summary.size());
    EXPECT_EQ(run.err.substr(run.err.size() - summary.size()), summary);
    EXPECT_EQ(run.out.find("summary"), std::string::npos);

    const CliRun quiet = test::RunOnSim(dir, steps, {"--sim-result", "00,0D,00", "--quiet"});
    EXPECT_EQ(quiet.status, 3);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, run.err);

    // A failed step still ends with the count; a run without pieces has none.
    const CliRun stopped = test::RunOnSim(dir, {"auto"});
    EXPECT_EQ(stopped.status, 1);
    EXPECT_NE(stopped.err.find("step failed: auto\nsummary: 0 pieces, 0 passed, 0 failed\n"),
              std::string::npos)
        << stopped.err;
    EXPECT_EQ(test::RunOnSim(dir, {"list"}).err, "");
}

// Guards against the progress line reaching pipes and files (standard error that is no
// terminal), and against it missing on a terminal.
TEST(CliConventions, ProgressIsShownOnlyOnATerminal) {
    test::TempDir dir;
    std::vector<std::string> args{"--workdir",         dir.Path().string(), "--writer", "sim",
                                  "type=KR3579,LQ032", "load=" + kSample,   "download"};
    for (const bool terminal : {false, true}) {
        std::ostringstream out, err;
        ASSERT_EQ(cli::RunCli(args, out, err, terminal), 0) << err.str();
        EXPECT_EQ(err.str().find("\rdownload: 100%\r\033[K") != std::string::npos, terminal)
            << err.str();
        EXPECT_EQ(err.str().find('%') != std::string::npos, terminal);
    }
    std::ostringstream out, err;
    args.insert(args.begin(), "--quiet");
    ASSERT_EQ(cli::RunCli(args, out, err, true), 0);
    EXPECT_EQ(err.str().find('%'), std::string::npos);
}

// Guards against output lost on a full device being reported as a success.
TEST(CliConventions, OutputThatCannotBeWrittenFailsTheRun) {
    test::TempDir dir;
    const std::string cli = TAV_CLI_PATH;
    const std::string session = cli + " --writer sim --workdir '" + dir.Path().string() + "'";
    const struct {
        std::string command;
        int status;
    } cases[] = {
        {cli + " chips >/dev/null", 0},
        {cli + " chips >/dev/full 2>/dev/null", 1},
        {session + " list >/dev/full 2>/dev/null", 1},
        // The question goes to standard error.
        {session + " type=KR3579,LQ032 >/dev/null 2>/dev/full", 1},
        {session + " type=KR3579,LQ032 >/dev/null 2>/dev/null", 0},
        // A reader that closed its pipe is no failure of the run.
        {"exec 3>&1; " + cli + " chips | (exec 0<&-; true)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const int raw = std::system(("bash -c \"" + c.command + "\"").c_str());
        EXPECT_EQ(test::ExitStatus(raw), c.status);
    }
}

}  // namespace
}  // namespace tav
