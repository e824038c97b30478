#include <gtest/gtest.h>

#include "cli/cli_text.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

using CliResult = test::CliRun;

CliResult Cli(const test::TempDir& dir, const std::vector<std::string>& steps) {
    return test::RunOnSim(dir, steps);
}

// Guards against an address refusal leaving the operator to guess which record it was and
// where the chip's code lies: the box stays the system's own, and one message line follows.
TEST(CliLoad, AnAddressRefusalNamesTheRecordAndTheChipsCodeWindow) {
    test::TempDir dir;
    const struct {
        std::string type;
        std::string records;  // before the end record
        std::string box;
        std::string line;  // the copy's name left out
    } cases[] = {
        {"type=KR3579,LQ032", ":04C000000102030432\r\n:0400000001020304F2\r\n",
         "The address of h16 is not in the available programming area!! \\r\\nPlease check h16.",
         "Line 2 of newH16_: the record at 0x0000 (4 bytes) is outside the code window of KR3579: "
         "0xC000-0xFFFF, 0x7E80-0x7EFF (rolling code)"},
        {"type=KR3548,28 pins", ":0410000001020304E2\r\n",
         "The start address of h16 is larger than 0x8000 !! \\r\\nPlease check h16.",
         "Line 1 of newH16_: the record at 0x1000 (4 bytes) is outside the code window of KR3548: "
         "0x8000-0xFFFF"},
        {"type=KR3579,LQ032", ":04FFFE0001020304F5\r\n",
         "The record at 0xFFFE with 4 bytes runs past address 0xFFFF !! \\r\\nPlease check h16.",
         "Line 1 of newH16_: the record at 0xFFFE (4 bytes) is outside the code window of KR3579: "
         "0xC000-0xFFFF, 0x7E80-0x7EFF (rolling code)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        test::WriteFile(dir / "prog.h16", c.records + ":00000001FF\r\n");
        const CliResult run = Cli(dir, {c.type, "load=" + (dir / "prog.h16").string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("box: " + c.box + "\nstep failed: load="), std::string::npos)
            << run.err;
        // The last message line, with the copy's time stamp taken out.
        std::string last = run.out.substr(0, run.out.size() - 1);
        last = last.substr(last.rfind('\n') + 1);
        const auto stamp = last.find("newH16_");
        ASSERT_NE(stamp, std::string::npos) << run.out;
        EXPECT_EQ(last.substr(stamp + 7, 19).substr(14), ".h16:");
        EXPECT_EQ(last.erase(stamp + 7, 18), c.line);
    }
}

TEST(CliLoad, WritesTheImagesAndPromptsForTheDownload) {
    test::TempDir dir;
    test::WriteFile(dir / "prog.h16", ":04C000000102030432\r\n:00000001FF\r\n");
    const CliResult run = Cli(dir, {"type=KR3579,LQ032", "load=" + (dir / "prog.h16").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    // Address-weighted sum of 16 KiB: 64 x 32640, less 1014 for the four bytes replaced,
    // plus 12 for what replaced them.
    EXPECT_NE(run.out.find("H16 checksum=0x1FDC16,   Info checksum=0x"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Step 3 --- Please check Process selection and set (v), and press "
                           "[Download to Buffer] \n"),
              std::string::npos);
    EXPECT_EQ(test::ReadBytes(dir / "User" / "iH16.BIN").size(), 0x4000u);
    EXPECT_EQ(test::ReadBytes(dir / "User" / "iH16_KR35XX.BIN").size(), 0x10000u);
}

TEST(CliLoad, FailsWhenTheLoadDoesNotReachStepThree) {
    test::TempDir dir;
    test::WriteFile(dir / "low.h16", ":01100000AA45\r\n:00000001FF\r\n");
    const CliResult run = Cli(dir, {"type=KR3579,LQ032", "load=" + (dir / "low.h16").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("box: The address of h16 is not in the available programming "
                           "area!! \\r\\nPlease check h16.\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("step failed: load="), std::string::npos);
}

// Guards a fault: an empty program loaded after a good one left the step at 2 with blank
// images in User; the download and AUTO then programmed a blank chip and passed it.
TEST(CliLoad, AnEmptyProgramAfterAGoodOneStopsBeforeTheDownload) {
    test::TempDir dir;
    test::WriteFile(dir / "good.h16", ":04C000000102030432\r\n:00000001FF\r\n");
    test::WriteFile(dir / "empty.h16", ":00000001FF\r\n");
    const CliResult run = Cli(dir, {"type=KR3579,LQ032", "load=" + (dir / "good.h16").string(),
                                    "load=" + (dir / "empty.h16").string(), "download", "auto"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Code Size is 0 KB\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("step failed: load=" + (dir / "empty.h16").string()), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("===== Process....OK. ====="), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Tx iH16 to Flash memory"), std::string::npos) << run.out;
}

TEST(CliLoad, AnswersComeInOrderAndTheLastRepeats) {
    test::TempDir dir;
    const std::string bad = (dir / "bad.h16").string();
    test::WriteFile(dir / "bad.h16", ":04C000000102030433\r\n:00000001FF\r\n");
    // A question is one line: a backslash of the path (Windows) is written as \\.
    const std::string question = "ask: The program file " + cli::EscapeLine(bad) +
                                 " has a damaged record:\\r\\nLine 1: record checksum is "
                                 "0x33, the record's bytes need 0x32.\\r\\nLoad it anyway? -> ";
    const struct {
        std::vector<std::string> options;
        const char* answer;
        int status;
    } cases[] = {
        {{"--answer", "yes,no"}, "no", 1},
        {{"--answer=yes"}, "yes", 0},  // the last answer repeats
        // Without answers each question gets its default button: No for a damaged file.
        {{}, "no", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "no answers" : c.options.back());
        const CliResult run = test::RunOnSim(dir, {"type=KR3579,LQ032", "load=" + bad}, c.options);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find("ask: Please confirm the setting and Pin Define !\\n -> yes\n" +
                               question + c.answer + "\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("step failed: load=") != std::string::npos, c.status == 1);
    }
}

}  // namespace
}  // namespace tav
