/*
 * Drives CType, the type-selection dialog, as an operator would: it picks entries by their text,
 * clicks boxes and types into edits. Results are read from settings, the recorded operator
 * messages and questions, and the main window's controls and message lines. Choosing a model fills
 * the package list and a package fills the pin rows. OK checks the rolling-code range, asks for
 * confirmation and then writes the type into settings and the main window. Scripts in op.scripts
 * act for the operator inside dialogs opened from here. Further cases cover older configuration
 * layouts, the P47/P77 shared pin, and the product-list file that hidden words rewrite.
 */
#include "config/type_dialog.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/control_ids.h"
#include "config/product_table.h"
#include "config/security_dialog.h"
#include "support/main_window_fixture.h"
#include "support/recording_files.h"

namespace tav {
namespace {

using namespace type_ids;
namespace tt = type_texts;

// Fixture: main, settings, op and dir come from the main-window fixture; dir holds writer.cfg and
// tavwriter.ini.
class TypeDialogTest : public ::testing::Test, public test::MainWindowFixture {
  protected:
    void SetUp() override { main.Initialize(); }

    // Picks an entry by its text, as the operator does.
    void Pick(CType& dlg, int id, const std::string& text) {
        const auto& entries = dlg.Ctl(id).entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i] == text) {
                dlg.Select(id, static_cast<int>(i));
                return;
            }
        }
        FAIL() << text << " not in list " << id;
    }

    // The model goes first because the package list is filled from the chosen model.
    void Choose(CType& dlg, const std::string& model, const std::string& package) {
        Pick(dlg, kIcType, model);
        Pick(dlg, kPackage, package);
    }

    // Returns a copy of the list, so it stays valid after later selections change the control.
    std::vector<std::string> Entries(const CType& dlg, int id) { return dlg.Ctl(id).entries; }

    // OK with no type chosen and a hidden word as the rolling start.
    void TypeWord(CType& dlg, const std::string& word) {
        Pick(dlg, kIcType, "KR3570");
        Pick(dlg, kIcType, "Select...");
        dlg.Click(kRollingCode);
        dlg.Type(kRollingStart, word);
        dlg.Click(kIdOk);
    }
};

TEST_F(TypeDialogTest, OpeningWithoutTypeHidesEverythingAndSetsRollingDefaults) {
    // gRollingStep is 0 here, yet the step edit opens at 1.
    settings.gRollingStep = 0;
    CType dlg(main);
    dlg.Open();
    EXPECT_TRUE(dlg.Checked(kKr));
    EXPECT_FALSE(dlg.Ctl(kVt).visible);  // the newer Writer model has no VT serial
    // ...and the dialog says why the VT choice is missing.
    EXPECT_TRUE(dlg.Ctl(kNoVtNote).visible);
    EXPECT_EQ(dlg.Ctl(kNoVtNote).caption, "(no VT here)");
    EXPECT_EQ(dlg.ListText(kIcType), "Select...");
    EXPECT_EQ(Entries(dlg, kIcType).front(), "KR3547");
    for (int id : kPinLeft) EXPECT_FALSE(dlg.Ctl(id).visible);
    for (int id : {kProtect, kExtLowOsc, kChipFrame, kDivider20, kAddressNote})
        EXPECT_FALSE(dlg.Ctl(id).visible) << id;
    EXPECT_FALSE(dlg.Ctl(kRollingStart).enabled);
    EXPECT_EQ(dlg.Text(kRollingStart), "1");
    EXPECT_EQ(dlg.Text(kRollingEnd), "10000");
    EXPECT_EQ(dlg.Text(kRollingStep), "1");
    EXPECT_TRUE(dlg.Checked(kDec));
    // Opening without a type marks the dialog with 0xFF. A confirmed OK marks it 0xEE, as later
    // tests show.
    EXPECT_EQ(settings.TypeDialogMark, 0xFF);
}

