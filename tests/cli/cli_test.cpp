#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli_text.h"
#include "common/cformat.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

TEST(Cli, EscapesBoxTextsOntoOneLine) {
    EXPECT_EQ(cli::EscapeLine("a\r\nb\\c"), "a\\r\\nb\\\\c");
    EXPECT_EQ(cli::EscapeLine("Please press [Load] "), "Please press [Load] ");
}

using test::CliRun;

CliRun RunWith(const std::vector<std::string>& args) {
    return test::RunTool(args);
}

TEST(Cli, CommandLineErrorsExitWithTwo) {
    test::TempDir dir;
    const std::string workdir = dir.Path().string();
    const std::vector<std::vector<std::string>> wrong = {
        {},                                                 // no step
        {"--workdir", workdir, "no-such-step"},             // unknown step
        {"--bogus"},                                        // unknown option
        {"--writer", "serial", "list"},                     // bad writer
        {"--answer", "maybe", "list"},                      // bad answer
        {"--answer", "yes,,no", "list"},                    // empty answer in the list
        {"--workdir"},                                      // missing value
        {"--workdir", (dir / "missing").string(), "list"},  // folder does not exist
        {"--security", "pnsa", "list"},                     // item without a colon
    };
    for (const auto& args : wrong) {
        const CliRun run = RunWith(args);
        EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(run.err.empty());
    }
}

TEST(Cli, HelpAndVersion) {
    CliRun help = RunWith({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: tavwriter-cli"), std::string::npos);
    EXPECT_NE(help.out.find("  --secrets FILE "), std::string::npos);
    CliRun version = RunWith({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out,
              "tavwriter-cli V3.37\nFree software under the MIT licence; no warranty.\n");
}

// Each message names what failed: the image the type needs (not the program file, nor
// nothing before a load), a Writer that cannot be opened (not its firmware), a reply that is
// no process result (not "NO_ERR"), and an outside text no longer than a message can show.
TEST(Cli, MessagesNameWhatFailed) {
    test::TempDir dir;
    const std::string h16 = (dir / "p.h16").string();
    test::WriteFile(h16, ":04C00000021010001A\r\n:00000001FF\r\n");
    const std::string service = "service=4943:Tav530417";
    const std::string longName = (dir / "no" / std::string(10000000, 'x')).string();
    const struct {
        std::vector<std::string> steps;
        std::vector<std::string> options;
        std::string said;
        std::string notSaid;
    } cases[] = {
        {{service, "type=KR3579,LQ032", "txinfo"},
         {},
         "box: Failed opening file:\\niH16_KR35XX.BIN\n",
         ""},
        {{service, "type=KR3579,LQ032", "load=" + h16, "type=KR3548,28 pins", "txinfo"},
         {},
         "box: Failed opening file:\\niHex.BIN\n",
         "file:\\n" + h16},
        {{"type=KR3579,LQ032", "load=" + h16, "download"},
         {"--sim-open-fail", "yes"},
         "!!! Open USB connection failed. \n",
         "incompatible"},
        {{"type=KR3579,LQ032", "load=" + h16, "download", "auto"},
         {"--sim-wrong-code", "FB"},
         "Process Fail, ErrCode=0x00, Wrong Reply Code 0xB1  !!!\n",
         "NO_ERR"},
        {{"type=KR3579,LQ032", "read=" + longName}, {}, "box: Cannot ", std::string(1000, 'x')},
    };
    for (const auto& c : cases) {
        const test::CliRun run = test::RunOnSim(dir, c.steps, c.options);
        const std::string& last = c.steps.back().size() > 80 ? "read=" : c.steps.back();
        EXPECT_NE(run.status, 0) << last;
        EXPECT_NE((run.out + run.err).find(c.said), std::string::npos)
            << last << "\n"
            << run.out.substr(0, 4000) << run.err.substr(0, 4000);
        if (!c.notSaid.empty()) {
            EXPECT_EQ(run.out.find(c.notSaid), std::string::npos) << last;
        }
        // Boxes and questions; the step's own echo on failure is the command line's.
        std::istringstream err(run.err);
        for (std::string line; std::getline(err, line);) {
            if (line.rfind("step failed: ", 0) == 0) continue;
            EXPECT_LE(line.size(), 600u) << last;
            if (!c.notSaid.empty()) {
                EXPECT_EQ(line.find(c.notSaid), std::string::npos) << last;
            }
        }
    }
}

// Guards against a failed step echoed whole: a step holding a 10 MB file name put 10 MB on
// standard error.  The echo keeps the step's start and the file's own name.
TEST(Cli, AFailedStepIsEchoedShortened) {
    test::TempDir dir;
    const std::string step =
        "read=" + (dir / "no" / std::string(10000000, 'x')).string() + "/report.txt";
    const test::CliRun run = test::RunOnSim(dir, {"type=KR3579,LQ032", step});
    EXPECT_EQ(run.status, 1);
    const std::size_t at = run.err.find("step failed: ");
    ASSERT_NE(at, std::string::npos) << run.err.substr(0, 4000);
    const std::string echo = run.err.substr(at);
    EXPECT_LE(echo.size(), std::string("step failed: \n").size() + kShortTextLimit);
    EXPECT_EQ(echo.rfind("step failed: read=" + dir.Path().string(), 0), 0u) << echo;
    EXPECT_EQ(echo.substr(echo.size() - 12), "/report.txt\n");
    EXPECT_NE(echo.find("..."), std::string::npos);
}

}  // namespace
}  // namespace tav
