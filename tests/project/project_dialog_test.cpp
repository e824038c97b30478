// The project dialog as the operator drives it from the Project button: the access codes and
// service passwords, Tav Save, Tav Load, OK and Cancel, and what the main window shows after.
#include "project/project_dialog.h"

#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "app/service_settings.h"
#include "image/h16_fixture.h"
#include "project/project_text.h"
#include "support/main_window_fixture.h"

namespace tav {
namespace {

using namespace project_ids;
namespace m = main_ids;
using test::H16;
using test::Rec;

// The eleven main-window controls that the service passwords show and hide. Shown() reports them
// in this order, so every expected list below must keep it.
constexpr int kEngineering[] = {m::kConfiguration, m::kTxBoard, m::kRxBoard, m::kTestMode,
                                m::kTxInfo,        m::kRxInfo,  m::kReadOtp, m::kTrial,
                                m::kRunCont,       m::kSwReset, m::kConvert};

// Each test gets its own fixture: a fresh directory, settings and main window, so no visibility or
// settings change carries over between tests.
class ProjectDialogTest : public ::testing::Test, public test::MainWindowFixture {
  protected:
    // Loads recreate the program and user data inside User, so the folder must exist. WriterReady
    // is set because the Project button refuses to open the dialog without it (see
    // ProjectButtonNeedsTheWriter).
    void SetUp() override {
        std::filesystem::create_directories(dir / "User");
        settings.WriterReady = 1;
    }