TEST_F(TypeDialogTest, SerialSwitchClearsTheTypeOfTheOtherSerial) {
    // WriterModel 0 is a model with the VT serial.
    settings.WriterModel = 0;
    CType dlg(main);
    dlg.Open();
    EXPECT_FALSE(dlg.Ctl(kNoVtNote).visible);  // this model has VT
    Choose(dlg, "KR3579", "LQ032");
    EXPECT_EQ(settings.gDeviceType, 0x07);
    // Switching to VT clears the chosen type, product and package and loads the VT list.
    dlg.Click(kVt);
    EXPECT_EQ(settings.gDeviceType, kNoType);
    EXPECT_EQ(settings.ProductName, "");
    EXPECT_EQ(settings.PackageName, "");
    EXPECT_EQ(Entries(dlg, kIcType), product::VtTypeList());
    EXPECT_EQ(dlg.ListText(kIcType), "Select...");
    // A VT type disables the rolling code and switches it off.
    settings.gRollingEnable = 1;
    Pick(dlg, kIcType, "VT8372");
    EXPECT_FALSE(dlg.Ctl(kRollingCode).enabled);
    EXPECT_EQ(settings.gRollingEnable, 0);
    EXPECT_TRUE(dlg.Checked(kDbgProg));
    EXPECT_TRUE(dlg.Ctl(kOcdPassword).visible);
    EXPECT_FALSE(dlg.Ctl(kProtect).visible);
    EXPECT_EQ(settings.ShowTypeName, 1);
    // VT8302 offers two packages and starts on LQ032 rather than "Select...".
    Pick(dlg, kIcType, "VT8302");
    EXPECT_EQ(dlg.ListText(kPackage), "LQ032");
    EXPECT_EQ(settings.PackageName, "LQ032");
    // gPinIndex 1 is the LQ032 slot of VT8302.
    EXPECT_EQ(settings.gPinIndex, 1);
}

TEST_F(TypeDialogTest, TypeChoiceShowsItsPackagesBoxesAndAddress) {
    CType dlg(main);
    dlg.Open();
    Pick(dlg, kIcType, "KR3547");
    EXPECT_EQ(Entries(dlg, kPackage),
              (std::vector<std::string>{"DP016", "SP16N", "SP016", "SS016", "DP020", "SP020",
                                        "SS020", "Select..."}));
    EXPECT_EQ(dlg.ListText(kPackage), "Select...");
    // Until a package is picked, gPinIndex stays kNoPackage.
    EXPECT_EQ(settings.gPinIndex, kNoPackage);
    EXPECT_EQ(dlg.Text(kAddressNote), "# Rolling Code Address :\n      0x7E43 ~ 0x7E46");
    EXPECT_TRUE(dlg.Ctl(kChipFrame).visible);
    EXPECT_EQ(settings.ShowTypeName, 0);

    Pick(dlg, kIcType, "KR3599");  // single package, chosen by itself
    EXPECT_EQ(dlg.ListText(kPackage), "SP028");
    EXPECT_EQ(settings.ShowTypeName, 1);
    EXPECT_FALSE(dlg.Ctl(kChipFrame).visible);

    // QN032 of KR3579 ticks both high-driving boxes. LQ048 of KR3570 keeps the boxes visible but
    // clear.
    Pick(dlg, kIcType, "KR3579");
    Pick(dlg, kPackage, "QN032");
    EXPECT_TRUE(dlg.Checked(kP80HighDriving));
    EXPECT_TRUE(dlg.Checked(kP81HighDriving));
    Pick(dlg, kIcType, "KR3570");
    Pick(dlg, kPackage, "LQ048");
    EXPECT_EQ(settings.gPinIndex, 0);
    EXPECT_FALSE(dlg.Checked(kP80HighDriving));
    EXPECT_TRUE(dlg.Ctl(kP80HighDriving).visible);
}

TEST_F(TypeDialogTest, FreshPackageChoiceZeroesEveryPinField) {
    // The pin fields start at 3 to show that a fresh package choice zeroes them.
    settings.gPinL.fill(3);
    settings.gPinR.fill(3);
    CType dlg(main);
    dlg.Open();
    Choose(dlg, "KR3547", "SS020");
    // gPinIndex is the catalogue slot, not the list position: SS020 is seventh in KR3547's list
    // but slot 4.
    EXPECT_EQ(settings.gPinIndex, 4);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(settings.gPinL[i], 0);
        EXPECT_EQ(settings.gPinR[i], 0);
        EXPECT_EQ(dlg.Ctl(kPinLeft[i]).selection, 0);
        EXPECT_TRUE(dlg.Ctl(kPinRight[i]).visible);
    }
    EXPECT_EQ(dlg.ListText(kPinRight[8]), "P47/AIN7/KWI7");
    // A choice in a row is stored at once.
    dlg.Select(kPinRight[1], 1);
    EXPECT_EQ(settings.gPinR[1], 1);

    // SP16N hides the rows a 16-pin package lacks, and its right row 7 shows P77.
    Pick(dlg, kPackage, "SP16N");
    EXPECT_FALSE(dlg.Ctl(kPinRight[8]).visible);
    EXPECT_FALSE(dlg.Ctl(kPinLeft[9]).visible);
    EXPECT_EQ(dlg.ListText(kPinRight[7]), "P77/INT4");
}

