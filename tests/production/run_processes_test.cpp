// AUTO, the process buttons and the process boxes of the main window on a virtual Writer.
#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "config/type_dialog.h"
#include "production/production_fixture.h"
#include "support/recording_files.h"

namespace tav {
namespace {

using namespace main_ids;
using test::WithResults;

// Each test gets its own window, virtual clock and temporary folder; AsIfDownloaded leaves a
// type-2 download and an open production log.
class RunProcessesTest : public ::testing::Test, public test::ProductionFixture {
  protected:
    // LogFilePath is set by OpenProductionLog, which AsIfDownloaded calls, so this must follow it.
    std::string LogText() { return test::ReadFile(settings.LogFilePath); }
    // The log lines after the four header lines.
    std::vector<std::string> PieceLines() {
        // Only lines ended by '\n' are returned; text after the last line feed is dropped, so a
        // half-written line never shows up as a piece.
        std::vector<std::string> lines;
        std::string text = LogText();
        std::size_t start = 0;
        int n = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            if (++n > 4) lines.push_back(text.substr(start, end - start));
        return lines;
    }
};

TEST_F(RunProcessesTest, AutoPassSendsTheSelectionAndLogsThePiece) {
    sim::VirtualWriter& writer = PlugWriter(WithResults({0x00}));
    AsIfDownloaded();
    main.Click(kAuto);

    ASSERT_FALSE(writer.Requests().empty());
    // FB, type 02, ROM 0x2000, info 0x0100, selection 0x000F, then the checksum's low 16 bits high
    // byte first: 0x01F3A0 + 0x00A5 = 0x01F445, giving F4 45.
    EXPECT_EQ(writer.Requests().back(), "FB 02 20 00 01 00 00 0F F4 45");
    EXPECT_EQ(main.MessageLines(),
              (std::vector<std::string>{"Processing......", "===== Process....OK. ====="}));
    EXPECT_TRUE(op.messages.empty());
    EXPECT_EQ(main.Ctl(kResultPicture).picture, "res/Pass 165x60.bmp");
    EXPECT_EQ(main.Text(kCounter), "PASS: 1 pcs / FAIL: 0 pcs");
    EXPECT_EQ(PieceLines(), std::vector<std::string>{"000001\t2026/12/13\t 9:30:15\tPass\t\t0x 0"});
    // The four ticked boxes give erase 0x01, blank 0x02, program 0x04 and verify 0x08, together
    // 0x0F.
    EXPECT_EQ(settings.gChkProcess, 0x0Fu);
    // The Writer is closed again after the piece, leaving no handle open.
    EXPECT_EQ(main.WriterHandle, kInvalidBridgeHandle);
    // The wait cursor goes on once for the piece and off once after it.
    EXPECT_EQ(op.waitCursorChanges, (std::vector<bool>{true, false}));
}

// The piece's line is synced to the disk before its result line or picture is shown, so a
// power cut cannot lose a piece whose result the operator saw.
TEST_F(RunProcessesTest, ThePiecesLineIsSyncedBeforeItsResultIsShown) {
    PlugWriter(WithResults({0x00}));
    AsIfDownloaded();
    test::RecordingFiles files;
    // Display events are noted in the same journal as the file operations, so their order can be
    // compared.
    main.SetMessageLineListener([&](const std::string& line) { files.Note("shown " + line); });
    main.SetChangeListener([&] {
        if (main.Ctl(kResultPicture).picture == "res/Pass 165x60.bmp") files.Note("picture");
    });
    main.Click(kAuto);
    const std::string log = std::filesystem::path(settings.LogFilePath).filename().string();
    const int written = files.Find("write " + log);
    // The sync is searched from the write on, so only a sync after that write counts.
    const int synced = files.Find("sync-data " + log, written);
    const int shown = files.Find("shown ===== Process....OK. =====");
    EXPECT_TRUE(written >= 0 && synced > written && shown > synced &&
                files.Find("picture") > synced)
        << ::testing::PrintToString(files.Journal());
}

// After a piece whose line could not be written, no further piece runs until the log can be
// written again; the line then reaches the log before the next piece's.
TEST_F(RunProcessesTest, AutoIsRefusedUntilTheLogCanBeWrittenAgain) {
    sim::VirtualWriter& writer = PlugWriter(WithResults({0x00}));
    AsIfDownloaded();
    const std::string reason = "Cannot write " + settings.LogFilePath + ": No space left on device";
    std::size_t autoCommands = 0;
    {
        test::RecordingFiles files;
        // While files is in scope, writes to this log fail with no space on the device.
        files.Fail("write " + std::filesystem::path(settings.LogFilePath).filename().string(),
                   std::make_error_code(std::errc::no_space_on_device), true);
        main.Click(kAuto);
        // The piece still runs and passes; the missing line is reported between the progress and
        // the result.
        EXPECT_EQ(main.MessageLines(),
                  (std::vector<std::string>{
                      "Processing......", "!!! This piece is not in the production log: " + reason,
                      "===== Process....OK. ====="}));
        // The pass is counted even though its line is not in the log.
        EXPECT_EQ(main.Text(kCounter), "PASS: 1 pcs / FAIL: 0 pcs");
        // The request count now lets the refused presses below prove that they sent nothing.
        autoCommands = writer.Requests().size();
        op.messages.clear();
        // Both AUTO and a single process button are refused, with the same text in the message
        // list and in a box.
        for (int id : {kAuto, kErase}) {
            main.Click(id);
            EXPECT_EQ(main.MessageLines().back(),
                      "!!! Refused: the production log cannot be written: " + reason);
            EXPECT_EQ(op.messages.back(), "!!! Refused: the production log cannot be written: " + reason);
        }
        EXPECT_EQ(writer.Requests().size(), autoCommands);
        EXPECT_EQ(main.Text(kCounter), "PASS: 1 pcs / FAIL: 0 pcs");
    }
    main.Click(kAuto);
    EXPECT_GT(writer.Requests().size(), autoCommands);
    EXPECT_EQ(PieceLines(),
              (std::vector<std::string>{"000001\t2026/12/13\t 9:30:15\tPass\t\t0x 0",
                                        "000002\t2026/12/13\t 9:30:15\tPass\t\t0x 0"}));
    EXPECT_FALSE(main.LogIncomplete());
}

TEST_F(RunProcessesTest, FailCodesAreNamedFromTheTypesTable) {
    const struct {
        std::uint8_t type;
        std::uint8_t code;
        const char* text;
        const char* logCode;
    } cases[] = {
        {1, 0x05, "Process Fail, ErrCode=0x05, ERR_Rolling  !!!", "0x 5"},
        {3, 0x06, "Process Fail, ErrCode=0x06, ERR_HIRC  !!!", "0x 6"},
        {7, 0x06, "Process Fail, ErrCode=0x06, ERR_TrimCode  !!!", "0x 6"},
        {28, 0x06, "Process Fail, ErrCode=0x06, ERR_EepromVerify  !!!", "0x 6"},
        {28, 0x11, "Process Fail, ErrCode=0x11,   !!!", "0x11"},
        {2, 0x1F, "Process Fail, ErrCode=0x1f, Tav Checksum Not Match  !!!", "0x1F"},
    };
    // One Writer answers the six presses with these codes in case order; each case changes only
    // the type in the settings.
    PlugWriter(WithResults({0x05, 0x06, 0x06, 0x06, 0x11, 0x1F}));
    AsIfDownloaded();
    int piece = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ++piece;
        op.messages.clear();
        // The name table follows settings.gDeviceType at the time of the press, not the type that
        // was downloaded.
        settings.gDeviceType = c.type;
        main.Click(kAuto);
        EXPECT_EQ(main.MessageLines().back(), c.text);
        EXPECT_EQ(op.messages, std::vector<std::string>{c.text});
        EXPECT_EQ(main.Ctl(kResultPicture).picture, "res/Fail 165x60.bmp");
        EXPECT_EQ(settings.FailCount, piece);
        // Pieces 1 to 6 keep to a single digit, so "00000" and one digit make the six-digit
        // number. The log shows the code upper-case and padded to two places ("0x 5"), while the
        // box shows "0x05".
        EXPECT_EQ(PieceLines().back(), std::string("00000") + char('0' + piece) +
                                           "\t2026/12/13\t 9:30:15\tFail\t\t" + c.logCode);
    }
}

TEST_F(RunProcessesTest, TwoPiecesPassThenFailAreLoggedAndCounted) {
    PlugWriter(WithResults({0x00, 0x0D}));
    AsIfDownloaded();
    main.Click(kAuto);
    // Virtual time moves on by 4 s, so the second line reads 9:30:19.
    clock.Sleep(std::chrono::seconds(4));
    main.Click(kAuto);
    EXPECT_EQ(PieceLines(),
              (std::vector<std::string>{"000001\t2026/12/13\t 9:30:15\tPass\t\t0x 0",
                                        "000002\t2026/12/13\t 9:30:19\tFail\t\t0x D"}));
    EXPECT_EQ(main.Text(kCounter), "PASS: 1 pcs / FAIL: 1 pcs");
}

TEST_F(RunProcessesTest, RollEndHidesAuto) {
    sim::VirtualWriter& writer = PlugWriter(WithResults({0x0F}));
    AsIfDownloaded();
    // Code 0x0F is Roll_END for type 2: it fails the piece and hides AUTO.
    main.Click(kAuto);
    EXPECT_FALSE(main.Ctl(kAuto).visible);
    EXPECT_EQ(op.messages, std::vector<std::string>{"Process Fail, ErrCode=0x0f, Roll_END  !!!"});
    main.Click(kAuto);  // a hidden button does nothing
    EXPECT_EQ(writer.PiecesRun(), 1);
    // Relisting the Writers shows AUTO again.
    main.Command(kRelist);  // the next listing shows it again
    EXPECT_TRUE(main.Ctl(kAuto).visible);
}

// Guards a fault: the result line reached the message list (and the CLI's output) before
// the piece's log line was written, so a crash in between showed a result the log lacks.
// Whoever sees a result line, the result picture or a message box finds the line in the log.
TEST_F(RunProcessesTest, EveryResultIsShownOnlyOnceThePieceIsLogged) {
    // onBox runs before the box is recorded, so the log is read at the moment the box appears.
    struct LogReadingOperator : test::ScriptedOperator {
        std::function<void()> onBox;
        void ShowMessage(const std::string& text, const std::string& caption,
                         MessageKind kind) override {
            onBox();
            ScriptedOperator::ShowMessage(text, caption, kind);
        }
    } reader;
    // This second window shares the fixture's settings, clock and bridge but reports to reader;
    // the next lines set it up as the fixture sets up main.
    CMainDlg window(settings, CMainDlg::Ports{reader, clock, bridge, nullptr});
    window.SetEntries(kDeviceList, {"Tav Writer"});
    window.SetSelection(kDeviceList, 0);
    for (int id : {kChkErase, kChkBlank, kChkProgram, kChkVerify}) window.Ctl(id).checked = true;

    const struct {
        sim::WriterOptions writer;
        const char* line;
        const char* logged;
    } cases[] = {
        {WithResults({0x00}), "===== Process....OK. =====", "Pass\t\t0x 0\n"},
        {WithResults({0x04}), "Process Fail, ErrCode=0x04, ERR_Verify  !!!", "Fail\t\t0x 4\n"},
        {[] {
             sim::WriterOptions o;
             // With no reply to FB, the piece fails and logs the type byte, 2, as its code.
             o.noReply.code = 0xFB;
             return o;
         }(),
         "Fail reading AUTO Process result. Reset Tav Writer !!", "Fail\t\t0x 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case plugs its own Writer and unplugs it at the end, so the next case's Writer is
        // the only one plugged.
        const int writer = virtualBridge.Plug(c.writer);
        // AsIfDownloaded writes the shared settings and opens a log through main; window uses the
        // same LogFilePath.
        AsIfDownloaded();
        // Clearing the picture stops the previous case's result picture from counting as this
        // one's.
        window.Ctl(kResultPicture).picture.clear();
        std::vector<std::string> seen;  // what each observer found in the log
        // Any observer that finds the expected log text still missing is recorded by name.
        const auto check = [&](const std::string& who) {
            if (test::ReadFile(settings.LogFilePath).find(c.logged) == std::string::npos)
                seen.push_back(who + " came before the log line");
        };
        window.SetMessageLineListener([&](const std::string& line) {
            if (line == c.line) check("the result line");
        });
        window.SetChangeListener([&] {
            const std::string& picture = window.Ctl(kResultPicture).picture;
            if (picture == "res/Pass 165x60.bmp" || picture == "res/Fail 165x60.bmp")
                check("the picture");
        });
        reader.onBox = [&] { check("a message box"); };
        window.Click(kAuto);
        EXPECT_EQ(window.MessageLines().back(), c.line);
        // The result picture has replaced the busy picture.
        EXPECT_NE(window.Ctl(kResultPicture).picture, "res/Busy 165x60.bmp");
        EXPECT_EQ(seen, std::vector<std::string>{});
        virtualBridge.Unplug(writer);
    }
    // Of the three results, only the verify failure opens a box; the pass and the missing reply
    // show only lines.
    EXPECT_EQ(reader.messages,
              std::vector<std::string>{"Process Fail, ErrCode=0x04, ERR_Verify  !!!"});
}

TEST_F(RunProcessesTest, ReplyIsAwaitedThePowerOnDelayPlusNineSeconds) {
    sim::WriterOptions options;
    options.noReply.code = 0xFB;
    PlugWriter(options);
    AsIfDownloaded();
    settings.PowerOnDelay = 5;
    // The virtual monotonic clock measures the wait: 5 s power-on delay plus 9 s gives 14000 ms.
    const auto before = clock.Monotonic();
    main.Click(kAuto);
    EXPECT_EQ(clock.Monotonic() - before, std::chrono::milliseconds(14000));
    EXPECT_EQ(main.MessageLines().back(), "Fail reading AUTO Process result. Reset Tav Writer !!");
    // The Writer stays ready; the logged code is the command's byte 1, the IC type.
    EXPECT_EQ(settings.WriterReady, 1);
    // 9:30:15 plus the 14 s wait gives 9:30:29.
    EXPECT_EQ(PieceLines(), std::vector<std::string>{"000001\t2026/12/13\t 9:30:29\tFail\t\t0x 2"});
    EXPECT_EQ(main.Ctl(kResultPicture).picture, "res/Fail 165x60.bmp");
}

// Guards a fault: a reply of the bare 0xEB, its code byte missing, once counted as a pass.
TEST_F(RunProcessesTest, AReplyWithoutItsCodeByteFailsThePiece) {
    sim::WriterOptions options = WithResults({0x04});
    // The Writer answers FB without its code byte, so the 0x04 result is never read.
    options.shortReply.code = 0xFB;
    PlugWriter(options);
    AsIfDownloaded();
    main.Click(kAuto);
    EXPECT_EQ(main.MessageLines().back(), "Fail reading AUTO Process result. Reset Tav Writer !!");
    EXPECT_EQ(settings.PassCount, 0);
    EXPECT_EQ(PieceLines(), std::vector<std::string>{"000001\t2026/12/13\t 9:30:15\tFail\t\t0x 2"});
    EXPECT_EQ(main.Ctl(kResultPicture).picture, "res/Fail 165x60.bmp");
}

TEST_F(RunProcessesTest, AnUnsentCommandClearsWriterReady) {
    PlugWriter();
    AsIfDownloaded();
    // InterceptBridge fails every write that starts with FB, so the AUTO command is never sent.
    bridge.failWritesOf = 0xFB;
    main.Click(kAuto);
    EXPECT_EQ(main.MessageLines().back(),
              "Target device failure while sending AUTO Process command. Reset Tav Writer !!");
    EXPECT_EQ(settings.WriterReady, 0);
    EXPECT_EQ(settings.FailCount, 1);

    // Until the Writer is listed again, the next press is refused and counts nothing.
    main.Click(kAuto);
    EXPECT_EQ(main.MessageLines().back(), "Please Reset Tav Writer !!");
    EXPECT_EQ(op.messages, std::vector<std::string>{"Please Reset Tav Writer !!"});
    EXPECT_EQ(settings.FailCount, 1);
}

TEST_F(RunProcessesTest, NoWriterInTheListFailsThePieceWithCodeZero) {
    // No Writer is plugged or listed, so opening fails: the piece is logged as a fail with code 0
    // and a box tells why.
    AsIfDownloaded();
    main.Click(kAuto);
    EXPECT_EQ(op.messages,
              std::vector<std::string>{"Target device failure while opening Tav Writer."});
    EXPECT_EQ(PieceLines(), std::vector<std::string>{"000001\t2026/12/13\t 9:30:15\tFail\t\t0x 0"});
    EXPECT_EQ(main.Ctl(kResultPicture).picture, "res/Fail 165x60.bmp");
}

// Guards against a Writer that cannot be opened failing the piece without a word.
TEST_F(RunProcessesTest, AWriterThatCannotBeOpenedFailsThePieceAndSaysSo) {
    sim::WriterOptions options;
    options.openFails = true;
    PlugWriter(options);
    AsIfDownloaded();
    main.Click(kAuto);
    // Unlike the empty list, a Writer that is listed but cannot be opened gives only a message
    // line, with no box.
    EXPECT_EQ(main.MessageLines().back(), "!!! Open USB connection failed. ");
    EXPECT_TRUE(op.messages.empty());
    EXPECT_EQ(PieceLines(), std::vector<std::string>{"000001\t2026/12/13\t 9:30:15\tFail\t\t0x 0"});
    EXPECT_EQ(main.Ctl(kResultPicture).picture, "res/Fail 165x60.bmp");
}

TEST_F(RunProcessesTest, StepPromptsStopBeforeTheWriter) {
    sim::VirtualWriter& writer = PlugWriter();
    AsIfDownloaded();
    // At step 1 each of the five buttons only prompts for Load; nothing reaches the Writer or the
    // message list.
    settings.StepState = 1;
    for (int id : {kAuto, kBlank, kProgram, kVerify, kErase}) main.Click(id);
    EXPECT_EQ(op.messages, std::vector<std::string>(5, "Please press [Load] "));
    EXPECT_TRUE(main.MessageLines().empty());
    EXPECT_EQ(writer.PiecesRun(), 0);
}

TEST_F(RunProcessesTest, AChangedBoxAsksForDownloadAgain) {
    sim::VirtualWriter& writer = PlugWriter(WithResults({0x00}));
    AsIfDownloaded();
    // Clearing blank gives selection 0x0D, which no longer matches the downloaded 0x0F.
    main.Click(kChkBlank);  // cleared after the download
    main.Click(kAuto);
    EXPECT_EQ(main.MessageLines(),
              std::vector<std::string>{"Please Press [Download to Buffer] again !!"});
    EXPECT_EQ(op.messages, std::vector<std::string>{"Please Press [Download to Buffer] again !!"});
    EXPECT_EQ(writer.PiecesRun(), 0);
    // A refused press counts as neither pass nor fail.
    EXPECT_EQ(settings.FailCount + settings.PassCount, 0);

    main.Click(kChkBlank);  // ticked again: the downloaded selection runs
    main.Click(kAuto);
    EXPECT_EQ(writer.PiecesRun(), 1);
}

TEST_F(RunProcessesTest, ProcessButtonsRunTheirOwnSelection) {
    const struct {
        int button;
        bool rolling, protect;
        const char* text;
        // Bytes 6 and 7 begin at character 18 of the request text (three characters per byte) and
        // take five characters, as in "00 0F".
        const char* selection;  // bytes 6..7 of the command
    } cases[] = {
        {kErase, false, false, "Erasing..........", "00 01"},
        {kBlank, false, false, "Blank Checking...", "00 02"},
        {kProgram, false, false, "Programming......", "00 04"},
        {kProgram, true, true, "Programming......", "00 34"},
        {kProgram, false, true, "Programming......", "00 24"},
        {kVerify, true, true, "Verify...........", "00 08"},
    };
    sim::VirtualWriter& writer = PlugWriter(WithResults({0x00}));
    AsIfDownloaded();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Setting checked directly changes the box without the confirmation that a click on
        // Rolling or Protect brings (see the last test).
        main.Ctl(kChkRolling).checked = c.rolling;
        main.Ctl(kChkProtect).checked = c.protect;
        const std::size_t lines = main.MessageLines().size();
        main.Click(c.button);
        // At least the step line and a result line follow.
        ASSERT_GT(main.MessageLines().size(), lines + 1);
        EXPECT_EQ(main.MessageLines()[lines], c.text);
        // Each button sends only its own bit: erase 0x01, blank 0x02, program 0x04, verify 0x08.
        // Program adds rolling 0x10 and protect 0x20, so both give 0x34 and protect alone 0x24;
        // verify sends 0x08 whatever these boxes show.
        EXPECT_EQ(writer.Requests().back().substr(18, 5), c.selection);
        // A single process leaves neither gChkProcess nor SingleProcess set.
        EXPECT_EQ(settings.gChkProcess, 0u);
        EXPECT_EQ(settings.SingleProcess, 0);
    }
    EXPECT_EQ(settings.PassCount, 6);

    // After a single process, AUTO takes the selection from the boxes again.
    main.Ctl(kChkRolling).checked = false;
    main.Ctl(kChkProtect).checked = false;
    main.Click(kAuto);
    // The four ticked boxes give 0x0F again.
    EXPECT_EQ(writer.Requests().back().substr(18, 5), "00 0F");
    EXPECT_EQ(settings.PassCount, 7);
}

TEST_F(RunProcessesTest, EraseDoesNothingWhileItsBoxIsClear) {
    sim::VirtualWriter& writer = PlugWriter();
    AsIfDownloaded();
    settings.StepState = 0;
    // With the erase box cleared, the erase button does nothing at all: no box, no message line,
    // no Writer traffic.
    main.Click(kChkErase);
    main.Click(kErase);
    EXPECT_TRUE(op.messages.empty());
    EXPECT_TRUE(main.MessageLines().empty());
    EXPECT_EQ(writer.PiecesRun(), 0);
}

TEST_F(RunProcessesTest, ProcessBoxesKeepTheirBitsInTheSelection) {
    settings.gChkProcess = 0;
    // The fixture ticked verify, so this click clears it and its bit stays 0.
    main.Click(kChkVerify);  // cleared
    EXPECT_EQ(settings.gChkProcess, 0u);
    main.Click(kChkVerify);  // ticked
    EXPECT_EQ(settings.gChkProcess, 0x08u);
    main.Click(kChkErase);  // cleared
    // Ticking the box without a click leaves the selection alone; the next click clears erase, and
    // bit 0x01 was never set.
    main.Ctl(kChkErase).checked = true;
    main.Click(kChkErase);  // cleared again
    EXPECT_EQ(settings.gChkProcess, 0x08u);
}

TEST_F(RunProcessesTest, RollingAndProtectAskToConfirmTheConfiguration) {
    const struct {
        int box;
        const char* text;
    } cases[] = {
        {kChkRolling, "Please confirm Rolling Code setting"},
        {kChkProtect, "Please confirm protect setting, and CheckSum may be recalculated !"},
    };
    // What the main window shows when the configuration dialog opens over it.
    std::vector<std::string> namesSeen;
    // The script runs when the configuration dialog opens and records the file name the main
    // window shows at that moment.
    op.scripts[type_ids::kTemplate] = [&](WindowModel&) {
        namesSeen.push_back(main.Text(kFileName));
    };
    for (const auto& c : cases) {
        op.messages.clear();
        // The name is set again before each case, so both cases show whether the click blanks it.
        main.SetText(kFileName, "prog.h16");
        main.Click(c.box);
        ASSERT_FALSE(op.messages.empty());
        EXPECT_EQ(op.messages.front(), c.text);
    }
    // Both times the name field holds 21 spaces while the dialog is open.
    EXPECT_EQ(namesSeen, std::vector<std::string>(2, std::string(21, ' ')));
    EXPECT_EQ(settings.gRollingEnable, 1);
    EXPECT_EQ(settings.ProtectEnable, 1);
    // A second click on Protect clears ProtectEnable.
    main.Click(kChkProtect);
    EXPECT_EQ(settings.ProtectEnable, 0);

    settings.WriterReady = 0;
    op.messages.clear();
    // With the Writer not ready, the Rolling click is refused with a message line only: no box and
    // no dialog, and gRollingEnable keeps its 1.
    main.Click(kChkRolling);
    EXPECT_EQ(main.MessageLines().back(), "Please Reset Tav Writer !!");
    EXPECT_TRUE(op.messages.empty());
    EXPECT_EQ(settings.gRollingEnable, 1);
}

}  // namespace
}  // namespace tav
