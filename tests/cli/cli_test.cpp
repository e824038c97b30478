#include <gtest/gtest.h>


#include "cli/cli_text.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

TEST(Cli, EscapesBoxTextsOntoOneLine) {
    EXPECT_EQ(cli::EscapeLine("a\r\nb\\c"), "a\\r\\nb\\\\c");
    EXPECT_EQ(cli::EscapeLine("Please press [Load] "), "Please press [Load] ");
}

using test::CliRun;

CliRun RunWith(const std::vector<std::string>& args) { return test::RunTool(args); }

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
    EXPECT_EQ(version.out, "tavwriter-cli V3.37\n");
}

}  // namespace
}  // namespace tav