TEST_F(TypeDialogTest, OkLogsPinsAndTypeAndConfirms) {
    CType dlg(main);
    dlg.Open();
    Choose(dlg, "KR3547", "SP020");
    dlg.Click(kProtect);
    dlg.Click(kIdOk);
    ASSERT_TRUE(dlg.Ended());
    EXPECT_EQ(dlg.Result(), kIdOk);
    EXPECT_EQ(op.questions.back(), tt::kConfirm);
    const auto& lines = main.MessageLines();
    ASSERT_GE(lines.size(), 12u);
    // The last twelve lines are ten pin lines, followed by the type line and the step prompt. Each
    // pin line pairs a left pin from 1 to 10 with a right pin from 20 down to 11.
    const std::size_t first = lines.size() - 12;
    EXPECT_EQ(lines[first],
              "                     Pin1: VSS                                      "
              "Pin20: VDD          ");
    EXPECT_EQ(lines[first + 4],
              "                     Pin5: P71/TC01/PWM01B            "
              "Pin16: P43/AIN3/KWI3/VREF");
    EXPECT_EQ(lines[first + 9],
              "                     Pin10: P81/TC03/PWM03B                   "
              "Pin11: P77/INT4     ");
    EXPECT_EQ(lines[first + 10], "KR3547SP020");
    EXPECT_EQ(lines[first + 11], "Step 2 --- please press [Load]");
    EXPECT_EQ(settings.StepState, 1);
    EXPECT_EQ(settings.TypeDialogMark, 0xEE);
    // Ticking Protect cleared 0x08 of 0xFF. The ROM and info sizes are set from the chosen type.
    EXPECT_EQ(settings.gTypeCfg, 0xF7);
    EXPECT_EQ(settings.gRomSize, 8192u);
    EXPECT_EQ(settings.gInfoSize, 256u);
    EXPECT_TRUE(main.Checked(main_ids::kChkProtect));
    EXPECT_TRUE(main.Ctl(main_ids::kChkRolling).enabled);
}

TEST_F(TypeDialogTest, NoAtTheConfirmationKeepsTheDialogOpen) {
    CType dlg(main);
    dlg.Open();
    Choose(dlg, "KR3540", "48 pins");
    // The operator answers No to the confirmation question.
    op.answers = {false};
    dlg.Click(kIdOk);
    EXPECT_FALSE(dlg.Ended());
    EXPECT_EQ(settings.StepState, 0);
    // The mark is set and the type line logged before the question, so both remain after No; only
    // StepState stays at 0.
    EXPECT_EQ(settings.TypeDialogMark, 0xEE);
    EXPECT_EQ(main.MessageLines().back(), "KR3540 , 48 pins");
}

TEST_F(TypeDialogTest, RefusalsOfTheCheck) {
    CType dlg(main);
    dlg.Open();
    dlg.Click(kIdOk);
    EXPECT_EQ(op.messages.back(), tt::kSelectIcType);
    Pick(dlg, kIcType, "KR3579");
    dlg.Click(kIdOk);
    EXPECT_EQ(op.messages.back(), tt::kSelectPinCount);
    EXPECT_FALSE(dlg.Ended());
    // Each refusal is a message only; no confirmation question is asked.
    EXPECT_TRUE(op.questions.empty());
}

