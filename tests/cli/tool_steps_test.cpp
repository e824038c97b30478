// options= and tester= end to end on the virtual Writer: what the Writer receives with user
// data, the user-data-only image, the switches in the configuration block, the refusals, and
// the tester on a window whose CONFIGURATION button a service code has shown.
#include <gtest/gtest.h>

#include <sstream>

#include "app/clocks.h"
#include "app/control_ids.h"
#include "cli/sim_options.h"
#include "cli/steps.h"
#include "common/cformat.h"
#include "common/crc16.h"
#include "image/h16_fixture.h"
#include "sim/virtual_bridge.h"
#include "support/cli_run.h"

namespace tav {
namespace {

using Bytes = std::vector<unsigned char>;

// 16 pages of user data without a 0xFF byte: one full segment per page.
Bytes UserData() {
    // i % 255 runs from 0 to 254 and never reaches 0xFF. The 8192 bytes are 16 pages of 512.
    Bytes data(8192);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i % 255);
    return data;
}

Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) {
    // Returns an empty vector when the range runs past the end, so a short image makes the
    // comparison fail instead of reading out of bounds.
    return b.size() < from + n ? Bytes() : Bytes(b.begin() + from, b.begin() + from + n);
}

// Reads the least significant byte first. For bytes 0x34 0x12 at position at, with bytes = 2, the
// value is 0x1234. at() throws if the block is too short.
std::uint32_t Little(const Bytes& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(b.at(at + i)) << (8 * i);
    return v;
}

class CliOptionsTest : public ::testing::Test {
  protected:
    // Writes three files: the 8192-byte user data, a 4096-byte file of the wrong size, and a small
    // H16 program with records at 0x4000 and 0x4010.
    void SetUp() override {
        const Bytes data = UserData();
        test::WriteFile(dir / "u.bin", std::string(data.begin(), data.end()));
        test::WriteFile(dir / "small.bin", std::string(4096, 'x'));
        test::WriteFile(dir / "p.h16", test::H16({test::Rec(0x4000, {0x02, 0x40, 0x10, 0x22}),
                                                  test::Rec(0x4010, test::Run(16, 0x30))}));
    }
    // Every run pins the Writer's firmware at 3.37 and records what the Writer receives under rec,
    // where Recorded reads it back.
    test::CliRun Run(const std::vector<std::string>& steps) {
        return test::RunOnSim(dir, steps,
                              {"--sim-firmware", "3.37,0", "--sim-record", Path("rec")});
    }
    std::string Path(const char* name) const { return (dir / name).string(); }
    Bytes Recorded(const char* name) const { return test::ReadBytes(dir / "rec" / name); }

    test::TempDir dir;
};

