/*
 * Drives the main window's diagnostic commands against virtual Writers: test mode, software reset,
 * function trail, checksum and flash-status reads, and the info-block transfer. Each test sets the
 * chip in settings, plugs a Writer with chosen replies or faults, and runs a command. It then
 * checks the request bytes the Writer logged, the message lines added since the mark, the message
 * boxes, and settings the command writes, such as LastCommandOk and ProtectionState.
 */
#include "tools/diagnostics.h"

#include <gtest/gtest.h>

#include "link/link_texts.h"
#include "link/writer_operation.h"
#include "support/sim_window_fixture.h"
#include "tools/diagnostic_texts.h"

namespace tav {
namespace {

using namespace main_ids;
namespace texts = tools::texts;

class DiagnosticsTest : public ::testing::Test, public test::SimWindowFixture {
  protected:
    // Sets the settings the commands read for the chip: type, product name, ROM size and info
    // size.
    void Configure(std::uint8_t type, const char* name, std::uint32_t rom, std::uint32_t info) {
        settings.gDeviceType = type;
        settings.ProductName = name;
        settings.gRomSize = rom;
        settings.gInfoSize = info;
    }
    // Marks the lines and clears the boxes after the arrival's relist, so only the command under
    // test is counted.
    sim::VirtualWriter& Plug(sim::WriterOptions options = {}) {
        sim::VirtualWriter& writer = PlugAndList(std::move(options));
        MarkLines();
        op.messages.clear();
        return writer;
    }
};

TEST_F(DiagnosticsTest, TestModeJudgesEveryReply) {
    struct Case {
        bool vt;
        std::uint8_t status;
        std::optional<std::uint8_t> typeByte;
        const char* line;
        bool ok;
        std::uint8_t protection;  // 0xEE: unchanged
    };
    // Each row gives the family, the test-mode status byte, an optional type byte, the one line
    // expected, the outcome and the resulting ProtectionState.
    const Case cases[] = {
        {false, 0, {}, texts::kTestModeOk, true, 0xEE},
        {false, 0, 0x08, texts::kIcTypeError, false, 0xEE},
        {false, 1, {}, texts::kTestModeP70, false, 0xEE},
        // The password outcomes are the VT family's; for a KR part they are a mode error.
        {false, 7, {}, texts::kTestModeModeError, false, 0xEE},
        {true, 7, {}, texts::kTestModeOcdPassword, false, 0x01},
        {true, 9, {}, texts::kTestModeBlPassword, false, 0x02},
        {true, 8, {}, texts::kTestModeOcdDisabled, false, 0x11},
        {true, 1, {}, texts::kTestModeP70, false, 0xEE},
        {true, 3, {}, texts::kTestModeModeError, false, 0xEE},
    };
    // Each case plugs its own Writer and unplugs it at the end, so the relist finds only that one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        if (c.vt) {
            Configure(25, "VT8370", 0x10000, 0);
        } else {
            Configure(7, "KR3579", 0x4000, 256);
        }
        sim::WriterOptions options;
        options.testModeStatus = c.status;
        options.testModeType = c.typeByte;
        const int id = bridge.Plug(options);
        main.Command(kRelist);
        MarkLines();
        // ProtectionState starts at 0xEE so that a row expecting 0xEE shows the command left it
        // alone.
        settings.ProtectionState = 0xEE;
        // LastCommandOk starts opposite to the expected outcome, so the check proves the command
        // wrote it.
        settings.LastCommandOk = c.ok ? 0 : 1;
        main.Command(kTestMode);
        EXPECT_EQ(NewLines(), std::vector<std::string>{c.line});
        EXPECT_EQ(settings.LastCommandOk, c.ok ? 1 : 0);
        EXPECT_EQ(settings.ProtectionState, c.protection);
        bridge.Unplug(id);
    }
}

TEST_F(DiagnosticsTest, TestModeAsksForTheConfiguredChip) {
    Configure(7, "KR3579", 0x4000, 256);
    sim::VirtualWriter& writer = Plug();
    main.Command(kTestMode);
    settings.ReadBackActive = 1;
    main.Command(kTestMode);
    const auto& requests = writer.Requests();
    ASSERT_GE(requests.size(), 2u);
    // The request made before ReadBackActive was set has FF where the later one has 00; all other
    // bytes match.
    EXPECT_EQ(requests[requests.size() - 2], "F9 07 40 00 01 00 FF FF FF");
    EXPECT_EQ(requests.back(), "F9 07 40 00 01 00 00 FF FF");  // while the chip is read back
}