TEST_F(TypeDialogTest, RollingChecksAtTheLimit) {
    struct RollingCase {
        const char* start;
        const char* step;
        const char* end;
        const char* refusal;  // nullptr: accepted
    };
    // 4294967280 is 0xFFFFFFF0, the largest end accepted. A step larger than the end is refused in
    // the same way as a start larger than the end.
    const RollingCase cases[] = {
        {"1", "1", "4294967280", nullptr},
        {"1", "1", "4294967281", tt::kEndTooBig},
        {"0xFFFFFFF0", "0xFFFFFFF0", "0xFFFFFFF0", nullptr},  // start = step = end
        {"5", "1", "4", tt::kStartStepEnd},
        {"1", "5", "4", tt::kStartStepEnd},
        {"1", "-1", "4", tt::kNegative},
        {"1", "0", "4", tt::kStepZero},
        {"1", "1", "99999999999", tt::kEndTooBig},  // beyond 32 bits is not wrapped
    };
    for (const RollingCase& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.step + " " + c.end);
        CType dlg(main);
        dlg.Open();
        Choose(dlg, "KR3570", "LQ044");
        dlg.Click(kRollingCode);
        dlg.Type(kRollingStart, c.start);
        dlg.Type(kRollingStep, c.step);
        dlg.Type(kRollingEnd, c.end);
        // Clearing the messages makes exactly one message count per case.
        op.messages.clear();
        dlg.Click(kIdOk);
        if (c.refusal) {
            ASSERT_EQ(op.messages.size(), 1u);
            EXPECT_EQ(op.messages[0], c.refusal);
            EXPECT_FALSE(dlg.Ended());
            // A refusal leaves the rolling box ticked.
            EXPECT_TRUE(dlg.Checked(kRollingCode));
        } else {
            EXPECT_TRUE(op.messages.empty());
            EXPECT_TRUE(dlg.Ended());
            EXPECT_EQ(settings.gRollingEnable, 1);
        }
    }
}

TEST_F(TypeDialogTest, ClearingTheRollingBoxChecksTheRange) {
    CType dlg(main);
    dlg.Open();
    Choose(dlg, "KR3570", "LQ044");
    dlg.Click(kRollingCode);
    // Ticking the dialog's rolling box also ticks the main window's box.
    EXPECT_TRUE(main.Checked(main_ids::kChkRolling));
    dlg.Type(kRollingEnd, "4294967281");
    dlg.Click(kRollingCode);
    // Unticking runs the range check. With a too-large end, the box stays ticked while
    // gRollingEnable already reads 0.
    EXPECT_EQ(op.messages.back(), tt::kEndTooBig);
    EXPECT_TRUE(dlg.Checked(kRollingCode));
    EXPECT_EQ(settings.gRollingEnable, 0);
    dlg.Type(kRollingEnd, "4294967280");
    dlg.Click(kRollingCode);
    EXPECT_FALSE(dlg.Checked(kRollingCode));
    EXPECT_FALSE(dlg.Ctl(kRollingEnd).enabled);
    EXPECT_FALSE(main.Checked(main_ids::kChkRolling));
    // With the box clear OK stores the defaults but keeps the edited step.
    settings.gRollingStep = 1;
    // The step is written into the control directly, without Type.
    dlg.Ctl(kRollingStep).text = "7";
    dlg.Click(kIdOk);
    EXPECT_EQ(settings.gRollingStart, 1u);
    EXPECT_EQ(settings.gRollingEnd, 10000u);
    EXPECT_EQ(settings.gRollingStep, 7u);
}

TEST_F(TypeDialogTest, OctalAndHexInputAndDisplay) {
    CType dlg(main);
    dlg.Open();
    Choose(dlg, "KR3570", "LQ044");
    dlg.Click(kRollingCode);
    dlg.Type(kRollingStart, "010");
    dlg.Type(kRollingStep, "0x10");
    dlg.Type(kRollingEnd, "1000");
    dlg.Click(kHex);
    // "010" is read as octal 8 and "0x10" as hex 16, so Hex shows 0x8, 0x10 and 0x3E8 (1000).
    EXPECT_EQ(dlg.Text(kRollingStart), "0x8");
    EXPECT_EQ(dlg.Text(kRollingStep), "0x10");
    EXPECT_EQ(dlg.Text(kRollingEnd), "0x3E8");
    dlg.Click(kDec);
    EXPECT_EQ(dlg.Text(kRollingStart), "8");
    dlg.Type(kRollingStart, "-3");
    dlg.Click(kHex);
    // A negative start refuses the switch, and the radio buttons stay on Dec.
    EXPECT_EQ(op.messages.back(), tt::kNegative);
    EXPECT_TRUE(dlg.Checked(kDec));
    EXPECT_FALSE(dlg.Checked(kHex));
}