TEST_F(CliOptionsTest, UserDataTravelsWithTheProgram) {
    const test::CliRun run = Run({"type=VT8302,LQ032", "options=userdata:" + Path("u.bin"),
                                  "load=" + Path("p.h16"), "download", "auto"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes data = UserData();
    // The CRC is computed here over the same bytes, so the printed and stored checksums can be
    // compared with it. %.6X pads the 16-bit value to six hex digits.
    const std::uint16_t crc = Crc16Xmodem(data.data(), data.size());
    EXPECT_NE(run.out.find(Format("The checksum of user data is 0x%.6X.\n", crc)),
              std::string::npos);
    EXPECT_NE(run.out.find("(H16 checksum=0x"), std::string::npos);

    const Bytes config1 = Recorded("config1.bin");
    const Bytes config2 = Recorded("config2.bin");
    // The block must be exactly 64 bytes before the fixed offsets are read. The highest offset
    // read is 43, the last of the three checksum bytes.
    ASSERT_EQ(config2.size(), 64u);
    EXPECT_NE(Little(config1, 9, 4), 0u);        // the program's checksum
    EXPECT_EQ(config2[36], 1);                   // user data in use
    EXPECT_EQ(config2[37], 0);                   // with the program
    EXPECT_EQ(Little(config2, 38, 2), 16u * 4);  // 16 segment entries of 4 bytes
    // The 16-bit CRC is stored in three bytes from offset 41, so the third byte is zero.
    EXPECT_EQ(Little(config2, 41, 3), crc);

    // The user data compressed at 0x18000: 16 full segments, then their table.
    const Bytes image = Recorded("image.bin");
    // Because no byte is 0xFF, each page stays one full segment, and all 8192 bytes appear
    // unchanged from 0x18000.
    EXPECT_EQ(Slice(image, 0x18000, data.size()), data);
    Bytes table;
    // The table follows at 0x1A000, which is 0x18000 plus 8192. Each entry is the page address,
    // high byte first, then 0x02 and 0x00. Page 1 gives 0x22 0x00 0x02 0x00.
    for (unsigned k = 0; k < 16; ++k) {
        const unsigned address = 0x2000 + 512 * k;
        table.insert(table.end(), {static_cast<unsigned char>(address >> 8),
                                   static_cast<unsigned char>(address), 0x02, 0x00});
    }
    EXPECT_EQ(Slice(image, 0x1A000, table.size()), table);
}

TEST_F(CliOptionsTest, OnlyUserDataLoadsTheUserDataImageAtOnce) {
    // There is no load step: with onlyuserdata the download sends the user data image alone.
    const test::CliRun run =
        Run({"type=VT8302,LQ032", "options=userdata:" + Path("u.bin") + ",onlyuserdata", "download",
             "auto"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes data = UserData();
    const std::uint16_t crc = Crc16Xmodem(data.data(), data.size());
    const Bytes config1 = Recorded("config1.bin");
    const Bytes config2 = Recorded("config2.bin");
    EXPECT_EQ(Little(config1, 9, 4), 0u);  // no program checksum
    EXPECT_EQ(config2[36], 1);
    // Byte 37 is 1 here, where it was 0 when a program was loaded with the user data.
    EXPECT_EQ(config2[37], 1);
    EXPECT_EQ(Little(config2, 41, 3), crc);
    EXPECT_EQ(Slice(Recorded("image.bin"), 0x18000, data.size()), data);
    // The download repeats the user data's description.
    EXPECT_NE(run.out.find("The information of user data :\n"
                           "The area of user data is between  0x2000 and 0x3FFF.\n" +
                           Format("The checksum of user data is 0x%.6X.\n", crc) +
                           "Download to Writer.......OK"),
              std::string::npos)
        << run.out;
}

TEST_F(CliOptionsTest, SwitchesAndDelayReachTheConfigurationBlock) {
    // The delay 0x100 is 256, one over the maximum the warning names. The warning goes to the
    // error stream, yet the run still exits 0 and the configuration block is written.
    const test::CliRun run = Run({"type=VT8302,LQ032", "options=buzzer,resetfloating,delay:0x100",
                                  "load=" + Path("p.h16"), "download"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("box: The maximum value of power-on delay time is 255 !! \n"),
              std::string::npos);
    const Bytes config1 = Recorded("config1.bin");
    ASSERT_EQ(config1.size(), 64u);
    EXPECT_EQ(config1[35], 0xFA);
    EXPECT_EQ(config1[41], 0xFF);
}

TEST_F(CliOptionsTest, RefusedOptionsFailTheStep) {
    // Each case lists the steps of one run. Its last step is the one expected to fail, and the
    // given text must appear in the error output.
    const struct {
        std::vector<std::string> steps;
        const char* err;
    } cases[] = {
        {{"options=delay:abc"}, "box: The power-on delay time must be a number"},
        {{"type=VT8302,LQ032", "options=userdata:" + Path("small.bin")},
         "box: Wrong Size of User Data !! "},
        {{"type=VT8372,LQ032", "options=userdata:" + Path("u.bin")},
         "the box userdata cannot be changed"},
    };
    // Each case is a separate run, so a refusal in one cannot affect the next.
    for (const auto& c : cases) {
        const test::CliRun run = Run(c.steps);
        EXPECT_EQ(run.status, 1) << c.steps.back();
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("step failed: " + c.steps.back()), std::string::npos);
    }
}

TEST_F(CliOptionsTest, TesterNeedsTheConfigurationButton) {
    // Without a service step the button stays hidden, and the tester step fails.
    const test::CliRun hidden = Run({"tester=Vcc_ON"});
    EXPECT_EQ(hidden.status, 1);
    EXPECT_NE(hidden.err.find("the CONFIGURATION button is hidden"), std::string::npos);

    // Shown by its service password; the Writer's replies set on the command line.
    const test::CliRun run = test::RunOnSim(
        dir,
        {"service=4943:Tav@6043", "tester=Vcc_ON", "tester=Trim,manual,WriterID,code:FW00300",
         "tester=Trim,manual,WriterID,code:chk-0000"},
        {"--sim-tester", "A2:EA0000"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\nWtrID=  300    (0x 12C)\n"), std::string::npos);
    EXPECT_NE(run.out.find("\nChecked WtrID=  300    (0x 12C)\n"), std::string::npos);
}

// The tester step on a window whose CONFIGURATION button is shown.
class CliTesterTest : public ::testing::Test {
  protected:
    // The clock is handed to the bridge before a Writer is plugged in. The listener copies each
    // message line into out, which Step compares.
    CliTesterTest() : op(err, {true}), main(settings, CMainDlg::Ports{op, clock, bridge, nullptr}) {
        settings.BaseFolder = dir.Path().string();
        bridge.SetClock(&clock);
        sim::WriterOptions writer;
        // The A2 reply has 01 after EA, which the Vcc_ON step below treats as a refusal.
        writer.testerReplies = {{0xA2, {0xEA, 0x01, 0x00}}, {0xBA, {0xEA, 0x03, 0xE8}}};
        bridge.Plug(writer);
        main.SetMessageLineListener([this](const std::string& line) { out << line << "\n"; });
        main.Initialize();
        // Shows the CONFIGURATION button directly instead of through a service step.
        main.Show(main_ids::kConfiguration, true);
    }
    cli::StepOutcome Step(const std::string& word) {
        // Both streams are cleared so that each step's output is compared on its own.
        out.str("");
        err.str("");
        // No line database and no station name are given.
        cli::StepContext context{main, settings, op, options, out, nullptr, {}};
        const cli::Step step = cli::ParseStep(word);
        return cli::StepTable().at(step.name).handler(context, step);
    }

    test::TempDir dir;
    std::ostringstream out, err;
    SessionSettings settings;
    VirtualClock clock;
    sim::VirtualBridge bridge;
    cli::CliOperator op;
    cli::CliOptions options;
    CMainDlg main;
};

// Opening the dialog presses TestM; Set Register closes it without.
TEST_F(CliTesterTest, EachStepSendsOnce) {
    // Every successful step prints this test-mode line exactly once before its result.
    const std::string testMode = "===== Check TestMode....OK. =====\n";
    EXPECT_EQ(Step("tester=Trim,manual,HIRC"), cli::StepOutcome::Ok);
    EXPECT_EQ(out.str(), testMode + "HIRC=100.0 KHz\n");

    EXPECT_EQ(Step("tester=Trim,manual,WriterID,code:FW00300"), cli::StepOutcome::Ok);
    EXPECT_EQ(out.str(), testMode + "WtrID=  300    (0x 12C)\n");
    EXPECT_EQ(Step("tester=Trim,manual,WriterID,code:chk-0000"), cli::StepOutcome::Ok);
    EXPECT_EQ(out.str(), testMode + "Checked WtrID=  300    (0x 12C)\n");

    // The Writer refused: the operator reads why, and the step fails.
    EXPECT_EQ(Step("tester=Vcc_ON"), cli::StepOutcome::Failed);
    EXPECT_NE(err.str().find("box: ******* Tester Fail ******\n"), std::string::npos);

    // An unknown command, an unknown mode, a trim without its part, an unknown parameter and a
    // surplus argument each fail the step.
    for (const char* wrong : {"tester=Vcc_UP", "tester=Trim,sideways,BG", "tester=Trim,auto",
                              "tester=Trim,manual,BG,colour:1", "tester=Trim,cp,target:1,x"})
        EXPECT_EQ(Step(wrong), cli::StepOutcome::Failed) << wrong;
}

// The tester step passes only when every exchange of its operation went through: no reply,
// a cut reply, a wrong reply code and a Writer that cannot be opened each fail it, with the
// operator told why.
TEST(CliTester, EveryFailedExchangeFailsTheStep) {
    // Each operation pairs its step with the message printed when the Writer's reply to it cannot
    // be read.
    const struct {
        const char* step;
        const char* readFailure;
    } operations[] = {
        {"tester=Vcc_ON", "Fail reading Tester result."},
        {"tester=Trim,cp", "Fail reading Tester result."},
        {"tester=Trim,auto,BG,target:40", "Fail reading Tester result."},
        {"tester=Trim,manual,HIRC,code:0102", "Fail reading MANUALTRIM_HIRC result."},
        {"tester=Trim,manual,WriterID,code:FW00300", "Fail reading MANUALTRIM_WtrID result."},
        {"tester=Trim,manual,WriterID,code:chk-0000", "Fail reading MANUALTRIM_WtrID result."},
    };
    const std::string openFailed = "!!! Open USB connection failed. \n";
    // Six operations times four faults make 24 runs. Each uses a fresh temporary directory, so no
    // recording or log carries over.
    for (const auto& o : operations) {
        // The first three faults act on replies to code FA. A missing or cut reply gives the read
        // failure, a wrong code gives the plain tester failure, and a failed open gives the USB
        // message.
        const struct {
            std::vector<std::string> options;
            std::string said;
        } faults[] = {
            {{"--sim-no-reply", "FA"}, std::string("box: ") + o.readFailure + "\n"},
            {{"--sim-short-reply", "FA"}, std::string("box: ") + o.readFailure + "\n"},
            {{"--sim-wrong-code", "FA"}, "box: ******* Tester Fail ******\n"},
            {{"--sim-open-fail", "yes"}, openFailed},
        };
        for (const auto& f : faults) {
            test::TempDir dir;
            const test::CliRun run =
                test::RunOnSim(dir, {"service=4943:Tav@6043", o.step}, f.options);
            EXPECT_EQ(run.status, 1) << o.step << " " << f.options[0];
            // The open-failure text can appear on either stream, so both are searched together.
            EXPECT_NE((run.out + run.err).find(f.said), std::string::npos)
                << o.step << " " << f.options[0] << "\n"
                << run.out << run.err;
            EXPECT_NE(run.err.find(std::string("step failed: ") + o.step), std::string::npos);
        }
    }
    // A plain command whose result byte is not 0 and a trim that sends nothing fail too.
    test::TempDir dir;
    // This uses the same reply format as the fixture, with 01 after EA, which fails Vcc_ON.
    const test::CliRun refused = test::RunOnSim(dir, {"service=4943:Tav@6043", "tester=Vcc_ON"},
                                                {"--sim-tester", "A2:EA0100"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("box: ******* Tester Fail ******\n"), std::string::npos);
    // The No Trim selection sends nothing to the Writer, and this is reported as a failure to send
    // the tester command.
    const test::CliRun noTrim =
        test::RunOnSim(dir, {"service=4943:Tav@6043", "tester=Trim,manual,No Trim"});
    EXPECT_EQ(noTrim.status, 1);
    EXPECT_NE(noTrim.err.find("box: Target device failure while sending Tester command.\n"),
              std::string::npos);
}

TEST(CliSimOptions, TesterRepliesPerOperationCode) {
    cli::SimSetup setup;
    // Each entry is an operation code, a colon, then the reply as hex byte pairs. Entries are
    // split at commas, and ba shows that lowercase hex is accepted.
    EXPECT_EQ(cli::ParseSimOptions({{"tester", "A2:EA0100,ba:EA03E8"}}, setup), "");
    const std::map<std::uint8_t, std::vector<std::uint8_t>> expected{{0xA2, {0xEA, 0x01, 0x00}},
                                                                     {0xBA, {0xEA, 0x03, 0xE8}}};
    EXPECT_EQ(setup.writer.testerReplies, expected);
    // The rejected forms are a code without a colon, an empty reply, an odd count of digits,
    // non-hex digits, a code wider than one byte and a second colon. Each error names the option
    // and the bad value.
    for (const char* wrong : {"A2", "A2:", "A2:EA0", "A2:EAXX", "1A2:EA", "A2:EA:00"})
        EXPECT_EQ(cli::ParseSimOptions({{"tester", wrong}}, setup),
                  std::string("--sim-tester: invalid value ") + wrong)
            << wrong;
}

}  // namespace
}  // namespace tav
