// Download to Buffer on a virtual Writer: its refusals, the log it always opens, the rolling
// bank query, the checksum report and the state it leaves.
#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "production/production_fixture.h"

namespace tav {
namespace {

using namespace main_ids;

// ProductionFixture supplies settings, main window, recorder, folder, clock and the virtual
// bridge; PlugWriter attaches a virtual Writer.
class DownloadTest : public ::testing::Test, public test::ProductionFixture {
  protected:
    // A loaded type-2 program: its image file is in User.
    void AsIfLoaded() {
        settings.gDeviceType = 2;
        settings.ProductName = "KR3579";
        settings.gRomSize = 0x2000;
        settings.gInfoSize = 0x0100;
        settings.gCodeSize = 0x0400;
        // The Tav checksum is 0x01F3A0 + 0xA5 = 0x01F445, as in the report line and the log
        // header.
        settings.gH16_Checksum = 0x01F3A0;
        settings.gInfo_Checksum = 0x00A5;
        settings.StepState = 2;
        // The file holds 700 bytes, while the Writer ends with 1024, the value of gCodeSize.
        test::WriteFile(dir / "User" / "iH16_KR35XX.BIN", std::string(700, '\x5A'));
    }
    // Each download that passes the ready check opens one log here, even when it then stops.
    std::vector<std::filesystem::path> Logs() {
        std::vector<std::filesystem::path> logs;
        for (const auto& e : std::filesystem::directory_iterator(dir / "Log"))
            logs.push_back(e.path());
        return logs;
    }
    // What a fresh log holds before any result; the checksum appears without its leading zero.
    static constexpr char kHeader[] =
        "Product : KR3579\nTav CheckSum = 0x1F445\n\n#\t\tDate\t\tTime\t\tResult\t\tErrorCode\n";
};

TEST_F(DownloadTest, ADownloadSendsTheImageAndMovesToStepThree) {
    sim::VirtualWriter& writer = PlugWriter();
    AsIfLoaded();
    settings.PassCount = 4;
    settings.FailCount = 2;
    main.SetText(kCounter, "PASS: 4 pcs / FAIL: 2 pcs");
    main.Click(kDownload);

    // gtest evaluates the streamed text only on failure, so front() is called only when a box
    // exists.
    EXPECT_TRUE(op.messages.empty()) << op.messages.front();
    EXPECT_EQ(settings.StepState, 3);
    // A download clears the pass and fail counts and blanks the counter text.
    EXPECT_EQ(settings.PassCount, 0);
    EXPECT_EQ(settings.FailCount, 0);
    EXPECT_EQ(settings.DownloadedProcess, 0x0Fu);
    EXPECT_EQ(main.Text(kCounter), " ");
    EXPECT_TRUE(writer.ImageComplete());
    EXPECT_EQ(writer.Image().size(), 1024u);
    // Only the last three lines are compared, not the earlier lines of the download.
    const std::vector<std::string> tail(main.MessageLines().end() - 3, main.MessageLines().end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "H16 checksum=0x01F3A0,   Info checksum=0x0000A5,   Tav checksum=0x01F445",
                        "Download to Writer.......OK",
                        "Step4---press your action BUTTON in process region "}));
    EXPECT_EQ(Logs().size(), 1u);
    EXPECT_EQ(test::ReadFile(settings.LogFilePath), kHeader);
}

