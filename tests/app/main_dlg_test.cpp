/*
 * Tests of the main window, run through a fixture that gives each test a working folder `dir`, the
 * window model `main`, its `settings`, and `op`, which records message boxes (`messages`) and
 * opened dialogs (`opened`) and runs a script per dialog template (`scripts`). Each test drives
 * the window only by calling its methods or clicking controls, then compares control state,
 * message lines, files on disk or what `op` recorded. The cases cover the start state, the message
 * list, step prompts, refusal while the Writer is not ready, the exit clean-up, the About box and
 * clicks on hidden or disabled controls.
 */
#include "app/main_dlg.h"

#include <gtest/gtest.h>

#include "app/about_dlg.h"
#include "app/control_ids.h"
#include "app/texts.h"
#include "support/main_window_fixture.h"

namespace tav {
namespace {

using namespace main_ids;

// Inheriting both the gtest base and the fixture makes `main`, `settings`, `op` and `dir` plain
// members in every test body.
class MainDlgTest : public ::testing::Test, public test::MainWindowFixture {};

TEST_F(MainDlgTest, InitialisationShowsTheStartState) {
    main.Initialize();
    EXPECT_EQ(main.Caption(), "Tav Writer");
    // All four process check boxes start ticked.
    for (int id : {kChkErase, kChkBlank, kChkProgram, kChkVerify}) EXPECT_TRUE(main.Checked(id));
    // Controls hidden at start; streaming the id names the failing control when one is visible.
    for (int id : {kConfiguration, kTxBoard, kRxBoard, kReadOtp, kEngVersion, kConvert, kTrial,
                   kTxInfo, kRxInfo, kTestMode, kWriterPhoto, kSwReset, kRunCont, kDeviceList,
                   kHiddenEdit})
        EXPECT_FALSE(main.Ctl(id).visible) << id;
    for (int id : {kExit, kProject, kSecurity, kOption, kAbout, kType, kLoad, kRead, kDownload,
                   kAuto, kErase, kBlank, kProgram, kVerify, kChkRolling, kChkProtect,
                   kMessageList, kFileName, kTavChecksum, kChecksumDetail, kCounter, kProgress,
                   kLogo, kResultPicture})
        EXPECT_TRUE(main.Ctl(id).visible) << id;
    EXPECT_EQ(main.Ctl(kLogo).picture, "res/Tav logo 120x50.bmp");
    // No piece has passed yet: the neutral picture, not PASS.
    EXPECT_EQ(main.Ctl(kResultPicture).picture, "res/Ready 165x60.bmp");
    EXPECT_EQ(main.Ctl(kProgress).colour, 0x007800u);
    EXPECT_EQ(main.Ctl(kProject).tooltip, "Project File");
    EXPECT_EQ(main.Ctl(kExit).tooltip, "Exit");
    // SessionSettings starts WriterReady at 0, so this 1 is set by Initialize itself.
    EXPECT_EQ(settings.WriterReady, 1);
    EXPECT_EQ(settings.ReadBackActive, 0);
    // No Writer is opened during initialisation.
    EXPECT_EQ(main.WriterHandle, kInvalidBridgeHandle);
    // The folders the program writes into exist.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "User"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Log"));
}

// Lines are stored exactly as given, a trailing space and an empty line included; the selection is
// the index of the newest line (2 of three), and the listener hears every line in order.
TEST_F(MainDlgTest, MessageListKeepsEveryLineAndSelectsTheNewest) {
    std::vector<std::string> heard;
    main.SetMessageLineListener([&](const std::string& line) { heard.push_back(line); });
    main.AddMessageLine("first");
    main.AddMessageLine("second ");
    main.AddMessageLine("");
    EXPECT_EQ(main.MessageLines(), (std::vector<std::string>{"first", "second ", ""}));
    EXPECT_EQ(main.Ctl(kMessageList).selection, 2);
    EXPECT_EQ(heard, main.MessageLines());
}

// Steps 0 to 2 each give one message box naming the next action, compared exactly with their
// trailing spaces and embedded newline; step 3 returns false and shows nothing.
TEST_F(MainDlgTest, StepPromptsNameTheMissingStep) {
    const struct {
        std::uint8_t step;
        const char* prompt;  // nullptr: no prompt
    } cases[] = {
        {0, "Please assign [Type]"},
        {1, "Please press [Load] "},
        {2, "Please check Process selection and set (v), \nand press [Download to Buffer] "},
        {3, nullptr},
    };
    for (const auto& c : cases) {
        // Cleared each round so a case sees only its own prompt.
        op.messages.clear();
        settings.StepState = c.step;
        EXPECT_EQ(main.PromptForMissingStep(), c.prompt != nullptr);
        if (c.prompt)
            EXPECT_EQ(op.messages, std::vector<std::string>{c.prompt});
        else
            EXPECT_TRUE(op.messages.empty());
    }
}

// Without the argument the refusal goes only to the message list; with true it also shows a
// message box.
TEST_F(MainDlgTest, RefusalWhenTheWriterIsNotReady) {
    settings.WriterReady = 0;
    EXPECT_TRUE(main.RefuseWhenWriterNotReady());
    EXPECT_EQ(main.MessageLines(), std::vector<std::string>{"Please Reset Tav Writer !!"});
    EXPECT_TRUE(op.messages.empty());
    EXPECT_TRUE(main.RefuseWhenWriterNotReady(true));
    EXPECT_EQ(op.messages, std::vector<std::string>{"Please Reset Tav Writer !!"});

    settings.WriterReady = 1;
    EXPECT_FALSE(main.RefuseWhenWriterNotReady(true));
    // When ready it returns false and adds no line, so the two earlier lines remain.
    EXPECT_EQ(main.MessageLines().size(), 2u);
}

// Exit deletes every file in User, whatever step made it, but keeps subfolders and the Log folder.
TEST_F(MainDlgTest, ExitEmptiesUserAndEndsTheWindow) {
    main.Initialize();
    // Files from any step: images, the re-blocked copy, read-back files.
    for (const char* name : {"iH16.BIN", "newH16_20261213093015.h16", "iChipCode.BIN", "x"})
        test::WriteFile(dir / "User" / name, "data");
    std::filesystem::create_directory(dir / "User" / "keep");
    test::WriteFile(dir / "Log" / "log.txt", "kept");

    main.Click(kExit);

    EXPECT_TRUE(main.Ended());
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir / "User"))
        left.push_back(e.path().filename().string());
    // Only the folder survives: the clean-up removes files and not directories.
    EXPECT_EQ(left, std::vector<std::string>{"keep"});
    EXPECT_TRUE(std::filesystem::exists(dir / "Log" / "log.txt"));
}

