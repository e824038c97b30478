/*
 * Runs the command-line tool against the virtual Writer and checks its printed output, exit status
 * and recorded requests. RunTool starts the tool with the given arguments and returns its status,
 * standard output and error output. The --sim options shape the virtual Writer: its firmware
 * version, how many Writers are attached, where requests are recorded, and when it is pulled out.
 * Malformed option values end the run with status 2, and the failed download step here ends it
 * with status 1.
 */
#include <gtest/gtest.h>


#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

using test::CliRun;
using test::RunTool;

// This is the text printed each time the tool connects and checks the firmware, so a list run
// expects it repeated.
const char kListing[] =
    "Tav Writer Connected.\n"
    "Writer 244 : Firmware Version is V3.37, Software  Version is V3.37\n"
    "===== Check Firmware....OK. =====\n"
    "Step 1 --- Please assign [TYPE] \n";

TEST(CliVirtualWriter, ListConnectsAndChecksTheFirmware) {
    test::TempDir dir;
    const CliRun run = RunTool({"--workdir", dir.Path().string(), "--writer", "sim", "list"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Once at start, once for the step.
    EXPECT_EQ(run.out, std::string(kListing) + kListing);
    EXPECT_EQ(run.err, "");
}

TEST(CliVirtualWriter, FirmwareOptionAndWrongOptions) {
    test::TempDir dir;
    // Firmware 3.36 against software 3.37 makes the tool print the incompatibility message. Only
    // the message's presence is checked, not the exit status.
    const CliRun old = RunTool(
        {"--workdir", dir.Path().string(), "--writer", "sim", "--sim-firmware", "3.36,0", "list"});
    EXPECT_NE(old.out.find("Zavaz Eduvad : Firmware Version is V3.36, Software  Version is "
                           "V3.37\n!!! Error, Check Firmware and Software Version are "
                           "incompatible. \n"),
              std::string::npos);
    // Each malformed value, and the unknown --sim-bogus option, stops the tool with status 2.
    EXPECT_EQ(RunTool({"--writer", "sim", "--sim-firmware", "3.3", "list"}).status, 2);
    EXPECT_EQ(RunTool({"--writer", "sim", "--sim-result", "0G", "list"}).status, 2);
    EXPECT_EQ(RunTool({"--writer", "sim", "--sim-bogus", "1", "list"}).status, 2);
    // With zero Writers the connection fails twice, once at start and once for the list step.
    const CliRun none = RunTool(
        {"--workdir", dir.Path().string(), "--writer", "sim", "--sim-writers", "0", "list"});
    EXPECT_EQ(none.out,
              "open Tav Writer Error, dis-connected ! \n"
              "open Tav Writer Error, dis-connected ! \n");
}

TEST(CliVirtualWriter, RecordingHoldsTheRequests) {
    test::TempDir dir;
    const auto record = dir / "rec";
    const CliRun run = RunTool({"--workdir", dir.Path().string(), "--writer", "sim", "--sim-record",
                                record.string(), "list"});
    EXPECT_EQ(run.status, 0);
    // Each connection sends the same request, so the two connections leave two identical lines in
    // requests.log.
    EXPECT_EQ(test::ReadFile(record / "requests.log"), "FC F0 F0 FF\nFC F0 F0 FF\n");
}

TEST(CliVirtualWriter, AWriterPulledOutDuringTheDownloadFailsTheStep) {
    test::TempDir dir;
    test::WriteFile(dir / "p.h16",
                    ":10E00000000102030405060708090A0B0C0D0E0F98\r\n:00000001FF\r\n");
    // The Writer disappears partway through the download. The step fails with exit 1, and neither
    // success line, for the flash transfer or for the download, is printed.
    const CliRun run =
        RunTool({"--workdir", dir.Path().string(), "--writer", "sim", "--sim-unplug-after", "3",
                 "type=KR3547,SP016", "load=" + (dir / "p.h16").string(), "download"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("box: Target device failure while sending file data.\\nCheck file "
                           "size.\nstep failed: download\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("Tx iH16 to Flash memory on Tav Writer....OK. "), std::string::npos);
    EXPECT_EQ(run.out.find("Download to Writer.......OK"), std::string::npos);
}

}  // namespace
}  // namespace tav
