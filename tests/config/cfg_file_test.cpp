/*
 * Drives the IC type dialog through the main window fixture to load and save CFG files. The
 * operator's file choices are queued in op.files before a button click, and the messages and
 * questions the dialog shows are recorded in op, while settings holds the session state loading
 * changes. The tests cover a byte-exact round trip, rolling values above the signed range, refusal
 * of files the dialog could not have written, one-time programmable types, the recorded P47 state,
 * failed saves and names that are no regular file.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "app/control_ids.h"
#include "app/texts.h"
#include "config/type_dialog.h"
#include "support/main_window_fixture.h"
#include "support/posix_bits.h"

namespace tav {
namespace {

using namespace type_ids;

// Values are padded to the widths the save writes, so a loaded and saved copy can match byte for
// byte; only gPinR10 is 1 among the pin keys.
std::string ExampleFile() {
    std::string text =
        "[IC TYPE]\r\nName=KR3547\r\nSoftware_Ver= 3,37\r\n[Config]\r\ngConfigType=   3\r\n"
        "gDeviceType=   2\r\ngPinIndex=   3\r\ngRollingEnable=   1\r\ngRollingStart=     1\r\n"
        "gRollingStep=     1\r\ngRollingEnd= 10000\r\ngTypeCfg= 247\r\n";
    for (int i = 1; i <= 10; ++i) text += "gPinL" + std::to_string(i) + "=   0\r\n";
    for (int i = 1; i <= 10; ++i)
        text += "gPinR" + std::to_string(i) + (i == 10 ? "=   1\r\n" : "=   0\r\n");
    return text;
}

class CfgFileTest : public ::testing::Test, public test::MainWindowFixture {
  protected:
    // The main window is initialized before each test so the dialog can be opened against it.
    void SetUp() override { main.Initialize(); }

    // The path is queued before the click so the file request the click makes is answered with it.
    void Load(CType& dlg, const std::filesystem::path& file) {
        op.files.push_back(file.string());
        dlg.Click(kLoadCfg);
    }
    void Save(CType& dlg, const std::filesystem::path& file) {
        op.files.push_back(file.string());
        dlg.Click(kSaveCfg);
    }
};

TEST_F(CfgFileTest, ExampleFileRoundTripsByteForByte) {
    test::WriteFile(dir / "in.cfg", ExampleFile());
    CType dlg(main);
    dlg.Open();
    Load(dlg, dir / "in.cfg");
    EXPECT_EQ(op.messages.back(), texts::kProjectRollingAlarm);
    EXPECT_EQ(dlg.ListText(kIcType), "KR3547");
    EXPECT_EQ(dlg.ListText(kPackage), "SP020");
    EXPECT_TRUE(dlg.Checked(kRollingCode));
    EXPECT_TRUE(dlg.Checked(kProtect));
    EXPECT_EQ(op.fileRequests.back().filter, "cfg Files (*.cfg)|*.cfg|All Files (*.*)|*.*||");
    EXPECT_EQ(op.fileRequests.back().initialName, "*.cfg");

    // The saved file must equal the input exactly, padding and CRLF included.
    Save(dlg, dir / "out.cfg");
    EXPECT_TRUE(dlg.CfgWritten());
    EXPECT_EQ(test::ReadFile(dir / "out.cfg"), ExampleFile());
    // The silent check neither logs nor asks.
    EXPECT_TRUE(op.questions.empty());
    EXPECT_EQ(settings.SilentTypeCheck, 0);
}

TEST_F(CfgFileTest, RollingValuesAboveTheSignedRangeAreStoredNegative) {
    CType dlg(main);
    dlg.Open();
    dlg.Select(kIcType, 5);  // KR3570
    dlg.Select(kPackage, 0);
    dlg.Click(kRollingCode);
    // 2147483648 is 2^31 and is written as -2147483648; 4294967280 is 2^32-16 and is written as
    // -16, padded to "   -16".
    dlg.Type(kRollingStart, "2147483648");
    dlg.Type(kRollingEnd, "4294967280");
    Save(dlg, dir / "big.cfg");
    const std::string text = test::ReadFile(dir / "big.cfg");
    EXPECT_NE(text.find("gRollingStart=-2147483648\r\n"), std::string::npos);
    EXPECT_NE(text.find("gRollingEnd=   -16\r\n"), std::string::npos);

    // Both are cleared first, so the values seen after the load can only come from the file.
    settings.gRollingEnd = 0;
    settings.gRollingStart = 0;
    Load(dlg, dir / "big.cfg");
    EXPECT_EQ(settings.gRollingEnd, 4294967280u);
    EXPECT_EQ(settings.gRollingStart, 2147483648u);
    EXPECT_EQ(dlg.Text(kRollingEnd), "4294967280");
}

// Replaces the value of one key of a file's text, or drops the key's line when value is null.
std::string WithValue(std::string text, const std::string& key, const char* value) {
    // Searching for a newline, the key and "=" matches only a whole key at a line start, so gPinR1
    // cannot match gPinR10.
    const std::size_t at = text.find("\n" + key + "=") + 1;
    const std::size_t end = text.find('\n', at) + 1;
    // A null value drops the line, and any other value writes a CRLF line.
    text.replace(at, end - at, value ? key + "=" + value + "\r\n" : "");
    return text;
}

// Guards against a CFG file whose keys are missing, cut short or outside what the dialog
// sets: such a file took defaults or cut values, and the dialog showed them as the operator's.
TEST_F(CfgFileTest, AFileTheDialogCouldNotHaveWrittenIsRefusedWithTheKeyNamed) {
    // A null named means the file must still load; the others must be refused with a message
    // holding that text.
    const struct {
        const char* key;
        const char* value;  // null: the key's line is missing
        const char* named;  // what the message names
    } cases[] = {
        {"gDeviceType", nullptr, "no line gDeviceType in [Config]"},
        {"gConfigType", nullptr, "no line gConfigType in [Config]"},
        {"gRollingStep", nullptr, "no line gRollingStep in [Config]"},
        {"gPinR7", nullptr, "no line gPinR7 in [Config]"},
        {"gDeviceType", "263", "\"263\" of gDeviceType"},  // was cut to type 7
        {"gRollingEnd", " 100", nullptr},                  // a number cut short reads fine
        {"gRollingEnd", "1000x", "\"1000x\" of gRollingEnd"},
        {"gTypeCfg", "", "\"\" of gTypeCfg"},
        {"gConfigType", "4", "gConfigType=4,"},
        {"gDeviceType", "9", "gDeviceType=9,"},  // a row without dialog data
        {"gDeviceType", "27", "gPinIndex=3,"},   // VT8372 has one package in slot 0
        {"gPinIndex", "7", "gPinIndex=7,"},
        {"gPinL5", "2", "gPinL5=2,"},  // the row offers one function
        {"gPinR2", "2", "gPinR2=2,"},  // ... two
        {"gPinR10", "2", "gPinR10=2,"},
        {"gRollingEnable", "2", "gRollingEnable=2,"},
        {"gRollingStart", "10001", "gRollingStart=10001,"},
        {"gRollingStep", "0", "gRollingStep=0,"},
        {"gRollingEnd", "-15", "gRollingEnd=4294967281,"},
        {"gTypeCfg", "246", "gTypeCfg=246,"},  // bit 0 means nothing on a KR3547
    };
    // Each case opens a fresh dialog and snapshots settings, so a refused load must show one
    // message and change none of the four checked fields.
    for (const auto& c : cases) {
        const std::string text = WithValue(ExampleFile(), c.key, c.value);
        test::WriteFile(dir / "bad.cfg", text);
        CType dlg(main);
        dlg.Open();
        const SessionSettings before = settings;
        op.messages.clear();
        Load(dlg, dir / "bad.cfg");
        const std::string what = std::string(c.key) + "=" + (c.value ? c.value : "(none)");
        if (!c.named) {
            EXPECT_TRUE(dlg.CfgLoaded()) << what;
            continue;
        }
        EXPECT_FALSE(dlg.CfgLoaded()) << what;
        ASSERT_EQ(op.messages.size(), 1u) << what;
        EXPECT_NE(op.messages[0].find(c.named), std::string::npos)
            << what << ": " << op.messages[0];
        EXPECT_EQ(settings.gDeviceType, before.gDeviceType) << what;
        EXPECT_EQ(settings.gPinIndex, before.gPinIndex) << what;
        EXPECT_EQ(settings.gRollingEnd, before.gRollingEnd) << what;
        EXPECT_EQ(settings.P47Loaded, before.P47Loaded) << what;
    }
}

// With device type 255 the load succeeds, but gPinIndex keeps 7, so no other key is taken.
TEST_F(CfgFileTest, AFileWithoutTypeReadsNoOtherKey) {
    CType dlg(main);
    dlg.Open();
    settings.gPinIndex = 7;
    test::WriteFile(dir / "none.cfg", "[Config]\ngConfigType=3\ngDeviceType=255\ngPinIndex=1\n");
    Load(dlg, dir / "none.cfg");
    EXPECT_TRUE(dlg.CfgLoaded());
    EXPECT_EQ(settings.gDeviceType, 255);
    EXPECT_EQ(settings.gPinIndex, 7);
}

// The type, package and product name are already in settings when the refusal comes, and the load
// still counts as failed.
TEST_F(CfgFileTest, OneTimeProgrammableTypesAreRefusedAfterReading) {
    test::WriteFile(dir / "otp.cfg", "[Config]\ngConfigType=3\ngDeviceType=1\ngPinIndex=1\n");
    CType dlg(main);
    dlg.Open();
    Load(dlg, dir / "otp.cfg");
    EXPECT_EQ(op.messages.back(), type_texts::kOtpRefused);
    EXPECT_FALSE(dlg.CfgLoaded());
    EXPECT_EQ(settings.gDeviceType, 1);
    EXPECT_EQ(settings.gPinIndex, 1);
    EXPECT_EQ(settings.ProductName, "KR5547");
}

// Guards against confirming a configuration without a type: a type no list offers is refused
// by the load already, and OK then finds the dialog's own type.
TEST_F(CfgFileTest, TypeTheListDoesNotOfferCannotBeConfirmed) {
    // Each replacement has the same length as the text it replaces, so the other keys keep their
    // bytes.
    std::string text = ExampleFile();
    text.replace(text.find("gDeviceType=   2"), 16, "gDeviceType=  11");
    text.replace(text.find("gPinIndex=   3"), 14, "gPinIndex=   0");
    text.replace(text.find("gTypeCfg= 247"), 13, "gTypeCfg= 255");
    text.replace(text.find("gRollingEnable=   1"), 19, "gRollingEnable=   0");
    test::WriteFile(dir / "kr3140.cfg", text);
    CType dlg(main);
    dlg.Open();
    Load(dlg, dir / "kr3140.cfg");
    EXPECT_FALSE(dlg.CfgLoaded());
    EXPECT_EQ(op.messages,
              std::vector<std::string>{"The CFG file holds gDeviceType=11, which the "
                                       "configuration dialog never sets !! \r\nPlease check "
                                       "the CFG file."});
    // The refused type leaves gDeviceType at 255, so OK finds no type, asks for one, keeps the
    // dialog open and stays at step 0.
    EXPECT_EQ(settings.gDeviceType, 255);
    op.messages.clear();
    dlg.Click(kIdOk);
    EXPECT_EQ(op.messages, std::vector<std::string>{type_texts::kSelectIcType});
    EXPECT_FALSE(dlg.Ended());
    EXPECT_TRUE(op.questions.empty());
    EXPECT_EQ(settings.StepState, 0);
}

TEST_F(CfgFileTest, LoadedP47StateIsRecorded) {
    std::string text = ExampleFile();
    // Moving the single 1 from gPinR10 to gPinR2 gives a file the loader records as a P47 load for
    // package 3.
    text.replace(text.find("gPinR10=   1"), 12, "gPinR10=   0");
    text.replace(text.find("gPinR2=   0"), 11, "gPinR2=   1");
    test::WriteFile(dir / "p47.cfg", text);
    CType dlg(main);
    dlg.Open();
    Load(dlg, dir / "p47.cfg");
    EXPECT_EQ(settings.P47Loaded, 1);
    EXPECT_EQ(settings.P47FreshLoad, 1);
    EXPECT_EQ(settings.P47LoadedPackage, 3);
    EXPECT_EQ(settings.P47LoadedSum, 1);
    EXPECT_EQ(dlg.ListText(kPinRight[9]), "P47/AIN7/KWI7");
}

TEST_F(CfgFileTest, RefusedSilentSaveStillWritesAndLeavesTheNextOkNormal) {
    CType dlg(main);
    dlg.Open();
    dlg.Select(kIcType, 5);  // KR3570
    dlg.Select(kPackage, 0);
    dlg.Click(kRollingCode);
    // A start of 20 above an end of 10 fails the silent check, yet the file is still written and
    // the silent flag returns to 0.
    dlg.Type(kRollingStart, "20");
    dlg.Type(kRollingEnd, "10");
    Save(dlg, dir / "refused.cfg");
    EXPECT_EQ(op.messages.back(), type_texts::kStartStepEnd);
    EXPECT_TRUE(dlg.CfgWritten());
    EXPECT_NE(test::ReadFile(dir / "refused.cfg").find("gRollingStart=    20\r\n"),
              std::string::npos);
    EXPECT_EQ(settings.SilentTypeCheck, 0);

    // With the end fixed, OK takes the normal path: it asks to confirm and moves the main window
    // to step 2.
    dlg.Type(kRollingEnd, "100");
    dlg.Click(kIdOk);
    EXPECT_EQ(op.questions.back(), type_texts::kConfirm);
    EXPECT_EQ(main.MessageLines().back(), "Step 2 --- please press [Load]");
}

TEST_F(CfgFileTest, UnwritableFileIsReported) {
    CType dlg(main);
    dlg.Open();
    Save(dlg, dir / "no-such-folder" / "x.cfg");
    EXPECT_FALSE(dlg.CfgWritten());
    EXPECT_EQ(op.messages.back(), "Can not write the CFG file !!");
}

// Guards a fault: the chosen file was emptied before the new content was written, so a save
// that failed on a full disk lost the operator's earlier CFG.  A file-size limit stands in for
// the full disk.
TEST_F(CfgFileTest, AFailedSaveKeepsTheEarlierFile) {
    test::WriteFile(dir / "kept.cfg", ExampleFile());
    CType dlg(main);
    dlg.Open();
    {
        // The limit holds only inside this block, so the reads after it work; the earlier content
        // surviving shows the chosen file was not emptied before the new bytes were complete.
        test::FileSizeLimit small(16);
        ASSERT_TRUE(small.Set());
        Save(dlg, dir / "kept.cfg");
    }

    EXPECT_FALSE(dlg.CfgWritten());
    EXPECT_EQ(op.messages.back(), "Can not write the CFG file !!");
    EXPECT_EQ(test::ReadFile(dir / "kept.cfg"), ExampleFile());
}

// Guards a fault: a folder or a FIFO chosen as CFG file was read as an empty file (or hung).
TEST_F(CfgFileTest, OnlyARegularFileIsLoaded) {
    // A folder, a FIFO and a missing name all get the same message, and gDeviceType keeps the
    // value set before.
    std::filesystem::create_directory(dir / "folder.cfg");
    ASSERT_EQ(test::MakeFifo((dir / "fifo.cfg"), 0600), 0);
    settings.gDeviceType = 0x02;
    for (const char* name : {"folder.cfg", "fifo.cfg", "missing.cfg"}) {
        SCOPED_TRACE(name);
        CType dlg(main);
        dlg.Open();
        Load(dlg, dir / name);
        EXPECT_EQ(op.messages.back(), "File not Exit!");
        EXPECT_FALSE(dlg.CfgLoaded());
        EXPECT_EQ(settings.gDeviceType, 0x02);
    }
}

}  // namespace
}  // namespace tav
