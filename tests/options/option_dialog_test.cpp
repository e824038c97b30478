// The options dialog driven as the operator drives it: switches, delay, writer.cfg, the
// VT8302 user data group, OK's effects on the main window, Cancel, the firmware updater.
#include "options/option_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/control_ids.h"
#include "common/cformat.h"
#include "common/crc16.h"
#include "options/update_setting.h"
#include "support/main_window_fixture.h"
#include "support/recording_files.h"

namespace tav {
namespace {

using namespace option_ids;
using Lines = std::vector<std::string>;

// Compared verbatim, double space included, with the line the main window prints for the fixed
// VT8302 area.
constexpr char kAreaLine[] = "The area of user data is between  0x2000 and 0x3FFF.";

// Byte i is i * 7 mod 251, so UserFile and Crc see identical data; byte 40, for example, is 280
// mod 251 = 29.
std::string Bytes(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 % 251);
    return data;
}

// CRC-16/XMODEM of the raw bytes: the value expected in gUserDataFileChecksum and in the main
// window's checksum line.
std::uint16_t Crc(const std::string& data) {
    return Crc16Xmodem(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

// MainWindowFixture supplies settings, main, dir and the recorder op: op.files queues the answers
// to file requests and op.messages collects message boxes.
class OptionDialogTest : public ::testing::Test, public test::MainWindowFixture {
  protected:
    // A VT8302 at step 1 is the state in which these tests find the user-data group enabled; other
    // chips get it disabled or refused.
    void Vt8302() {
        settings.gDeviceType = 28;
        settings.ProductName = "VT8302";
        settings.StepState = 1;
    }
    // Writes size pattern bytes under dir and returns the path; the same name again overwrites the
    // file.
    std::string UserFile(std::size_t size, const char* name = "u.bin") {
        test::WriteFile(dir / name, Bytes(size));
        return (dir / name).string();
    }
    // Opens the dialog, ticks the user-data box and loads the file through Load Data.
    void TickAndLoad(COption& dlg, const std::string& file) {
        dlg.Open();
        // Click toggles, so a dialog that opens already ticked is left alone, since a click would
        // clear the group.
        if (!dlg.Checked(kUserData)) dlg.Click(kUserData);
        // The queued path answers the file request raised by Load Data, so it must be queued
        // before the click.
        op.files.push_back(file);
        dlg.Click(kLoadData);
    }
    const Lines& MainLines() const { return main.MessageLines(); }
};

TEST_F(OptionDialogTest, OpeningShowsTheSwitchesAndAnEmptyDelay) {
    // Cleared bits mark ticked switches: the OK cases show bit 0 for the buzzer and bit 2 for
    // reset floating, and 0xF8 clears the low three bits, giving three ticked boxes.
    settings.gOptionCfg = 0xF8;
    settings.PowerOnDelay = 9;
    COption dlg(main);
    dlg.Open();
    EXPECT_TRUE(dlg.Checked(kBuzzer));
    EXPECT_TRUE(dlg.Checked(kDebounce));
    EXPECT_TRUE(dlg.Checked(kResetFloating));
    EXPECT_EQ(dlg.Text(kDebounceTime), "20");
    EXPECT_FALSE(dlg.Ctl(kDebounceTime).enabled);
    // The stored delay of 9 is not shown: the edit opens empty.
    EXPECT_EQ(dlg.Text(kDelay), "");
    // Not a VT8302: no user data for this chip.
    EXPECT_FALSE(dlg.Ctl(kUserData).enabled);
    EXPECT_FALSE(dlg.Ctl(kLoadData).enabled);
    // The switch has a caption of its own, not only the group's.
    EXPECT_EQ(dlg.Ctl(kUserData).caption, "Add");
}

TEST_F(OptionDialogTest, OkStoresTheSwitchesAndTheDelay) {
    const std::string kCapped = option_texts::kDelayTooLarge;
    // Each row starts from 0xFF: the buzzer clears bit 0 (0xFE), reset floating bit 2 (0xFB), both
    // give 0xFA. The delay reads as a C integer literal with surrounding spaces allowed, so 0x1F
    // is 31 and 010 is 8; above 255 it is stored as 255, the edit is rewritten and kDelayTooLarge
    // is shown, as for 0x100 = 256 or a 20-digit number beyond any 64-bit integer.
    const struct {
        bool buzzer, reset;
        const char* delay;
        std::uint8_t cfg;
        int stored;
        const char* shown;  // the delay edit afterwards
        std::string message;
    } cases[] = {
        {false, false, "", 0xFF, 0, "", ""},  // no delay typed gives 0
        {true, false, "", 0xFE, 0, "", ""},
        {false, true, "7", 0xFB, 7, "7", ""},
        {true, true, " 255 ", 0xFA, 255, " 255 ", ""},
        {false, false, "0x1F", 0xFF, 31, "0x1F", ""},
        {false, false, "010", 0xFF, 8, "010", ""},  // a leading 0 is octal
        {false, false, "0x100", 0xFF, 255, "255", kCapped},
        {false, false, "99999999999999999999", 0xFF, 255, "255", kCapped},
    };
    for (const auto& c : cases) {
        op.messages.clear();
        settings.gOptionCfg = 0xFF;
        COption dlg(main);
        dlg.Open();
        if (c.buzzer) dlg.Click(kBuzzer);
        if (c.reset) dlg.Click(kResetFloating);
        dlg.Type(kDelay, c.delay);
        dlg.Click(kIdOk);
        EXPECT_TRUE(dlg.Ended()) << c.delay;
        EXPECT_EQ(dlg.Result(), kIdOk) << c.delay;
        EXPECT_EQ(settings.gOptionCfg, c.cfg) << c.delay;
        EXPECT_EQ(settings.PowerOnDelay, c.stored) << c.delay;
        // An accepted value keeps the text as typed; only a capped one rewrites the edit.
        EXPECT_EQ(dlg.Text(kDelay), c.shown) << c.delay;
        EXPECT_EQ(op.messages, c.message.empty() ? Lines{} : Lines{c.message}) << c.delay;
    }
}

// A delay that is not a number used to become 0 without a word; it is refused and nothing of
// the dialog is stored until the operator corrects it.
TEST_F(OptionDialogTest, ADelayThatIsNotANumberIsRefused) {
    settings.PowerOnDelay = 7;
    // Each text breaks one rule: letters, a trailing unit, a sign, the digit 8 after an octal
    // leading 0, a hex prefix without digits, a space between digits. The buzzer click gives OK a
    // change to store, so gOptionCfg still at 0xFF shows nothing was written.
    for (const char* text : {"abc", "12s", "-1", "08", "0x", "1 2"}) {
        op.messages.clear();
        COption dlg(main);
        dlg.Open();
        dlg.Click(kBuzzer);
        dlg.Type(kDelay, text);
        dlg.Click(kIdOk);
        // The dialog stays open, with one kDelayNotNumber box, for the operator to correct the
        // text.
        EXPECT_FALSE(dlg.Ended()) << text;
        EXPECT_EQ(op.messages, Lines{option_texts::kDelayNotNumber}) << text;
        EXPECT_EQ(settings.PowerOnDelay, 7) << text;
        EXPECT_EQ(settings.gOptionCfg, 0xFF) << text;
        EXPECT_FALSE(std::filesystem::exists(dir / "writer.cfg")) << text;
    }
}

// WithUpdateCheckLine sets each line that is exactly CheckForUpdates = 0 or 1 to the wanted state
// and ends every line with CRLF; no file gives the bare line, an empty file the line with CRLF. In
// the third row the LF after 60Q and the unterminated last line both become CRLF, and both update
// lines read 0.
TEST(UpdateSetting, OnlyTheUpdateLinesChange) {
    const struct {
        std::optional<std::string> before;
        bool on;
        std::string after;
    } cases[] = {
        {std::nullopt, false, "CheckForUpdates = 0"},  // a new file: the line, no line end
        {std::nullopt, true, "CheckForUpdates = 1"},
        {"KR3142\r\nCheckForUpdates = 1\r\n60Q\nCheckForUpdates = 0", false,
         "KR3142\r\nCheckForUpdates = 0\r\n60Q\r\nCheckForUpdates = 0\r\n"},
        {"KR3142\r\n41Q", true, "KR3142\r\n41Q\r\n"},  // no update line: none is added
        {"CheckForUpdates = 1 \r\n", false, "CheckForUpdates = 1 \r\n"},  // not the line
        {"", true, "CheckForUpdates = 1\r\n"},
    };
    for (const auto& c : cases) {
        // The view refers into the row's own string, which outlives the call.
        const std::optional<std::string_view> before =
            c.before ? std::optional<std::string_view>(*c.before) : std::nullopt;
        EXPECT_EQ(WithUpdateCheckLine(before, c.on), c.after) << c.before.value_or("(none)");
    }
}

TEST_F(OptionDialogTest, OkRewritesTheUpdateLineOfWriterCfg) {
    test::WriteFile(dir / "writer.cfg", "KR3142\r\nKR3143\r\nCheckForUpdates = 0\r\n60Q\r\n");
    COption dlg(main);
    dlg.Open();
    dlg.SetChecked(kCheckUpdates, true);  // the box is hidden: only a script can tick it
    dlg.Click(kIdOk);
    // OK copies the box into CheckForUpdates and rewrites only that line, keeping the others in
    // order.
    EXPECT_EQ(settings.CheckForUpdates, 1);
    EXPECT_EQ(test::ReadFile(dir / "writer.cfg"),
              "KR3142\r\nKR3143\r\nCheckForUpdates = 1\r\n60Q\r\n");
    // Written beside the file and renamed over it: nothing else is left in the folder.
    std::vector<std::string> names;
    // A temporary file left beside writer.cfg would show up in this listing.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"writer.cfg"});

    // A writer.cfg that cannot be read is not replaced by the update line alone.
    std::filesystem::remove(dir / "writer.cfg");
    // A directory under the name makes the read fail; SaveUpdateCheckSetting reports false and the
    // directory stays.
    std::filesystem::create_directory(dir / "writer.cfg");
    EXPECT_FALSE(SaveUpdateCheckSetting(dir.Path(), true));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "writer.cfg"));
}

// Guards against writer.cfg read through a stream: a failed read replaced the file with what
// little was read.
TEST_F(OptionDialogTest, AWriterCfgWhoseReadFailsIsLeftAlone) {
    const std::string before = "KR3142\r\nCheckForUpdates = 0\r\n";
    test::WriteFile(dir / "writer.cfg", before);
    {
        // The braces end the RecordingFiles, and with it the injected read failure, before
        // writer.cfg is read back for the comparison.
        test::RecordingFiles files;
        files.Fail("read writer.cfg", std::make_error_code(std::errc::io_error));
        EXPECT_FALSE(SaveUpdateCheckSetting(dir.Path(), true));
    }
    EXPECT_EQ(test::ReadFile(dir / "writer.cfg"), before);
}

// Records each address asked for and always answers with the same release text; the second
// argument is not used.
class FakeRevisions : public RevisionSource {
  public:
    std::optional<std::string> Read(const std::string& address, std::size_t) override {
        addresses.push_back(address);
        return std::string("Release: Tav Writer 244 V3.41");
    }
    std::vector<std::string> addresses;
};

TEST_F(OptionDialogTest, TickingTheUpdateBoxLooksForANewerReleaseAtOnce) {
    FakeRevisions revisions;
    // A window of its own, because the revision source reaches the dialog through the window's
    // Ports.
    CMainDlg window(settings, CMainDlg::Ports{op, clock, nullBridge, &revisions});
    // writer.cfg does not ask for the check yet: the operator's tick does.
    test::WriteFile(dir / "writer.cfg", "CheckForUpdates = 0\r\n");
    COption dlg(window);
    dlg.Open();
    dlg.SetChecked(kCheckUpdates, true);
    // Command delivers the box's notification after SetChecked has changed its state; only a tick
    // to on queries the source.
    dlg.Command(kCheckUpdates);
    EXPECT_EQ(revisions.addresses.size(), 1u);
    ASSERT_EQ(op.messages.size(), 1u);
    // The one box names the release V3.41 from the fake's text.
    EXPECT_NE(op.messages[0].find("V3.41 ."), std::string::npos);
    dlg.SetChecked(kCheckUpdates, false);
    dlg.Command(kCheckUpdates);
    EXPECT_EQ(revisions.addresses.size(), 1u);
}

TEST_F(OptionDialogTest, UserDataBoxShowsTheFixedAreaOfTheVt8302) {
    Vt8302();
    settings.gUserDataName = "/data/old.bin";
    // An old file name and step 2 show that ticking keeps the name but lowers the step.
    settings.StepState = 2;
    COption dlg(main);
    dlg.Open();
    EXPECT_TRUE(dlg.Ctl(kUserData).enabled);
    dlg.Click(kUserData);
    // 0x2000 to 0x3FFF is 8192 bytes, shown as 16 pages of 512; the settings' texts and start
    // address follow the edits.
    EXPECT_EQ(dlg.Text(kPages), "16");
    EXPECT_EQ(dlg.Text(kStart), "2000");
    EXPECT_EQ(dlg.Text(kEnd), "3FFF");
    EXPECT_EQ(dlg.Text(kFile), "/data/old.bin");
    EXPECT_EQ(settings.UserDataPagesText, "16");
    EXPECT_EQ(settings.UserDataStartText, "2000");
    EXPECT_EQ(settings.UserDataEndText, "3FFF");
    EXPECT_EQ(settings.gUserDataAddressStart, 0x2000u);
    // The area is fixed, so only the file and user-data-only controls open up; the area edits and
    // their labels stay disabled.
    for (int id : {kOnlyUserData, kFile, kLoadData}) EXPECT_TRUE(dlg.Ctl(id).enabled) << id;
    for (int id : {kPages, kStart, kEnd, kPagesLabel, kStartLabel, kTildeLabel, kEndLabel})
        EXPECT_FALSE(dlg.Ctl(id).enabled) << id;
    // The change must be loaded again.
    EXPECT_EQ(MainLines(), (Lines{kAreaLine, "Step 2 --- please press [Load] "}));
    EXPECT_EQ(settings.StepState, 1);

    // Unticking restores the default area, 0xF600 to 0xFDFF = 2048 bytes = 4 pages, and clears the
    // file and user-data-only without printing.
    dlg.Click(kUserData);
    EXPECT_EQ(dlg.Text(kPages), "4");
    EXPECT_EQ(dlg.Text(kStart), "F600");
    EXPECT_EQ(dlg.Text(kEnd), "FDFF");
    EXPECT_EQ(dlg.Text(kFile), "");
    EXPECT_FALSE(dlg.Checked(kOnlyUserData));
    EXPECT_FALSE(dlg.Ctl(kLoadData).enabled);
    EXPECT_EQ(MainLines().size(), 2u);
}

TEST_F(OptionDialogTest, UserDataOnAnotherChipIsRefusedWhenTheDialogOpens) {
    // Device 27 is not the VT8302, so a flag already set is refused as soon as the dialog opens,
    // and OK stores it as 0.
    settings.gDeviceType = 27;
    settings.ProductName = "VT8372";
    settings.gHaveUserData = 1;  // from a project file, say
    COption dlg(main);
    dlg.Open();
    EXPECT_EQ(op.messages, Lines{option_texts::kNotSupported});
    EXPECT_FALSE(dlg.Checked(kUserData));
    dlg.Click(kIdOk);
    EXPECT_EQ(settings.gHaveUserData, 0);
}

TEST_F(OptionDialogTest, LoadDataChecksTheFile) {
    Vt8302();
    // 8192 bytes fill the 16 pages exactly, so the load raises no box.
    const std::string file = UserFile(8192);
    COption dlg(main);
    TickAndLoad(dlg, file);
    ASSERT_EQ(op.fileRequests.size(), 1u);
    EXPECT_EQ(op.fileRequests[0].filter, "BIN Files (*.bin)|*.bin|All Files (*.*)|*.*||");
    EXPECT_EQ(op.fileRequests[0].defaultExtension, "BIN");
    EXPECT_EQ(op.fileRequests[0].initialName, "*.bin");
    EXPECT_TRUE(op.fileRequests[0].mustExist);
    EXPECT_EQ(dlg.Text(kFile), file);
    EXPECT_TRUE(op.messages.empty());
    const std::uint16_t crc = Crc(Bytes(8192));
    // Load Data measures and checksums the file at once, before OK, and prints six hex digits,
    // 0x83 as 0x000083.
    EXPECT_EQ(settings.gUserDataFileSize, 8192u);
    EXPECT_EQ(settings.gUserDataFileChecksum, crc);
    EXPECT_EQ(MainLines().back(), Format("The checksum of user data is 0x%.6X.", crc));
}

TEST_F(OptionDialogTest, OkWithUserDataChecksItWithItsInformation) {
    Vt8302();
    const std::string good = UserFile(8192);
    const std::string small = UserFile(4096, "small.bin");
    const std::string wrongSize = option_texts::kWrongSize;
    // Rows: accepted; 4096 bytes, short of 8192; a missing path, refused for both path and size;
    // and a start of 2001 instead of the fixed 2000, refused for start and area size.
    const struct {
        std::string file;
        const char* start;  // the start edit as the dialog holds it
        Lines messages;
    } cases[] = {
        {good, "2000", {}},
        {small, "2000", {wrongSize}},  // 16 pages need 8192 bytes
        {(dir / "missing.bin").string(), "2000", {option_texts::kCheckPath, wrongSize}},
        {good, "2001", {option_texts::kWrongStart, option_texts::kWrongAreaSize}},
    };
    for (const auto& c : cases) {
        COption dlg(main);
        TickAndLoad(dlg, c.file);
        // SetText reaches the start edit although the dialog keeps it disabled for this chip.
        dlg.SetText(kStart, c.start);
        op.messages.clear();
        // Counting first lets the accepted row compare only the lines OK printed.
        const std::size_t before = MainLines().size();
        dlg.Click(kIdOk);
        EXPECT_EQ(op.messages, c.messages) << c.file << " " << c.start;
        EXPECT_EQ(dlg.Ended(), c.messages.empty()) << c.file;
        // The first row's OK stored the flag; a refused OK leaves it set.
        EXPECT_EQ(settings.gHaveUserData, 1) << c.file;
        if (c.file == good && c.messages.empty()) {
            const Lines added(MainLines().begin() + static_cast<std::ptrdiff_t>(before),
                              MainLines().end());
            EXPECT_EQ(added,
                      (Lines{"The information of user data :", kAreaLine,
                             Format("The checksum of user data is 0x%.6X.", Crc(Bytes(8192)))}));
        }
        // A refused dialog is still open; closing it by its frame ends it before the next row.
        if (!dlg.Ended()) dlg.CloseByFrame();
    }
}

// Guards against the user-data file read through a stream after a look at its name: a failed
// read went unnoticed, and a FIFO put there after the look hung the dialog.
TEST_F(OptionDialogTest, AUserDataFileThatCannotBeReadIsRefused) {
    Vt8302();
    const std::filesystem::path file = dir / "u.bin";
    const struct {
        const char* what;
        std::function<void(test::RecordingFiles&)> arrange;
    } cases[] = {
        {"read error",
         [](test::RecordingFiles& files) {
             files.Fail("read u.bin", std::make_error_code(std::errc::io_error));
         }},
        {"swapped for a FIFO",
         [&](test::RecordingFiles& files) {
             // Before each open: the first time the user file is opened while still a regular
             // file, it is swapped for a FIFO under the same name, so any earlier look at the name
             // saw a file; afterwards the condition fails and nothing more changes.
             files.BeforeOpen([&](const std::filesystem::path& opened) {
                 if (opened != file || !std::filesystem::is_regular_file(file)) return;
                 std::filesystem::remove(file);
                 test::Plant(file, test::NotAFile::Fifo);
             });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The FIFO row leaves a FIFO behind, so each row writes the file afresh.
        std::filesystem::remove(file);
        UserFile(8192);
        test::RecordingFiles files;
        c.arrange(files);
        COption dlg(main);
        op.messages.clear();
        TickAndLoad(dlg, file.string());
        // An unreadable file gives the same two boxes as a missing one, and no size is stored.
        EXPECT_EQ(op.messages, (Lines{option_texts::kCheckPath, option_texts::kWrongSize}));
        EXPECT_EQ(settings.gUserDataFileSize, 0u);
    }
}

TEST_F(OptionDialogTest, OkAsksForTheProgramAgain) {
    // Steps 2 and 3, loaded and downloaded; the main window is set up as after a load, with file
    // name and checksum shown, Load hidden, erase unticked and blank disabled.
    for (int step : {2, 3}) {
        Vt8302();
        settings.StepState = static_cast<std::uint8_t>(step);
        main.SetText(main_ids::kFileName, "/work/p.h16");
        main.SetText(main_ids::kTavChecksum, "0x 001234");
        main.Show(main_ids::kLoad, false);
        main.SetChecked(main_ids::kChkErase, false);
        main.Enable(main_ids::kChkBlank, false);
        const std::size_t before = MainLines().size();
        COption dlg(main);
        dlg.Open();
        dlg.Click(kIdOk);
        // A downloaded program carries the old switches too: it is loaded and downloaded again.
        EXPECT_EQ(settings.StepState, 1) << step;
        // OK adds exactly one line and undoes the load on the main window: 21-space name and
        // checksum, Load shown, erase and blank ticked and enabled.
        EXPECT_EQ(MainLines().size(), before + 1) << step;
        EXPECT_EQ(MainLines().back(), "Step 2 --- Please press [Load] ") << step;
        EXPECT_EQ(main.Text(main_ids::kFileName), std::string(21, ' '));
        EXPECT_EQ(main.Text(main_ids::kTavChecksum), std::string(21, ' '));
        EXPECT_TRUE(main.Ctl(main_ids::kLoad).visible);
        for (int id : {main_ids::kChkErase, main_ids::kChkBlank}) {
            EXPECT_TRUE(main.Checked(id)) << id;
            EXPECT_TRUE(main.Ctl(id).enabled) << id;
        }
    }
}

// Cancel stores nothing: a file refused by the check does not stay in use behind the
// operator's back, nor does a changed "Only Program User Data".
TEST_F(OptionDialogTest, CancelKeepsTheUserDataTheDialogFound) {
    Vt8302();
    const std::string good = UserFile(8192);
    {
        // The first dialog accepts the good file, so settings hold its name, 8192 bytes and its
        // checksum.
        COption dlg(main);
        TickAndLoad(dlg, good);
        dlg.Click(kIdOk);
        ASSERT_TRUE(dlg.Ended());
    }
    const std::uint32_t checksum = settings.gUserDataFileChecksum;
    const std::string small = UserFile(4096, "small.bin");
    COption dlg(main);
    dlg.Open();
    // The second dialog changes user-data-only and loads a 4096-byte file that OK refuses for
    // size.
    dlg.Click(kOnlyUserData);
    op.files.push_back(small);
    dlg.Click(kLoadData);
    dlg.Click(kIdOk);
    ASSERT_FALSE(dlg.Ended());
    dlg.CloseByFrame();
    // Closing by the frame answers kIdCancel, and each user-data setting reads as the first dialog
    // left it.
    EXPECT_EQ(dlg.Result(), kIdCancel);
    EXPECT_EQ(settings.gHaveUserData, 1);
    EXPECT_EQ(settings.OnlyProgramUserData, 0);
    EXPECT_EQ(settings.gUserDataName, good);
    EXPECT_EQ(settings.gUserDataFileSize, 8192u);
    EXPECT_EQ(settings.gUserDataFileChecksum, checksum);
}

// Clearing the user data leaves no user-data-only mode behind, which would zero the program
// checksum in the configuration block and the AUTO command.
TEST_F(OptionDialogTest, ClearingTheUserDataEndsTheUserDataOnlyMode) {
    Vt8302();
    settings.gHaveUserData = 1;
    settings.OnlyProgramUserData = 1;
    // A nonzero checksum shows that clearing zeroes it too, not only the two flags.
    settings.gUserDataFileChecksum = 0x1234;
    COption dlg(main);
    dlg.Open();
    EXPECT_TRUE(dlg.Checked(kOnlyUserData));
    dlg.Click(kUserData);
    dlg.Click(kIdOk);
    EXPECT_TRUE(dlg.Ended());
    // AutoExpectedChecksum takes only the user-data checksum when user-data-only is set even
    // without user data (0x0030 in its fourth row).
    EXPECT_EQ(settings.gHaveUserData, 0);
    EXPECT_EQ(settings.OnlyProgramUserData, 0);
    EXPECT_EQ(settings.gUserDataFileChecksum, 0u);
}

TEST_F(OptionDialogTest, UpdateFirmwareStartsTheUpdaterNamedInTheSettings) {
    // With no setting the updater is res/Kavrel.exe under dir; a relative setting is also taken
    // from dir.
    const std::filesystem::path fallback = dir / "res" / "Kavrel.exe";
    const std::filesystem::path own = dir / "tools" / "updater.sh";
    const std::string ownSetting = own.string();
    // Rows: nothing present, so nothing launches and the not-found box names the path; the
    // fallback started; the fallback failing to start; a relative setting with backslash
    // separators; an absolute one.
    const struct {
        const char* setting;  // tavwriter.ini [Service] UpdaterProgram; null: none
        bool present, starts;
        std::filesystem::path program;
        std::string message;
    } cases[] = {
        {nullptr, false, true, fallback,
         "The firmware updater was not found:\n" + fallback.string()},
        {nullptr, true, true, fallback, ""},
        {nullptr, true, false, fallback,
         "The firmware updater could not be started:\n" + fallback.string()},
        {"tools\\updater.sh", true, true, own, ""},  // written on Windows
        {ownSetting.c_str(), true, true, own, ""},
    };
    for (const auto& c : cases) {
        // No updater and no tavwriter.ini survive from a previous row.
        std::filesystem::remove_all(dir / "res");
        std::filesystem::remove_all(dir / "tools");
        std::filesystem::remove(dir / "tavwriter.ini");
        if (c.setting)
            test::WriteFile(dir / "tavwriter.ini",
                            std::string("[Service]\r\nUpdaterProgram=") + c.setting + "\r\n");
        if (c.present) {
            std::filesystem::create_directories(c.program.parent_path());
            test::WriteFile(c.program, "#!/bin/sh\n");
        }
        op.messages.clear();
        op.launched.clear();
        op.launchSucceeds = c.starts;
        COption dlg(main);
        dlg.Open();
        dlg.Click(kUpdateFirmware);
        EXPECT_EQ(op.launched, c.present ? Lines{c.program.string()} : Lines{}) << c.program;
        EXPECT_EQ(op.messages, c.message.empty() ? Lines{} : Lines{c.message}) << c.program;
        // The dialog stays open whether or not anything started.
        EXPECT_FALSE(dlg.Ended());
    }
}

}  // namespace
}  // namespace tav