TEST_F(MainDlgTest, AboutBoxShowsNameVersionLicenceLibrariesAndFolder) {
    main.SetComponentVersions("Qt 6.4.2, libusb 1.0.26");
    // This script runs when the About box opens; it checks the four texts and clicks OK so the box
    // closes and Click returns.
    op.scripts[CAboutDlg::kTemplateId] = [this](WindowModel& about) {
        EXPECT_EQ(about.Text(CAboutDlg::kNameText), "Tav Writer V3.37");
        EXPECT_NE(about.Text(CAboutDlg::kCopyrightText).find(texts::kLicenceLine),
                  std::string::npos);
        EXPECT_EQ(about.Text(CAboutDlg::kComponentsText), "Qt 6.4.2, libusb 1.0.26");
        EXPECT_EQ(about.Text(CAboutDlg::kFolderText), "Working folder: " + dir.Path().string());
        about.Click(kIdOk);
    };
    main.Click(kAbout);
    // The About box is opened exactly once and no other dialog.
    EXPECT_EQ(op.opened, std::vector<int>{CAboutDlg::kTemplateId});
}

// A click on a hidden control does nothing, and a click on a disabled check box leaves its tick.
TEST_F(MainDlgTest, HiddenAndDisabledControlsIgnoreClicks) {
    main.Initialize();
    main.Click(kTxBoard);  // hidden: nothing happens
    EXPECT_TRUE(op.messages.empty());
    main.Enable(kChkErase, false);
    main.Click(kChkErase);
    EXPECT_TRUE(main.Checked(kChkErase));
}

}  // namespace
}  // namespace tav