    // Opens the dialog from the Project button and runs `script` in it.
    void Project(std::function<void(WindowModel&)> script) {
        // The script is keyed by the dialog template and runs inside the click. The tests read the
        // values a script captured only after Project returns.
        op.scripts[kTemplate] = std::move(script);
        main.Click(m::kProject);
    }
    // Collects the visible engineering controls in kEngineering order, not in the order they were
    // shown, so a case can compare whole vectors.
    std::vector<int> Shown() const {
        std::vector<int> ids;
        for (int id : kEngineering)
            if (main.Ctl(id).visible) ids.push_back(id);
        return ids;
    }
    // A KR3579 project whose process selection is `processes`.
    std::string WriteProject(std::uint32_t processes, const char* rolling = "   0") {
        // A KR3579 project holding one two-byte record at 0xC000 and the end record. The stored
        // program name is p.h16, and the file is written as q.Tav in the test directory.
        test::ProjectText p =
            test::Kr3579Project("L0=" + Rec(0xC000, {1, 2}) + "\r\nL1=:00000001FF\r\n");
        p.fileName = "p.h16";
        // The padded default "   0" matches the width a saved file gives these values, as
        // "gRollingEnable=   1" does in the save test.
        p.Set("gChkProcess", std::to_string(processes).c_str()).Set("gRollingEnable", rolling);
        const std::string text = p.Text();
        test::WriteFile(dir / "q.Tav", text);
        return (dir / "q.Tav").string();
    }
};

// The access codes are read from the project path field when Tav Load is pressed. They toggle the
// password edit, and neither code opens a file request.
TEST_F(ProjectDialogTest, AccessCodesShowAndHideThePasswordEditWithoutAFileDialog) {
    // shown starts false, so the first expectation fails if the script never ran.
    bool shown = false, hidden = true;
    Project([&](WindowModel& d) {
        // At opening the password edit is hidden and masks its input.
        EXPECT_FALSE(d.Ctl(kPassword).visible);
        EXPECT_TRUE(d.Ctl(kPassword).password);
        d.Type(kProjectPath, "4943");
        d.Click(kTavLoad);
        shown = d.Ctl(kPassword).visible;
        // A second code hides the edit again, without closing the dialog.
        d.Type(kProjectPath, "9073");
        d.Click(kTavLoad);
        hidden = !d.Ctl(kPassword).visible;
        d.Click(kOk);
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(hidden);
    // Neither code asked for a file, so both were taken as codes and not as names.
    EXPECT_TRUE(op.fileRequests.empty());
    // Anything else is a file name: Tav Load asks for the project file.
    Project([](WindowModel& d) {
        // A code with one extra digit no longer matches exactly, so it is taken as a file name.
        d.Type(kProjectPath, "49430");
        d.Click(kTavLoad);
        d.Click(kOk);
    });
    // Exactly one request was made: an open dialog for an existing .Tav file, with this filter,
    // default extension and initial name.
    ASSERT_EQ(op.fileRequests.size(), 1u);
    EXPECT_TRUE(op.fileRequests[0].open);
    EXPECT_TRUE(op.fileRequests[0].mustExist);
    EXPECT_EQ(op.fileRequests[0].filter, "Tav Files (*.Tav)|*.Tav|All Files (*.*)|*.*||");
    EXPECT_EQ(op.fileRequests[0].defaultExtension, "Tav");
    EXPECT_EQ(op.fileRequests[0].initialName, "*.Tav");
}

// Each password is entered through the edit that code 4943 shows. The table gives the controls
// visible before OK and the controls visible after it.
TEST_F(ProjectDialogTest, ServicePasswordsShowAndHideTheEngineeringControls) {
    using V = std::vector<int>;
    // all: the eleven controls. tools: the nine without kConfiguration and kConvert.
    const V all(std::begin(kEngineering), std::end(kEngineering));
    const V tools{m::kTxBoard, m::kRxBoard, m::kTestMode, m::kTxInfo, m::kRxInfo,
                  m::kReadOtp, m::kTrial,   m::kRunCont,  m::kSwReset};
    // "Tav530492" hides the seven board and info tools. "Tav@6043" adds kConfiguration to whatever
    // is already shown. Wrong or empty passwords leave the visibility as it was.
    const struct {
        const char* password;
        V before;  // visible before OK
        V after;
    } cases[] = {
        {"Tav530417", {}, all},
        {"Tav530492", all, {m::kTrial, m::kRunCont, m::kSwReset, m::kConvert}},
        {"Tav@275", {}, tools},
        {"Tav@6043", {}, {m::kConfiguration}},
        {"Tav@6043",
         tools,
         {m::kConfiguration, m::kTxBoard, m::kRxBoard, m::kTestMode, m::kTxInfo, m::kRxInfo,
          m::kReadOtp, m::kTrial, m::kRunCont, m::kSwReset}},
        // Compared exactly: case and length count; a wrong password does nothing.
        {"tav530417", {}, {}},
        {"Tav530417 ", {}, {}},
        {"", all, all},
    };
    // Every case starts from its own `before` state: everything is hidden first, then only the
    // listed controls are shown.
    for (const auto& c : cases) {
        for (int id : kEngineering) main.Show(id, false);
        for (int id : c.before) main.Show(id, true);
        Project([&](WindowModel& d) {
            d.Type(kProjectPath, "4943");
            d.Click(kTavLoad);
            d.Type(kPassword, c.password);
            d.Click(kOk);
        });
        // The password is streamed into the failure text so a failing case can be told apart.
        EXPECT_EQ(Shown(), c.after) << c.password;
    }
    // No case, not even a wrong password, raises a message or writes a message line.
    EXPECT_TRUE(op.messages.empty());
    EXPECT_TRUE(main.MessageLines().empty());
}

// tavwriter.ini in the test directory replaces both the access code and the show-all password, and
// the built-in ones stop working.
TEST_F(ProjectDialogTest, CodesAreServiceSettings) {
    // The [Service] keys use CRLF line ends, like the project files.
    test::WriteFile(dir / "tavwriter.ini",
                    "[Service]\r\nPasswordEditShowCode=1111\r\nServicePasswordShowAll=s3cret\r\n");
    // The built-in password "Tav530417" is typed after the replaced access code "1111". Nothing is
    // shown, so it no longer matches.
    Project([](WindowModel& d) {
        d.Type(kProjectPath, "1111");
        d.Click(kTavLoad);
        d.Type(kPassword, "Tav530417");
        d.Click(kOk);
    });
    EXPECT_TRUE(Shown().empty());
    // The password from the ini file shows all eleven controls.
    Project([](WindowModel& d) {
        d.Type(kProjectPath, "1111");
        d.Click(kTavLoad);
        d.Type(kPassword, "s3cret");
        d.Click(kOk);
    });
    EXPECT_EQ(Shown().size(), std::size(kEngineering));
    // "1111" opened the edit without a file request, so it was taken as the code.
    EXPECT_TRUE(op.fileRequests.empty());
}

// Guards against an unreadable settings file letting the built-in codes in, and an empty
// code matching an empty edit.
TEST_F(ProjectDialogTest, UnreadableSettingsAndEmptyCodesUnlockNothing) {
    // The expected text for an unreadable settings file, formatted with the full path of
    // tavwriter.ini.
    const std::string unreadable =
        Format(kServiceSettingsUnreadable, (dir / kServiceSettingsFile).string().c_str());
    // editShown: the edit appeared after Tav Load. toolsShown: all eleven controls are visible
    // after OK, where false means none are. told: exactly the unreadable message was raised.
    const struct {
        const char* name;
        std::function<void()> make;  // makes tavwriter.ini
        const char* code;            // typed as the file name, then Tav Load
        const char* password;        // typed into the password edit when it shows, then OK
        bool editShown;
        bool toolsShown;
        bool told;
    } cases[] = {
        {"readable", [&] { test::WriteFile(dir / "tavwriter.ini", "[Service]\r\n"); }, "4943",
         "Tav530417", true, true, false},
        {"a folder", [&] { std::filesystem::create_directory(dir / "tavwriter.ini"); }, "4943",
         "Tav530417", false, false, true},
        {"a dangling link",
         [&] { std::filesystem::create_symlink(dir / "gone.ini", dir / "tavwriter.ini"); }, "4943",
         "Tav530417", false, false, true},
        {"empty password",
         [&] {
             // An empty ServicePasswordShowAll still lets 4943 show the edit. The empty edit then
             // must not match it.
             test::WriteFile(dir / "tavwriter.ini", "[Service]\r\nServicePasswordShowAll=\r\n");
         },
         "4943", "", true, false, false},
        {"empty access code",
         [&] { test::WriteFile(dir / "tavwriter.ini", "[Service]\r\nPasswordEditShowCode=\r\n"); },
         "", "", false, false, false},
    };
    // remove_all is needed because the folder case leaves a directory at the ini path. For the
    // dangling link, it removes the link itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "tavwriter.ini");
        c.make();
        // Every case starts with all controls hidden, so toolsShown can be checked as all-or-none.
        for (int id : kEngineering) main.Show(id, false);
        op.messages.clear();
        bool editShown = false;
        Project([&](WindowModel& d) {
            d.Type(kProjectPath, c.code);
            d.Click(kTavLoad);
            // Visibility is read right after Tav Load, before OK could change anything. The
            // password is typed only when the edit is there.
            editShown = d.Ctl(kPassword).visible;
            if (editShown) d.Type(kPassword, c.password);
            d.Click(kOk);
        });
        EXPECT_EQ(editShown, c.editShown);
        // With a folder or a dangling link, even the built-in 4943 opens nothing, and no password
        // unlocks the tools.
        EXPECT_EQ(Shown().size(), c.toolsShown ? std::size(kEngineering) : 0u);
        EXPECT_EQ(op.messages,
                  c.told ? std::vector<std::string>{unreadable} : std::vector<std::string>{});
    }
}

// The dialog copies the program path, device text and checksum from the main window when it opens.
// Tav Save then writes and closes the dialog with kIdOk.
TEST_F(ProjectDialogTest, OpeningCopiesTheMainWindowAndTavSaveClosesAtOnce) {
    // The program file is named before it is written. Only the later save needs it to exist.
    main.SetProgramFile((dir / "p.h16").string());
    main.SetText(m::kChecksumDetail, "KR3579LQ032");
    main.SetText(m::kTavChecksum, "0x 00BEBC");
    test::WriteFile(dir / "p.h16", H16({Rec(0xC000, {1})}));
    settings.gDeviceType = 7;
    settings.ProductName = "KR3579";
    // This is the path the save below ends up writing, so p.Tav exists afterwards and appears in
    // the "saved" line.
    op.files.push_back((dir / "p.Tav").string());
    bool closed = false;
    Project([&](WindowModel& d) {
        EXPECT_EQ(d.Text(kProgramPath), (dir / "p.h16").string());
        EXPECT_EQ(d.Text(kDevice), "KR3579LQ032");
        EXPECT_EQ(d.Text(kChecksum), "0x 00BEBC");
        EXPECT_TRUE(d.Ctl(kTavSave).visible);
        // The save closes the dialog without reading the password.
        d.Type(kProjectPath, "4943");
        d.Click(kTavLoad);
        d.Type(kPassword, "Tav530417");
        // A valid show-all password is typed but Tav Save is pressed instead of OK. Shown() stays
        // empty afterwards, so the password was never applied.
        d.Click(kTavSave);
        closed = d.Ended() && d.Result() == kIdOk;
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(Shown().empty());
    // The save asked once, with a save dialog (not open) that prompts before overwriting.
    ASSERT_EQ(op.fileRequests.size(), 1u);
    EXPECT_FALSE(op.fileRequests[0].open);
    EXPECT_TRUE(op.fileRequests[0].overwritePrompt);
    EXPECT_TRUE(std::filesystem::exists(dir / "p.Tav"));
    EXPECT_EQ(main.MessageLines().back(), (dir / "p.Tav").string() + " saved");

    // Only Program User Data: no Tav Save.
    settings.gHaveUserData = 1;
    settings.OnlyProgramUserData = 1;
    bool saveShown = true;
    Project([&](WindowModel& d) {
        saveShown = d.Ctl(kTavSave).visible;
        d.Click(kOk);
    });
    EXPECT_FALSE(saveShown);
}

// Tav Load fills the dialog but leaves it open. Only OK passes the project to the main window: the
// process boxes, file field, device, checksum and message lines.
TEST_F(ProjectDialogTest, OkHandsTheLoadedProjectToTheMainWindow) {
    // 0x3F has the six low bits set, and all six process boxes checked below end up ticked.
    const std::string path = WriteProject(0x3F);
    // Blank is unticked first, so its ticked state afterwards can only come from the load.
    main.SetChecked(m::kChkBlank, false);
    bool openAfterLoad = false;
    std::string checksumShown;
    Project([&](WindowModel& d) {
        // Tav Load below opens this path.
        op.files.push_back(path);
        d.Click(kTavLoad);
        // The dialog must still be open after the load, because the project only reaches the main
        // window on OK.
        openAfterLoad = !d.Ended();
        checksumShown = d.Text(kChecksum);
        EXPECT_EQ(d.Text(kProjectPath), path);
        d.Click(kOk);
    });
    EXPECT_TRUE(openAfterLoad);
    // The checksum comes from the stored TavCheckSum and is shown with a trailing space, as the
    // load formats it.
    EXPECT_EQ(checksumShown, "0x00BEBC ");
    for (int id : {m::kChkErase, m::kChkBlank, m::kChkProgram, m::kChkVerify, m::kChkRolling,
                   m::kChkProtect})
        EXPECT_TRUE(main.Checked(id)) << id;
    // Guards a fault: the file field showed the program the load made in User; it names the
    // operator's project, and a project saved now names the program as it always has.
    EXPECT_EQ(main.Text(m::kFileName), path);
    // The file field names the .Tav, while the program recorded for a later save is the copy
    // recreated in User.
    EXPECT_EQ(main.ProjectProgramPath(), (dir / "User" / "p.h16").string());
    EXPECT_EQ(main.Text(m::kChecksumDetail), "KR3579LQ032 ");
    EXPECT_EQ(main.Text(m::kTavChecksum), "0x00BEBC ");
    // Three lines in this order: the code size, the three checksums, then the Step 3 prompt. The
    // prompt keeps its trailing space.
    EXPECT_EQ(main.MessageLines(),
              (std::vector<std::string>{
                  "Code Size is 16 KB",
                  "H16 checksum=0x00ABCD,   Info checksum=0x0000F9,   Tav checksum=0x00ACC6",
                  "Step 3 --- Please check Process selection and set (v), and press [Download to "
                  "Buffer] "}));
    // The load leaves StepState at 2 and TypeDialogMark at 0xEE.
    EXPECT_EQ(settings.StepState, 2);
    EXPECT_EQ(settings.TypeDialogMark, 0xEE);
    // Without rolling code the main window clears the flag once the dialog has closed.
    EXPECT_EQ(settings.ProjectLoaded, 0);
    EXPECT_TRUE(op.messages.empty());
}

// 0x13 has bits 0, 1 and 4 set. The checks find Erase, Blank and Rolling ticked and Program not.
// Rolling enabled raises exactly one alarm and keeps ProjectLoaded at 1.
TEST_F(ProjectDialogTest, RollingCodeRaisesTheAlarm) {
    const std::string path = WriteProject(0x13, "   1");
    main.SetChecked(m::kChkBlank, false);
    Project([&](WindowModel& d) {
        op.files.push_back(path);
        d.Click(kTavLoad);
        d.Click(kOk);
    });
    EXPECT_TRUE(main.Checked(m::kChkErase));
    EXPECT_TRUE(main.Checked(m::kChkBlank));
    EXPECT_FALSE(main.Checked(m::kChkProgram));
    EXPECT_TRUE(main.Checked(m::kChkRolling));
    EXPECT_EQ(op.messages,
              std::vector<std::string>{"Alarm!! \nThe stored setting of Rolling Code may need to "
                                       "change,\nPlease confirm the value of Rolling Code !"});
    EXPECT_EQ(settings.ProjectLoaded, 1);
}

// Type 0 is a one-time programmable part no dialog offers: its project is refused before the
// dialog could hand it to the main window.
TEST_F(ProjectDialogTest, TypeZeroIsRefused) {
    // A project of type 0. Its program is a single record at 0xF000 plus the end record.
    test::ProjectText p = test::ChipProject("KR5347", 0, 0, 0, 4096, 128, 0xFF, 0);
    p.fileLines = "L0=" + Rec(0xF000, {1}) + "\r\nL1=:00000001FF\r\n";
    test::WriteFile(dir / "q.Tav", p.Text());
    Project([&](WindowModel& d) {
        op.files.push_back((dir / "q.Tav").string());
        d.Click(kTavLoad);
        d.Click(kOk);
    });
    ASSERT_EQ(op.messages.size(), 1u);
    // rfind at position 0 checks only that the message starts with this prefix. The text after it
    // is not compared.
    EXPECT_EQ(op.messages[0].rfind("No more support OTP products!!\r\n", 0), 0u) << op.messages[0];
    // A refused load writes no message lines and leaves ProjectLoaded at 0.
    EXPECT_TRUE(main.MessageLines().empty());
    EXPECT_EQ(settings.ProjectLoaded, 0);
}

// Closing through the frame after a successful Tav Load discards the loaded project. The file
// field, boxes, message lines and flag keep their earlier state.
TEST_F(ProjectDialogTest, CancelAfterALoadLeavesTheMainWindowAlone) {
    const std::string path = WriteProject(0x3F);
    // A known file name and an unticked Blank, so any hand-over from the load would show.
    main.SetText(m::kFileName, "old.h16");
    main.SetChecked(m::kChkBlank, false);
    Project([&](WindowModel& d) {
        op.files.push_back(path);
        d.Click(kTavLoad);
        d.CloseByFrame();  // Esc
    });
    EXPECT_EQ(main.Text(m::kFileName), "old.h16");
    EXPECT_FALSE(main.Checked(m::kChkBlank));
    EXPECT_TRUE(main.MessageLines().empty());
    EXPECT_EQ(settings.ProjectLoaded, 0);
    EXPECT_TRUE(op.messages.empty());
}

// Without a ready writer the Project button opens no dialog and writes only the reset prompt.
TEST_F(ProjectDialogTest, ProjectButtonNeedsTheWriter) {
    settings.WriterReady = 0;
    main.Click(m::kProject);
    EXPECT_TRUE(op.opened.empty());
    EXPECT_EQ(main.MessageLines(), std::vector<std::string>{"Please Reset Tav Writer !!"});
}

}  // namespace
}  // namespace tav