TEST_F(TypeDialogTest, OlderFilesTranslateThePackageAndTurnHighDrivingOn) {
    // A file of the first layout: type 0x02, stored package 1 is DP020 today.
    settings.gConfigType = 0;
    settings.gDeviceType = 0x02;
    settings.ProductName = "KR3547";
    settings.gPinIndex = 1;
    settings.TypeDialogMark = 0xEE;
    {
        // The braces end this first dialog before the second one is built.
        CType dlg(main);
        dlg.Open();
        EXPECT_EQ(dlg.ListText(kPackage), "DP020");
        // Stored package 1 of layout 0 becomes slot 5, and the operator is asked to check the
        // package.
        EXPECT_EQ(settings.gPinIndex, 5);
        EXPECT_EQ(op.messages.back(), tt::kCheckPackage);
    }
    // A file of the second layout: type 0x07 had both high-driving options on.
    settings.gConfigType = 2;
    settings.gDeviceType = 0x07;
    settings.ProductName = "KR3579";
    settings.gPinIndex = 2;
    settings.gTypeCfg = 0xFF;
    settings.TypeDialogMark = 0xEE;
    CType dlg(main);
    dlg.Open();
    EXPECT_EQ(dlg.ListText(kPackage), "LQ032");
    EXPECT_TRUE(dlg.Checked(kP80HighDriving));
    EXPECT_TRUE(dlg.Checked(kP81HighDriving));
    // 0xFF with both high-driving bits cleared gives 0x3F. OK then stores layout 3.
    EXPECT_EQ(settings.gTypeCfg, 0x3F);
    dlg.Click(kIdOk);
    EXPECT_EQ(settings.gConfigType, 3);
}

TEST_F(TypeDialogTest, OldRollingAddressQuestion) {
    settings.gConfigType = 1;
    settings.gDeviceType = 0x05;
    settings.ProductName = "KR3548";
    settings.gPinIndex = 0;
    settings.TypeDialogMark = 0xEE;
    CType dlg(main);
    dlg.Open();
    // Layout 1 first asks whether to keep the original rolling address; answering Yes keeps layout
    // 1.
    op.answers = {true, true};  // keep the old layout, then confirm
    dlg.Click(kIdOk);
    EXPECT_EQ(op.questions.front(), tt::kKeepOriginal);
    EXPECT_EQ(settings.gConfigType, 1);
}

// A type 0x02 configuration loaded with P47 on pin 11 (package SP020, slot 3).
class P47Test : public TypeDialogTest {
  protected:
    // With mark 0xEE the dialog opens on the stored type, slot 3 and its pins. P47Loaded,
    // P47FreshLoad and a matching P47LoadedPackage describe P47 as just loaded on the shared row.
    void SetUp() override {
        TypeDialogTest::SetUp();
        settings.gDeviceType = 0x02;
        settings.ProductName = "KR3547";
        settings.gPinIndex = 3;
        settings.gPinL.fill(0);
        settings.gPinR.fill(0);
        settings.gTypeCfg = 0xD7;  // ext low OSC and Protect on
        settings.P47Loaded = 1;
        settings.P47FreshLoad = 1;
        settings.P47LoadedPackage = 3;
        settings.P47LoadedSum = 0;
        settings.TypeDialogMark = 0xEE;
    }
};

TEST_F(P47Test, LoadedP47IsOfferedAndKept) {
    CType dlg(main);
    dlg.Open();
    EXPECT_EQ(dlg.Ctl(kPinRight[9]).entries,
              (std::vector<std::string>{"P47/AIN7/KWI7", "P77/INT4"}));
    EXPECT_EQ(dlg.ListText(kPinRight[9]), "P47/AIN7/KWI7");
    dlg.Click(kIdOk);
    ASSERT_TRUE(dlg.Ended());
    // gPinR[9] at 0 is P47, and OK ends the fresh load.
    EXPECT_EQ(settings.gPinR[9], 0);
    EXPECT_EQ(settings.gInfo_Checksum, 0x3Fu);  // 0x30 + 8 (P47) + 7
    EXPECT_EQ(settings.P47FreshLoad, 0);
}