TEST_F(DownloadTest, ChecksumReportFollowsTheUserData) {
    // Rows: type 2 with rolling, reporting H16, info and Tav checksums; type 28 with user data,
    // where Tav = 0x01F3A0 + 0xA5 + 0x83 = 0x01F4C8; the same with rolling, which adds the rolling
    // line; and user-data-only, which prints the area and checksum and sets the display to the
    // six-digit 000083.
    const struct {
        std::uint8_t type;
        bool haveUserData, onlyUserData, rolling;
        std::vector<std::string> lines;  // before the OK line
        const char* tavChecksum;         // the display, when the download sets it
    } cases[] = {
        {2,
         false,
         false,
         true,
         {"H16 checksum=0x01F3A0,   Info checksum=0x0000A5,   Tav checksum=0x01F445",
          "Rolling Start=4096(0x1000),  Increase Step=3(0x3),   Rolling "
          "End=4294967295(0xFFFFFFFF)"},
         nullptr},
        {28,
         true,
         false,
         false,
         {"Tav checksum=0x01F4C8", "(H16 checksum=0x01F3A0, user data checksum= 0x000083)"},
         nullptr},
        {28,
         true,
         false,
         true,
         {"Tav checksum=0x01F4C8", "(H16 checksum=0x01F3A0, user data checksum= 0x000083)",
          "Rolling Start=4096(0x1000),  Increase Step=3(0x3),   Rolling "
          "End=4294967295(0xFFFFFFFF)"},
         nullptr},
        {2,
         true,
         true,
         true,
         {"The information of user data :", "The area of user data is between  0x1C00 and 0x1FFF.",
          "The checksum of user data is 0x000083."},
         "000083"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.front());
        // A fixture of its own per row, so no settings, files or Writer carry over.
        test::ProductionFixture f;
        f.PlugWriter();
        f.settings.gDeviceType = c.type;
        f.settings.ProductName = c.type == 28 ? "VT5028" : "KR3579";
        f.settings.gTypeCfg = 0x7F;  // VT 4-wire image
        f.settings.gH16_Checksum = 0x01F3A0;
        f.settings.gInfo_Checksum = 0x00A5;
        f.settings.gHaveUserData = c.haveUserData;
        f.settings.OnlyProgramUserData = c.onlyUserData;
        f.settings.gUserDataFileChecksum = 0x83;
        f.settings.UserDataStartText = "1C00";
        f.settings.UserDataEndText = "1FFF";
        f.settings.gRollingStart = 0x1000;
        f.settings.gRollingStep = 3;
        f.settings.gRollingEnd = 0xFFFFFFFF;
        f.settings.StepState = 2;
        f.main.Ctl(kChkRolling).checked = c.rolling;
        // Both image names are written, so the row's type finds its file whichever one it uses.
        test::WriteFile(f.dir / "User" / "iH16_KR35XX.BIN", std::string(512, '\x01'));
        test::WriteFile(f.dir / "User" / "iH16_VT_4WIRE.BIN", std::string(512, '\x01'));
        f.main.Click(kDownload);
        ASSERT_EQ(f.settings.StepState, 3) << (f.op.messages.empty() ? "" : f.op.messages[0]);
        const auto& all = f.main.MessageLines();
        const auto ok = std::find(all.begin(), all.end(), "Download to Writer.......OK");
        ASSERT_NE(ok, all.end());
        // The row's lines must sit just before the OK line, counting back as many as the row
        // lists.
        const std::vector<std::string> before(ok - static_cast<std::ptrdiff_t>(c.lines.size()), ok);
        EXPECT_EQ(before, c.lines);
        if (c.tavChecksum) {
            EXPECT_EQ(f.main.Text(kTavChecksum), c.tavChecksum);
        }
    }
}

// A Writer not ready stops before the log is opened: only a main-window line, no box and no log.
TEST_F(DownloadTest, RefusalWhenTheWriterIsNotReadyOpensNoLog) {
    PlugWriter();
    AsIfLoaded();
    settings.WriterReady = 0;
    main.Click(kDownload);
    EXPECT_EQ(main.MessageLines(), std::vector<std::string>{"Please Reset Tav Writer !!"});
    EXPECT_TRUE(op.messages.empty());
    EXPECT_TRUE(Logs().empty());
}