TEST_F(DiagnosticsTest, FailedExchangesAreToldAndCountAsFailures) {
    Configure(7, "KR3579", 0x4000, 256);
    sim::WriterOptions silent;
    // The Writer gives no reply to 0xF9, the test-mode request, so the failure comes as a message
    // box, with no line added.
    silent.noReply.code = 0xF9;
    Plug(silent);
    settings.LastCommandOk = 1;
    main.Command(kTestMode);
    EXPECT_EQ(op.messages, std::vector<std::string>{texts::kTestModeReadFailure});
    EXPECT_EQ(settings.LastCommandOk, 0);
    EXPECT_TRUE(NewLines().empty());

    // A Writer that cannot be opened ran nothing: not a success, and said so (not silence).
    bridge.Writer(bridge.Plugged()[0])->MutableOptions().openFails = true;
    // With the Writer unable to open, each command adds the one open-failure line and shows no
    // box; the kTxInfo case does not check LastCommandOk.
    op.messages.clear();
    for (int id : {kTestMode, kSwReset, kTrial, kTxInfo}) {
        MarkLines();
        settings.LastCommandOk = 1;
        main.Command(id);
        if (id != kTxInfo) {
            EXPECT_EQ(settings.LastCommandOk, 0) << id;
        }
        EXPECT_EQ(NewLines(), std::vector<std::string>{link::texts::kOpenUsbFailed}) << id;
        EXPECT_TRUE(op.messages.empty()) << id;
    }

    // Nothing to open at all.
    bridge.Unplug(bridge.Plugged()[0]);
    // With no Writer listed at all, the failure is shown as a message box instead of a line.
    main.Command(kRelist);
    op.messages.clear();
    main.Command(kSwReset);
    EXPECT_EQ(op.messages,
              std::vector<std::string>{"Target device failure while opening Tav Writer."});
}

TEST_F(DiagnosticsTest, SoftwareResetSendsItsCommandOnly) {
    sim::VirtualWriter& writer = Plug();
    main.Command(kSwReset);
    EXPECT_EQ(writer.Requests().back(), "FD 00 00 00 00 00 00 00 00");
    EXPECT_EQ(settings.LastCommandOk, 1);
    EXPECT_TRUE(op.messages.empty());
}

TEST_F(DiagnosticsTest, FunctionTrailSendsTheFileFieldAsHexAndShowsTheSixteenBytes) {
    Configure(12, "KR3577", 0x2000, 256);
    sim::WriterOptions options;
    options.trailBytes =
        std::array<std::uint8_t, 16>{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                     0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0xFF};
    sim::VirtualWriter& writer = Plug(options);
    // The field's hex text becomes the request's seventh byte: "1F" sends 1F.
    main.Type(kFileName, "1F");
    main.Command(kTrial);
    EXPECT_EQ(writer.Requests().back(), "51 0C 20 00 01 00 1F FF FF");
    EXPECT_EQ(NewLines(),
              (std::vector<std::string>{
                  texts::kTrailOk, "msg[1]=0x00,   msg[2]=0x01,   msg[3]=0x02,   msg[4]=0x03",
                  "msg[5]=0x04,   msg[6]=0x05,   msg[7]=0x06,   msg[8]=0x07",
                  "msg[9]=0x08,   msg[10]=0x09,   msg[11]=0x0A,   msg[12]=0x0B",
                  "msg[13]=0x0C,   msg[14]=0x0D,   msg[15]=0x0E,   msg[16]=0xFF"}));
    EXPECT_EQ(settings.LastCommandOk, 1);

    main.Type(kFileName, "C:\\prog.h16");  // read as far as it is hexadecimal: "C"
    main.Command(kTrial);
    EXPECT_EQ(writer.Requests().back(), "51 0C 20 00 01 00 0C FF FF");
    // "zz" has no hex digit, so 00 is sent.
    main.Type(kFileName, "zz");
    main.Command(kTrial);
    EXPECT_EQ(writer.Requests().back(), "51 0C 20 00 01 00 00 FF FF");

    // The Writer's reply to 0x51 now carries a wrong code, which the command reports as a failed
    // trail.
    writer.MutableOptions().wrongCode.code = 0x51;
    MarkLines();
    main.Command(kTrial);
    EXPECT_EQ(NewLines(), std::vector<std::string>{texts::kTrailFailed});
    EXPECT_EQ(settings.LastCommandOk, 0);
}