TEST_F(P47Test, ChangingPin19WithdrawsP47) {
    CType dlg(main);
    dlg.Open();
    // Picking the second entry of right row 1 withdraws P47: the shared row switches to P77 and a
    // message explains why.
    dlg.Select(kPinRight[1], 1);
    EXPECT_EQ(op.messages.back(), tt::kPin11P77);
    EXPECT_EQ(dlg.ListText(kPinRight[9]), "P77/INT4");
    EXPECT_EQ(settings.gPinR[9], 1);
    EXPECT_EQ(settings.P77Chosen, 1);
    EXPECT_EQ(settings.gPinR[1], 1);
    dlg.Click(kIdOk);
    EXPECT_TRUE(dlg.Ended());
    // 0x37 less 1 for right row 1 gives 0x36, with no P47 bit.
    EXPECT_EQ(settings.gInfo_Checksum, 0x36u);
}

TEST_F(P47Test, AnotherPackageOffersOnlyP77) {
    CType dlg(main);
    dlg.Open();
    Pick(dlg, kPackage, "DP020");
    EXPECT_EQ(op.messages.back(), tt::kPin11P77);
    // A package other than the loaded one offers P77 alone.
    EXPECT_EQ(dlg.Ctl(kPinRight[9]).entries, std::vector<std::string>{"P77/INT4"});
    EXPECT_EQ(settings.P77Chosen, 1);
}

// Guards the shared row against showing P77 while P47 is stored.
TEST_F(P47Test, SharedRowStoresWhatItShows) {
    {
        // A fresh choice of the same package shows P77: the stored value follows.
        CType dlg(main);
        dlg.Open();
        // Picking the type and package again resets the boxes and rows, so OK stores the value 1
        // for the P77 the row shows.
        Pick(dlg, kIcType, "KR3547");
        Pick(dlg, kPackage, "SP020");
        EXPECT_EQ(dlg.ListText(kPinRight[9]), "P77/INT4");
        dlg.Click(kIdOk);
        ASSERT_TRUE(dlg.Ended());
        EXPECT_EQ(settings.gPinR[9], 1);
        EXPECT_EQ(settings.gInfo_Checksum, 0xB7u);  // no P47 bit; Protect was cleared
    }
    // A row offering P77 alone: picking it means P77.
    settings.P47FreshLoad = 1;
    settings.P47Loaded = 1;
    CType dlg(main);
    dlg.Open();
    Pick(dlg, kPackage, "DP020");
    // P77Chosen is reset so the check shows that selecting the only entry sets it.
    settings.P77Chosen = 0;
    dlg.Select(kPinRight[9], 0);
    EXPECT_EQ(settings.gPinR[9], 1);
    EXPECT_EQ(settings.P77Chosen, 1);
}

TEST_F(P47Test, ChangedPinsWithP47AreRefused) {
    settings.gPinR[2] = 1;  // pin 18 changed behind the dialog's back
    CType dlg(main);
    dlg.Open();
    // With P77Chosen at 0 the P47 check applies at OK and refuses the changed pins.
    settings.P77Chosen = 0;
    dlg.Click(kIdOk);
    EXPECT_EQ(op.messages.back(), tt::kP47NotSupported);
    EXPECT_FALSE(dlg.Ended());
}

TEST_F(TypeDialogTest, CancelResetsTheMainWindow) {
    settings.StepState = 2;
    main.SetText(main_ids::kFileName, "x.h16");
    CType dlg(main);
    dlg.Open();
    dlg.Click(kIdCancel);
    EXPECT_EQ(dlg.Result(), kIdCancel);
    EXPECT_EQ(settings.StepState, 0);
    // Cancel blanks the file name to 47 spaces and the checksum detail to 15 spaces, and asks for
    // step 1 again.
    EXPECT_EQ(main.Text(main_ids::kFileName), std::string(47, ' '));
    EXPECT_EQ(main.Text(main_ids::kChecksumDetail), std::string(15, ' '));
    EXPECT_EQ(main.MessageLines().back(), "Step 1 --- Please assign [TYPE] ");
}