TEST_F(DownloadTest, EveryStopLeavesANewHeaderOnlyLogAndTheStateAsItWas) {
    // Each stop comes after the log is opened, so it leaves one log with the header alone, and
    // keeps the step, the pass count and an incomplete image.
    const struct {
        const char* name;
        std::function<void(DownloadTest&)> arrange;
        std::vector<std::string> boxes;
    } cases[] = {
        {"step 0", [](DownloadTest& t) { t.settings.StepState = 0; }, {"Please assign [Type]"}},
        {"step 1", [](DownloadTest& t) { t.settings.StepState = 1; }, {"Please press [Load] "}},
        {"only protect",
         [](DownloadTest& t) {
             for (int id : {kChkErase, kChkBlank, kChkProgram, kChkVerify})
                 t.main.Ctl(id).checked = false;
             t.main.Ctl(kChkProtect).checked = true;
         },
         {"Please at least check one process !!"}},
        {"old firmware",
         [](DownloadTest& t) {
             // A firmware minor of 0x36 is refused with the reset box.
             t.virtualBridge.WriterAt(0)->MutableOptions().firmwareMinor = 0x36;
         },
         {"Please Reset Tav Writer !!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "Log");
        std::filesystem::create_directories(dir / "Log");
        // A fresh bridge per row drops the previous row's Writer and its options.
        virtualBridge = sim::VirtualBridge(&clock);
        sim::VirtualWriter& writer = PlugWriter();
        op.messages.clear();
        AsIfLoaded();
        // All four process boxes ticked and protect clear is the valid start each row then
        // changes.
        for (int id : {kChkErase, kChkBlank, kChkProgram, kChkVerify}) main.Ctl(id).checked = true;
        main.Ctl(kChkProtect).checked = false;
        settings.PassCount = 3;
        c.arrange(*this);
        const std::uint8_t step = settings.StepState;
        main.Click(kDownload);
        EXPECT_EQ(op.messages, c.boxes);
        EXPECT_EQ(settings.StepState, step);
        EXPECT_EQ(settings.PassCount, 3);
        EXPECT_FALSE(writer.ImageComplete());
        ASSERT_EQ(Logs().size(), 1u);
        EXPECT_EQ(test::ReadFile(Logs()[0]), kHeader);
    }
}

TEST_F(DownloadTest, RollingBankIsQueriedBeforeTheProcessCheck) {
    // Only rolling and protect are ticked, so a download past the bank query stops at the process
    // check. Bank 1 is logged and then fails that check; bank 2 means full storage; a wrong reply
    // code is logged as a failed check and also reported as full storage.
    const struct {
        const char* name;
        std::optional<std::uint8_t> bank;  // none: the reply code is wrong
        std::vector<std::string> lines;
        std::vector<std::string> boxes;
    } cases[] = {
        {"bank 1", 1, {"Rolling code bank = 1"}, {"Please at least check one process !!"}},
        {"bank 2",
         2,
         {},
         {"No more rolling code storage space!!\nPlease Change another Tav Writer."}},
        {"wrong reply",
         std::nullopt,
         {"!!!  Check Rolling Code Bank Failed ...!!! "},
         {"No more rolling code storage space!!\nPlease Change another Tav Writer."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProductionFixture f;
        sim::WriterOptions options;
        if (!c.bank) options.wrongCode.code = 0xE0;
        f.PlugWriter(options);
        if (c.bank)
            f.bridge.editReply = [bank = *c.bank](std::uint8_t command, std::uint8_t* reply,
                                                  std::uint32_t got) {
                // Byte 1 of the two-byte reply to 0xE0 carries the bank.
                if (command == 0xE0 && got == 2) reply[1] = bank;
            };
        f.settings.StepState = 2;
        for (int id : {kChkErase, kChkBlank, kChkProgram, kChkVerify})
            f.main.Ctl(id).checked = false;
        f.main.Ctl(kChkRolling).checked = true;
        f.main.Ctl(kChkProtect).checked = true;
        f.main.Click(kDownload);
        EXPECT_EQ(f.main.MessageLines(), c.lines);
        EXPECT_EQ(f.op.messages, c.boxes);
        // The mask from the ticked rolling and protect boxes, 0x30, is stored in every row, even
        // where the storage answer stops the download.
        EXPECT_EQ(f.settings.gChkProcess, 0x30u);
    }
}

// Guards against a Writer that was not opened being told as one without rolling-code storage.
TEST_F(DownloadTest, ABankQueryThatOpensNoWriterSaysWhyAndNothingOfTheStorage) {
    // A Writer that fails to open gives a USB line, and none listed gives a box about opening;
    // neither row mentions storage, and the step stays 2.
    const struct {
        const char* name;
        bool plugged;
        std::vector<std::string> lines;
        std::vector<std::string> boxes;
    } cases[] = {
        {"cannot be opened", true, {"!!! Open USB connection failed. "}, {}},
        {"nothing listed", false, {}, {"Target device failure while opening Tav Writer."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProductionFixture f;
        sim::WriterOptions options;
        options.openFails = true;
        if (c.plugged) f.PlugWriter(options);
        f.settings.StepState = 2;
        f.main.Ctl(kChkRolling).checked = true;
        f.main.Click(kDownload);
        EXPECT_EQ(f.main.MessageLines(), c.lines);
        EXPECT_EQ(f.op.messages, c.boxes);
        EXPECT_EQ(f.settings.StepState, 2);
    }
}

TEST_F(DownloadTest, AFailedBankExchangeIsShownAndStops) {
    const struct {
        // Writing the query fails, no reply comes, or the reply is too short; each gives its own
        // box, then the storage box, and the step stays 2.
        bool failWrite;
        bool shortReply;  // guards a fault: the bare reply code once read as bank 0
        const char* box;
    } cases[] = {
        {true, false, "Target device failure while sending Rolling Code Bank command."},
        {false, false, "Fail reading Rolling Code Bank result."},
        {false, true, "Fail reading Rolling Code Bank result."},
    };
    for (const auto& c : cases) {
        test::ProductionFixture f;
        sim::WriterOptions options;
        options.rollingBank = 2;
        if (c.shortReply)
            options.shortReply.code = 0xE0;
        else if (!c.failWrite)
            options.noReply.code = 0xE0;
        f.PlugWriter(options);
        if (c.failWrite) f.bridge.failWritesOf = 0xE0;
        f.settings.StepState = 2;
        f.main.Ctl(kChkRolling).checked = true;
        f.main.Click(kDownload);
        EXPECT_EQ(
            f.op.messages,
            (std::vector<std::string>{
                c.box, "No more rolling code storage space!!\nPlease Change another Tav Writer."}));
        EXPECT_EQ(f.settings.StepState, 2);
    }
}

// With a project loaded, step 0 is no refusal: the download runs to step 3.
TEST_F(DownloadTest, ALoadedProjectDownloadsFromStepZero) {
    PlugWriter();
    AsIfLoaded();
    settings.StepState = 0;
    settings.ProjectLoaded = 1;
    main.Click(kDownload);
    EXPECT_EQ(settings.StepState, 3);
    EXPECT_TRUE(op.messages.empty());
}

TEST_F(DownloadTest, AFailedTransferDoesNotReportSuccess) {
    sim::WriterOptions options;
    // The Writer disappears after one block, so the transfer fails part-way.
    options.unplugAfterBlocks = 1;
    PlugWriter(options);
    AsIfLoaded();
    main.Click(kDownload);
    // Step stays 2, no OK line, and at least one box.
    EXPECT_EQ(settings.StepState, 2);
    for (const std::string& line : main.MessageLines())
        EXPECT_NE(line, "Download to Writer.......OK");
    EXPECT_FALSE(op.messages.empty());
}

// The transfer goes on after an unacknowledged configuration block, but the Writer would then
// program with another job's settings: the download must not be reported as done.
TEST_F(DownloadTest, AnUnacknowledgedConfigurationIsNoDownload) {
    PlugWriter();
    AsIfLoaded();
    // Every two-byte reply whose first byte is 0x55 gets 0x00 there, so the configuration block
    // goes unacknowledged.
    bridge.editReply = [](std::uint8_t, std::uint8_t* reply, std::uint32_t got) {
        if (got == 2 && reply[0] == 0x55) reply[0] = 0x00;
    };
    main.Click(kDownload);
    EXPECT_EQ(op.messages, std::vector<std::string>{
                               "Target device failure while sending CFG data.\nCheck CFG size."});
    EXPECT_EQ(settings.StepState, 2);
    for (const std::string& line : main.MessageLines())
        EXPECT_NE(line, "Download to Writer.......OK");
}

}  // namespace
}  // namespace tav