TEST_F(DiagnosticsTest, ReadChecksumTakesTheByteOrderOfTheType) {
    sim::WriterOptions options;
    options.readChecksum = std::array<std::uint8_t, 2>{0x34, 0x12};
    Plug(options);
    // The reply bytes are 34 12. Types 7 and 33 store them as 0x1234 and types 5 and 28 as 0x3412.
    // Types 14 and 9 leave the preset 0xCAFE, yet still return true with the OK line.
    struct Case {
        std::uint8_t type;
        std::uint32_t stored;
    } const cases[] = {{7, 0x1234},  {33, 0x1234}, {5, 0x3412},
                       {28, 0x3412}, {14, 0xCAFE}, {9, 0xCAFE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        settings.gDeviceType = c.type;
        settings.WriterChecksum = 0xCAFE;
        MarkLines();
        link::WriterOperation writer(main);
        EXPECT_TRUE(tools::ReadChecksum(main, writer));
        EXPECT_EQ(settings.WriterChecksum, c.stored);
        EXPECT_EQ(NewLines(), std::vector<std::string>{texts::kChecksumOk});
    }
}

TEST_F(DiagnosticsTest, FlashStatusKeepsTheValueByteAndReturnsTheStatus) {
    sim::WriterOptions options;
    options.flashStatus = 0x5C;
    options.flashValue = 0x23;
    sim::VirtualWriter& writer = Plug(options);
    {
        // Each block ends the WriterOperation before settings and lines are checked. The status
        // byte is returned, and the value byte ends up in ProtectionState.
        link::WriterOperation op(main);
        EXPECT_EQ(tools::CheckFlashStatus(main, op), 0x5C);
    }
    EXPECT_EQ(settings.ProtectionState, 0x23);
    EXPECT_EQ(settings.LastCommandOk, 1);
    EXPECT_EQ(NewLines(), std::vector<std::string>{texts::kFlashStatusOk});

    writer.MutableOptions().wrongCode.code = 0xFE;
    MarkLines();
    {
        link::WriterOperation op(main);
        // A reply with a wrong code returns 0xFF and counts as a failure.
        EXPECT_EQ(tools::CheckFlashStatus(main, op), 0xFF);
    }
    EXPECT_EQ(settings.LastCommandOk, 0);
    EXPECT_EQ(NewLines(), std::vector<std::string>{texts::kFlashStatusFailed});
}

class TxInfoTest : public DiagnosticsTest {
  protected:
    // Writes a 0x10000-byte file of 0xFF under User for the transfer to send, and shows the
    // kTxInfo button.
    void SetUp() override {
        Configure(7, "KR3579", 0x4000, 256);
        test::WriteFile(dir / "User" / "iH16_KR35XX.BIN", std::string(0x10000, '\xFF'));
        main.Show(kTxInfo, true);  // as a service code shows it
    }
};

// A full run adds the test-mode OK line along the way and ends with the info-write line. The F8
// request is the last sent, and the Writer holds the whole image.
TEST_F(TxInfoTest, SendsTheBufferChecksTheChipAndWritesTheInfoBlock) {
    sim::VirtualWriter& writer = Plug();
    main.Click(kTxInfo);
    const std::vector<std::string> lines = NewLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), texts::kInfoWriteOk);
    EXPECT_NE(std::find(lines.begin(), lines.end(), texts::kTestModeOk), lines.end());
    EXPECT_EQ(writer.Requests().back(), "F8 F0 F0 00 00 00 00 00 00");
    EXPECT_TRUE(writer.ImageComplete());
}

// An info-write result of 0x01 is a refusal, told both as a last line and as a box.
TEST_F(TxInfoTest, AnInfoBlockTheWriterRefusesIsReported) {
    sim::WriterOptions options;
    options.infoWriteResult = 0x01;
    Plug(options);
    main.Click(kTxInfo);
    EXPECT_EQ(NewLines().back(), texts::kInfoWriteFailLine);
    EXPECT_EQ(op.messages, std::vector<std::string>{texts::kInfoWriteFailBox});
}

// Guards against the info block written after a transfer whose configuration block the
// Writer did not take.
TEST_F(TxInfoTest, NoInfoBlockIsWrittenAfterAConfigurationTheWriterDidNotTake) {
    // Losing the first acknowledgement of the second configuration message stops the transfer with
    // the configuration failure. Neither the F9 test mode nor the F8 info write is sent
    // afterwards.
    sim::VirtualWriter& writer = Plug();
    bridge.loseConfigAck = 2;
    main.Click(kTxInfo);
    EXPECT_EQ(op.messages, std::vector<std::string>{link::texts::kConfigFailure});
    for (const std::string& r : writer.Requests()) {
        EXPECT_NE(r.rfind("F9", 0), 0u) << r;
        EXPECT_NE(r.rfind("F8", 0), 0u) << r;
    }
    const std::vector<std::string> lines = NewLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), texts::kInfoWriteOk), 0);
}

TEST_F(TxInfoTest, NoInfoBlockIsWrittenOnAChipThatFailsTheTestMode) {
    sim::WriterOptions options;
    // With a wrong type byte the run ends on the IC type error, and the last request is still the
    // F9 one, so no F8 follows it.
    options.testModeType = 0x02;  // another chip in the socket
    sim::VirtualWriter& writer = Plug(options);
    main.Click(kTxInfo);
    EXPECT_EQ(NewLines().back(), texts::kIcTypeError);
    EXPECT_NE(writer.Requests().back().rfind("F9", 0), std::string::npos);
}

}  // namespace
}  // namespace tav