TEST_F(TypeDialogTest, VtPasswordOptionOpensTheSecurityDialog) {
    settings.WriterModel = 0;
    // The script runs in the security dialog when it opens: it empties the OCD password and
    // presses OK.
    op.scripts[security_ids::kTemplate] = [](WindowModel& w) {
        w.Type(security_ids::kOcdPassword, "");
        w.Click(kIdOk);
    };
    CType dlg(main);
    dlg.Open();
    dlg.Click(kVt);
    Pick(dlg, kIcType, "VT8372");
    dlg.Click(kOcdPassword);
    dlg.Click(kIdOk);
    ASSERT_EQ(op.opened, std::vector<int>{security_ids::kTemplate});
    // The emptied OCD row switched its option off again.
    EXPECT_FALSE(dlg.Checked(kOcdPassword));
    // Emptying the OCD password set its bit again: 0x5F | 0x20 = 0x7F, leaving only Dbg Prog on.
    EXPECT_EQ(settings.gTypeCfg, 0x7F);
    EXPECT_FALSE(dlg.Checked(kProtect));
    // The word is 0, as the kCases rows for type 0x1B also expect.
    EXPECT_EQ(settings.gInfo_Checksum, 0u);
    // A VT type leaves the main window's rolling box disabled.
    EXPECT_FALSE(main.Ctl(main_ids::kChkRolling).enabled);
}

// A security dialog closed without OK (what was typed was refused) must not confirm the type
// with the BL password option on and no key: the dialog stays open for another try.
TEST_F(TypeDialogTest, ASecurityDialogClosedWithoutOkLeavesTheTypeUnconfirmed) {
    settings.WriterModel = 0;
    std::string typed = "0011";  // too short: refused, and the dialog is closed by its frame
    // typed is captured by reference, so the second OK below runs the script with the new text.
    op.scripts[security_ids::kTemplate] = [&typed](WindowModel& w) {
        w.Type(security_ids::kBlPassword, typed);
        w.Click(kIdOk);
    };
    CType dlg(main);
    dlg.Open();
    dlg.Click(kVt);
    Pick(dlg, kIcType, "VT8370");
    dlg.Click(kBlPassword);
    op.questions.clear();
    dlg.Click(kIdOk);
    // The refusal comes from the security dialog, which then closes without OK. The type dialog
    // therefore asks nothing and stays open.
    EXPECT_EQ(op.messages.back(), "BL Password Length should be 128 bits!!");
    EXPECT_FALSE(dlg.Ended());
    EXPECT_TRUE(op.questions.empty());  // no confirmation was asked
    EXPECT_NE(settings.StepState, 1);
    EXPECT_NE(main.MessageLines().back(), "Step 2 --- please press [Load]");

    // At the next OK the security dialog opens again and accepts 32 digits, which fill VtKeyA from
    // 0x01 to 0xEF.
    typed = "0123456789ABCDEF0123456789ABCDEF";
    dlg.Click(kIdOk);
    EXPECT_TRUE(dlg.Ended());
    EXPECT_EQ(dlg.Result(), kIdOk);
    EXPECT_EQ(settings.StepState, 1);
    EXPECT_EQ(settings.VtKeyA[0], 0x01);
    EXPECT_EQ(settings.VtKeyA[15], 0xEF);
}

TEST_F(TypeDialogTest, HiddenWordsExtendTheList) {
    const auto typeWord = [&](CType& dlg, const std::string& word) { TypeWord(dlg, word); };
    // No file yet: it is created, the list stays as it is.
    {
        CType dlg(main);
        dlg.Open();
        // With no writer.cfg the word creates it with two lines ending in CRLF. The list keeps its
        // 16 entries.
        typeWord(dlg, "lantern");
        EXPECT_EQ(op.messages.back(), tt::kEnable60Q);
        EXPECT_EQ(test::ReadFile(dir / "writer.cfg"), "60Q\r\n41Q\r\n");
        EXPECT_EQ(dlg.Ctl(kIcType).entries.size(), 16u);
    }
    // An existing file is rewritten and keeps the options dialog's line.
    test::WriteFile(dir / "writer.cfg", "CheckForUpdates = 1\n60Q\n");
    CType dlg(main);
    dlg.Open();
    typeWord(dlg, "greenharbour");
    EXPECT_EQ(op.messages.back(), tt::kEnableKr3142);
    // The existing file is rewritten with CRLF endings: the two KR models first, then the Q
    // models, and the options dialog's line last. The list gains the two models before
    // "Select...".
    EXPECT_EQ(test::ReadFile(dir / "writer.cfg"),
              "KR3142\r\nKR3143\r\n60Q\r\n41Q\r\nCheckForUpdates = 1\r\n");
    const auto& entries = dlg.Ctl(kIcType).entries;
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(entries.end() - 3, entries.end()),
              (std::vector<std::string>{"KR3142", "KR3143", "Select..."}));
    // After a hidden word, the rolling start shows 0, the box is clear and the dialog stays open.
    EXPECT_EQ(dlg.Text(kRollingStart), "0");
    EXPECT_FALSE(dlg.Checked(kRollingCode));
    EXPECT_FALSE(dlg.Ended());
    // The words are service settings.
    test::WriteFile(dir / "tavwriter.ini", "[Service]\nTypeListWord60Q=harbourlight\n");
    CType other(main);
    other.Open();
    typeWord(other, "lantern");
    EXPECT_EQ(op.messages.back(), tt::kSelectIcType);
}

