// Reading chips back from the command line: the report, Convert, and the programs that come
// back out of a chip.
#include <gtest/gtest.h>

#include <regex>

#include "support/cli_run.h"

namespace tav {
namespace {

// An H16 record of `data` at `address`.
std::string Record(std::uint32_t address, const std::vector<int>& data) {
    // Builds an H16 data record: byte count, address high and low byte (only the low 16 bits of
    // address count), record type 0 and the data, each as two upper-case hex digits. A checksum
    // follows that makes all bytes sum to zero modulo 256. For 0xC000 with {1, 2, 3, 4} the bytes
    // sum to 0xCE, the checksum is 0x100 - 0xCE = 0x32, and the line is :04C000000102030432 with
    // CRLF.
    std::vector<int> bytes{static_cast<int>(data.size()), int(address >> 8), int(address & 0xFF),
                           0};
    bytes.insert(bytes.end(), data.begin(), data.end());
    std::string line = ":";
    int sum = 0;
    char hex[3];
    for (int b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
        sum += b;
    }
    // The final mask turns a sum whose low byte is 0 into checksum 00. Without it, 0x100 would
    // print as three digits and be cut to 10 by the three-byte buffer.
    std::snprintf(hex, sizeof hex, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + hex + "\r\n";
}

// The first checksum line of a run's output, from its label to the line end. It is empty when the
// output has none, so two runs can be compared line for line.
std::string ChecksumLine(const std::string& out) {
    std::smatch m;
    return std::regex_search(out, m, std::regex("H16 checksum=[^\n]*")) ? m.str() : "";
}

TEST(CliReadBack, AProgrammedChipComesBackAsTheSameProgram) {
    struct Case {
        const char* type;
        std::string program;
        std::vector<std::string> options;
    } const cases[] = {
        // KR35XX group: the code window the chip holds.
        {"type=KR3579,LQ032",
         Record(0xC000, {0x02, 0x10, 0x10, 0x00}) + Record(0xFFF0, {0x75, 0xF0, 0xAA}),
         {}},
        // Record-image group.
        {"type=KR3149,SP028",
         Record(0x8000, {0x02, 0x80, 0x10, 0x0F, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28,
                         0x29, 0x2A, 0x2B, 0x2C}) +
             Record(0xC123, {0x12, 0x34}),
         {}},
        // VT family (a Writer model that offers it).
        {"type=VT8370,LA044",
         Record(0x0000, {0x02, 0x01, 0x00}) + Record(0xFFF8, {1, 2, 3, 4}),
         {"--sim-firmware", "3.37,0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        test::TempDir dir;
        // Every program ends with the end record, which Record does not write.
        test::WriteFile(dir / "p.h16", c.program + ":00000001FF\r\n");
        const std::string report = (dir / "r.txt").string();
        // One session programs a chip from the file, reads it into a report and converts that
        // report; the converted program is then loaded in a second session.
        const test::CliRun first =
            test::RunOnSim(dir,
                           {c.type, "load=" + (dir / "p.h16").string(), "download", "auto",
                            "read=" + report, "convert=" + report},
                           c.options);
        ASSERT_EQ(first.status, 0) << first.err;
        // Convert writes its files beside the report, named after it; the info block's binary is
        // one of them.
        ASSERT_TRUE(std::filesystem::exists(dir / "r_iChipInfo.BIN"));

        const test::CliRun again =
            test::RunOnSim(dir, {c.type, "load=" + (dir / "r.h16").string()}, c.options);
        ASSERT_EQ(again.status, 0) << again.err;
        // Without this check, two runs that both lack a checksum line would compare equal and
        // pass.
        EXPECT_FALSE(ChecksumLine(first.out).empty());
        // The same checksum line means the program read back out of the chip is the one that was
        // loaded.
        EXPECT_EQ(ChecksumLine(again.out), ChecksumLine(first.out));
    }
}

TEST(CliReadBack, AVt8302WithUserDataReadsBackTheChecksumsItWasLoadedWith) {
    test::TempDir dir;
    std::string user(8192, '\0');
    // User data of 8192 bytes counting 0 to 254 over and over, so neighbouring bytes differ and
    // the data is not all one value.
    for (std::size_t i = 0; i < user.size(); ++i) user[i] = static_cast<char>(i % 255);
    test::WriteFile(dir / "u.bin", user);
    test::WriteFile(dir / "p.h16", Record(0x4000, {0x02, 0x40, 0x10, 0x22}) + ":00000001FF\r\n");
    const test::CliRun run =
        test::RunOnSim(dir,
                       {"type=VT8302,LQ032", "options=userdata:" + (dir / "u.bin").string(),
                        "load=" + (dir / "p.h16").string(), "download", "auto",
                        "read=" + (dir / "r.txt").string()},
                       {"--sim-firmware", "3.37,0"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::smatch m;
    // Captures the Tav, H16 and user data checksums the load prints, as groups 1, 2 and 3, to find
    // them again in the report.
    ASSERT_TRUE(std::regex_search(
        run.out, m,
        std::regex(
            "Tav checksum=0x(\\w+)\n\\(H16 checksum=0x(\\w+), user data checksum= 0x(\\w+)\\)")));
    const std::string report = test::ReadFile(dir / "r.txt");
    // Builds a report line: the name, a tab, then blanks so that the blanks, 0x and the value fill
    // 19 columns, and two trailing blanks. A six-digit value such as 000E78 gets 11 blanks, as in
    // the preset chip's report below.
    const auto item = [&](const std::string& name, const std::string& value) {
        const std::string line = name + "  =\t" + std::string(20 - value.size() - 3, ' ') + "0x" +
                                 value + "  \n";  // the value ends in a blank
        EXPECT_NE(report.find(line), std::string::npos) << line;
    };
    // Names are right-aligned in 20 columns, as the report writes them.
    item("         H16Checksum", m[2]);
    item("    UserDataChecksum", m[3]);
    item("TavChecksum (including User Data)", m[1]);
}

TEST(CliReadBack, TheReportOfAPresetChipIsByteForByte) {
    test::TempDir dir;
    std::string code, info;
    // Chip image: 16 bytes 0x00 to 0x0F, then 16 bytes of 0xFF. The info block holds 0x00 to 0xFF
    // in steps of 0x11.
    for (int i = 0; i < 16; ++i) code += static_cast<char>(i);
    code += std::string(16, '\xFF');
    for (int i = 0; i < 16; ++i) info += static_cast<char>(i * 0x11);
    test::WriteFile(dir / "chip.bin", code);
    test::WriteFile(dir / "info.bin", info);
    // No load or download: the simulated chip and info block come straight from the two files, so
    // the report is fixed.
    const test::CliRun run = test::RunOnSim(
        dir, {"type=KR3577,MS010", "read=" + (dir / "r.txt").string()},
        {"--sim-chip", (dir / "chip.bin").string(), "--sim-info", (dir / "info.bin").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The code shows at 0xE000 and the info block at 0x7E00. TavChecksum is H16Checksum plus
    // InfoChecksum: 0x000E78 + 0x000044 = 0x000EBC.
    const std::string expected =
        "[IC Information]\n"
        "             Product  =\t                ???? \n"
        "        Rolling Code  =\t                None \n"
        "         ext low OSC  =\t             Disable \n"
        "             Protect  =\t             Disable \n"
        "         H16Checksum  =\t           0x000E78  \n"
        "        InfoChecksum  =\t           0x000044  \n"
        "         TavChecksum  =\t           0x000EBC  \n"
        "\n"
        "[Rom Data]\n"
        "Addr   0x0 0x1 0x2 0x3  0x4 0x5 0x6 0x7  0x8 0x9 0xA 0xB  0xC 0xD 0xE 0xF\n"
        "=========================================================================\n"
        "E000    00  01  02  03   04  05  06  07   08  09  0A  0B   0C  0D  0E  0F\n"
        "E010    FF  FF  FF  FF   FF  FF  FF  FF   FF  FF  FF  FF   FF  FF  FF  FF\n"
        "-------------------------------------------------------------------------\n"
        "7E00    00  11  22  33   44  55  66  77   88  99  AA  BB   CC  DD  EE  FF\n";
    // Compared whole, so any change of spacing, order or padding in the report fails.
    EXPECT_EQ(test::ReadFile(dir / "r.txt"), expected);
}

TEST(CliReadBack, EngineeringStepsNeedTheirButtonShown) {
    test::TempDir dir;
    // No service code has been given, so every engineering step must refuse and name itself in the
    // failure line.
    for (const char* step : {"swreset", "testmode", "txinfo", "readotp", "rxinfo", "trail=1F"}) {
        const test::CliRun run = test::RunOnSim(dir, {step});
        EXPECT_EQ(run.status, 1) << step;
        EXPECT_NE(run.err.find("button is hidden"), std::string::npos) << step;
        EXPECT_NE(run.err.find(std::string("step failed: ") + step), std::string::npos);
    }
}

TEST(CliReadBack, EngineeringStepsRunOnceAServiceCodeShowsThem) {
    test::TempDir dir;
    test::WriteFile(dir / "p.h16", Record(0xC000, {0x02, 0x10, 0x10, 0x00}) + ":00000001FF\r\n");
    // The service code comes first; the engineering steps after auto run in this order on the
    // programmed chip.
    const test::CliRun run =
        test::RunOnSim(dir, {"service=4943:Tav530417", "type=KR3579,LQ032",
                             "load=" + (dir / "p.h16").string(), "download", "auto", "swreset",
                             "testmode", "trail=1F", "txinfo", "readotp", "rxinfo"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The value given to trail, 1F, shows as msg[6] among the printed message bytes.
    EXPECT_NE(run.out.find("msg[5]=0x00,   msg[6]=0x1F,   msg[7]=0xFF,   msg[8]=0xFF\n"),
              std::string::npos);
    EXPECT_NE(run.out.find("===== Write Info Block....OK. =====\n"), std::string::npos);
    EXPECT_NE(run.out.find("Rx File from NVM on IC....OK. \n"), std::string::npos);
    EXPECT_NE(run.out.find("Rx File from InfoBlock on IC....OK. \n"), std::string::npos);

    // A command that fails fails its step.
    const test::CliRun refused =
        test::RunOnSim(dir, {"service=4943:Tav530417", "type=KR3579,LQ032", "testmode"},
                       {"--sim-testmode", "00,08"});
    // With --sim-testmode 00,08 the testmode step fails and prints the IC type error.
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("!!!  IC Type Err...! \n"), std::string::npos);
}

// Guards against an engineering button that fails in silence on a Writer that cannot be
// opened: each says so once, as RxInfo does, and fails its step.
TEST(CliReadBack, EveryEngineeringStepSaysWhenTheWriterCannotBeOpened) {
    const std::string line = "!!! Open USB connection failed. ";
    // Counts the failure line's appearances, searching again one character past each find.
    const auto count = [&line](const std::string& out) {
        std::size_t n = 0;
        for (std::size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1))
            ++n;
        return n;
    };
    const std::vector<std::string> setup{"service=4943:Tav530417", "type=KR3579,LQ032"};
    const std::vector<std::string> openFails{"--sim-open-fail", "yes"};
    test::TempDir dir;
    // Setup alone already prints the failure once while listing; its output and errors are the
    // prefix that every step's run must start with.
    const test::CliRun before = test::RunOnSim(dir, setup, openFails);  // the listing's own
    ASSERT_EQ(before.status, 0) << before.err;
    for (const char* step : {"swreset", "testmode", "trail=1F", "txinfo", "rxinfo"}) {
        std::vector<std::string> steps = setup;
        steps.push_back(step);
        const test::CliRun run = test::RunOnSim(dir, steps, openFails);
        EXPECT_EQ(run.status, 1) << step;
        // After that prefix, each step adds exactly one failure line, and its error output adds
        // only the failure line naming the step.
        EXPECT_EQ(run.out.substr(before.out.size()), line + "\n") << step << "\n" << run.out;
        EXPECT_EQ(count(run.out), count(before.out) + 1) << step;
        EXPECT_EQ(run.err.substr(before.err.size()), std::string("step failed: ") + step + "\n")
            << step;
    }
}

TEST(CliReadBack, AReadThatFailsFailsTheStep) {
    test::TempDir dir;
    const test::CliRun run = test::RunOnSim(
        dir, {"type=KR3579,LQ032", "read=" + (dir / "r.txt").string()}, {"--sim-testmode", "01"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("!!! Check TestMode Fail...at P70 \n"), std::string::npos);
    // A read that fails at test mode leaves no report behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "r.txt"));

    const test::CliRun convert = test::RunOnSim(dir, {"convert=" + (dir / "none.txt").string()});
    EXPECT_EQ(convert.status, 1);
    // Convert of a report that does not exist fails its step with a box.
    EXPECT_NE(convert.err.find("box: File not Exit!"), std::string::npos);
}

// A protected chip's report shows the checksum the Writer reports; a read whose checksum
// exchange failed must not pass with a made-up "0x**0000".
TEST(CliReadBack, AFailedChecksumExchangeFailsTheRead) {
    const struct {
        const char* option;
        const char* said;  // in the output or on standard error
    } faults[] = {
        {"--sim-no-reply", "box: Fail reading Read Checksum result.\n"},
        {"--sim-short-reply", "box: Fail reading Read Checksum result.\n"},
        {"--sim-wrong-code", "!!!  Read Checksum Failed ...!!! \n"},
    };
    // read takes a report path and readotp is given bare; both must fail the same way on each
    // fault.
    for (const char* step : {"read", "readotp"}) {
        for (const auto& f : faults) {
            // A fresh folder for each run, so a report left by an earlier case cannot satisfy the
            // check.
            test::TempDir dir;
            const std::string readStep =
                std::string(step) == "read" ? "read=" + (dir / "r.txt").string() : step;
            const test::CliRun run =
                test::RunOnSim(dir, {"service=4943:Tav530417", "type=KR3579,LQ032", readStep},
                               {"--sim-flash-status", "A5", f.option, "F0"});
            EXPECT_EQ(run.status, 1) << step << " " << f.option;
            EXPECT_NE((run.out + run.err).find(f.said), std::string::npos) << run.out << run.err;
            EXPECT_NE(run.err.find("step failed: " + readStep), std::string::npos) << run.err;
            // The read must stop before it reports the flash read as done, and must write no
            // report.
            EXPECT_EQ(run.out.find("Rx File from Flash memory on Tav Writer....OK. "),
                      std::string::npos)
                << step << " " << f.option;
            EXPECT_FALSE(std::filesystem::exists(dir / "r.txt"));
        }
    }
}

// A Writer that cannot be opened is said to be so, not taken for a chip that needs a new
// download, nor passed over in silence.
TEST(CliReadBack, AWriterThatCannotBeOpenedIsToldAsSuch) {
    for (const char* step : {"read", "readotp", "rxinfo"}) {
        test::TempDir dir;
        const test::CliRun run = test::RunOnSim(
            dir, {"service=4943:Tav530417", "type=KR3579,LQ032", step}, {"--sim-open-fail", "yes"});
        EXPECT_EQ(run.status, 1) << step;
        const std::string line = "!!! Open USB connection failed. \n";
        ASSERT_GE(run.out.size(), line.size()) << step;
        // The failure line must be the very last output, so nothing after it hides it.
        EXPECT_EQ(run.out.substr(run.out.size() - line.size()), line) << step << run.out;
        // The open failure must not be taken for a chip whose info needs a new download.
        EXPECT_EQ(run.err.find("box: Please download correct IC infomation"), std::string::npos)
            << step << run.err;
    }
}

}  // namespace
}  // namespace tav