// Guards against the product list file written and read unchecked: a failed write was reported
// as the models being enabled, and a FIFO in its place hung the dialog.
TEST_F(TypeDialogTest, AProductListFileThatCannotBeReadOrWrittenIsReportedByName) {
    const std::filesystem::path file = dir / "writer.cfg";
    const std::string before = "CheckForUpdates = 1\n";
    // RecordingFiles makes file operations that match a planted pattern fail with the given error.
    test::RecordingFiles files;
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string message;
        bool listGrows;  // the list gains the pair for this session all the same
    };
    const std::vector<Case> cases = {
        {"folder", [&] { test::Plant(file, test::NotAFile::Folder); },
         "Cannot read " + file.string() + ": not a regular file", false},
        {"FIFO", [&] { test::Plant(file, test::NotAFile::Fifo); },
         "Cannot read " + file.string() + ": not a regular file", false},
        {"new file in a missing folder",
         [&] { std::filesystem::create_symlink(dir / "gone" / "writer.cfg", file); },
         "Cannot create a file beside " + file.string() + ": No such file or directory", false},
        {"rewrite on a full disk",
         [&] {
             test::WriteFile(file, before);
             files.Fail("rename *", std::make_error_code(std::errc::no_space_on_device));
         },
         "Cannot replace " + file.string() + ": No space left on device", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no file and no planted failures.
        std::filesystem::remove_all(file);
        files.Clear();
        c.plant();
        CType dlg(main);
        dlg.Open();
        const std::size_t listed = dlg.Ctl(kIcType).entries.size();
        op.messages.clear();
        TypeWord(dlg, "lantern");
        EXPECT_EQ(op.messages, std::vector<std::string>{c.message});
        // A file that cannot be read or created leaves the list as it was. A failed replace still
        // adds the pair for this session.
        EXPECT_EQ(dlg.Ctl(kIcType).entries.size(), listed + (c.listGrows ? 2 : 0));
        if (c.listGrows) {
            // The failed rename leaves the file's old content in place.
            EXPECT_EQ(test::ReadFile(file), before);
        }
    }
}

TEST_F(TypeDialogTest, TypeButtonRefreshesTheMainWindow) {
    // kTemplate here is the type dialog's template, and the script acts for the operator in the
    // dialog the Type button opens.
    op.scripts[kTemplate] = [this](WindowModel& w) {
        CType& dlg = static_cast<CType&>(w);
        Choose(dlg, "KR3548", "32 pins");
        dlg.Click(kIdOk);
    };
    main.Click(main_ids::kType);
    EXPECT_EQ(main.Text(main_ids::kChecksumDetail), "KR3548 , 32 pins");
    EXPECT_EQ(settings.StepState, 1);
    // A program already loaded: the checksums are shown again and Load is asked for.
    settings.StepState = 3;
    settings.gH16_Checksum = 0x1234;
    main.Click(main_ids::kType);
    EXPECT_EQ(settings.StepState, 1);  // the confirmation itself goes back to step 1
    settings.WriterReady = 0;
    main.Click(main_ids::kType);
    EXPECT_EQ(main.MessageLines().back(), "Please Reset Tav Writer !!");
}

}  // namespace
}  // namespace tav
