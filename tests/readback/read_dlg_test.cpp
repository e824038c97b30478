/*
 * Tests the read-back viewer, CReadDlg, on files the fixture writes into a User folder:
 * iChipNVM.BIN for code memory and iChipInfo.BIN for the info block. Each test sets the device
 * type, name and ROM size in the session settings, writes the files, then opens the dialog, which
 * reads them and builds the User Parameter view. Clicking Code Memory or User Parameter rebuilds a
 * view from the files and settings, so anything changed between clicks shows up in the next view.
 * The checks cover the item rows and their colours, the column layout, the message boxes raised
 * through the scripted operator and the text report written by Save.
 */
#include "readback/read_dlg.h"

#include <gtest/gtest.h>

#include "common/cformat.h"
#include "common/crc16.h"
#include "config/product_table.h"
#include "readback/chip_facts.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

using namespace read_ids;
using namespace read_colours;
using Bytes = std::vector<std::uint8_t>;

class ReadDlgTest : public ::testing::Test {
  protected:
    // Creates the User folder as needed and overwrites both read-back files; an empty vector
    // leaves an empty file.
    void Chip(const Bytes& code, const Bytes& info) {
        std::filesystem::create_directories(dir / "User");
        test::WriteFile(dir / "User" / "iChipNVM.BIN", std::string(code.begin(), code.end()));
        test::WriteFile(dir / "User" / "iChipInfo.BIN", std::string(info.begin(), info.end()));
    }
    void Type(std::uint8_t type, const char* name, std::uint32_t rom) {
        settings.gDeviceType = type;
        settings.ProductName = name;
        settings.gRomSize = rom;
    }
    // Replaces any dialog opened before, so a test can reopen it after changing the files or the
    // type.
    CReadDlg& Open() {
        dialog = std::make_unique<CReadDlg>(settings, op, dir / "User");
        dialog->Open();
        return *dialog;
    }
    // name -> value of the User Parameter view.
    std::vector<std::pair<std::string, std::string>> Shown() const {
        std::vector<std::pair<std::string, std::string>> items;
        for (const auto& row : dialog->Rows()) items.emplace_back(row.cells[0], row.cells[1]);
        return items;
    }

    test::TempDir dir;
    SessionSettings settings;
    test::ScriptedOperator op;
    std::unique_ptr<CReadDlg> dialog;
};

using ItemList = std::vector<std::pair<std::string, std::string>>;

TEST_F(ReadDlgTest, OpensOnTheUserParameterView) {
    Type(7, "KR3579", 0x4000);
    Bytes info(256, 0xFF);
    info[92] = 0xFF;
    info[93] = 8;
    // With this info block byte 4 comes back as InfoChecksum 0x0000C9, and TavChecksum is
    // H16Checksum plus it: 0x1FDF03 + 0xC9 = 0x1FDFCC.
    info[4] = 0xC9;
    // The rolling code is stored little-endian at bytes 67 to 70: 1000 is 0x3E8, stored E8 03 00
    // 00, and shown as "1000 " and as "(0x000003E8) ".
    for (int i = 0; i < 4; ++i) info[67 + i] = static_cast<std::uint8_t>(1000 >> (8 * i));
    Bytes code(0x4000, 0xFF);
    code[0] = 0x02;
    Chip(code, info);
    CReadDlg& d = Open();
    EXPECT_TRUE(d.Checked(kUserParameter));
    EXPECT_FALSE(d.Checked(kCodeMemory));
    EXPECT_EQ(settings.ViewMode, 0);
    ASSERT_EQ(d.Columns().size(), 3u);
    EXPECT_EQ(d.Columns()[0].header, "Item ");
    EXPECT_EQ(d.Columns()[2].width, 300);
    EXPECT_EQ(Shown(), (ItemList{{"Product", "KR3579"},
                                 {"Rolling Code", "1000 "},
                                 {"ext low OSC", "Disable"},
                                 {"Protect", "Disable"},
                                 {"H16Checksum", "0x1FDF03 "},  // 0x1FE000 - 0xFF + 0x02
                                 {"InfoChecksum", "0x0000C9 "},
                                 {"TavChecksum", "0x1FDFCC "}}));
    EXPECT_EQ(d.Rows()[1].cells[2], "(0x000003E8) ");
    EXPECT_EQ(settings.ItemCount, 7);
    // 0xC000 is 0x10000 − 0x4000, the start of a 16 KiB ROM that ends at the top of the address
    // space.
    EXPECT_EQ(settings.ProtectStart, 0xC000u);
    EXPECT_EQ(settings.InfoBase, 0x7E00u);
    for (const auto& row : d.Rows()) {
        EXPECT_EQ(row.text, kBlack);
        EXPECT_EQ(row.back, kWhite);
    }
}

TEST_F(ReadDlgTest, ABlankChipShowsNoRollingCodeAndNoOptions) {
    Type(7, "KR3579", 0x4000);
    Bytes info(256, 0xFF);
    info[4] = 0x00;  // whatever the info block says, a blank chip has no options
    Chip(Bytes(0x4000, 0xFF), info);
    Open();
    // TavChecksum is again the sum of the two others: 0x1FE000 + 0.
    EXPECT_EQ(Shown(), (ItemList{{"Product", "????"},
                                 {"Rolling Code", "None"},
                                 {"ext low OSC", "Disable"},
                                 {"Protect", "Disable"},
                                 {"H16Checksum", "0x1FE000 "},
                                 {"InfoChecksum", "0x000000 "},
                                 {"TavChecksum", "0x1FE000 "}}));
    // A blank chip leaves the raw-value cell of the rolling code empty.
    EXPECT_EQ(dialog->Rows()[1].cells[2], "");
}

TEST_F(ReadDlgTest, AProtectedKr3577ShowsTheWritersChecksumMaskedAndAllRowsInTheWindow) {
    Type(12, "KR3577", 0x2000);
    // A protected chip's code checksum comes from the Writer, not from the read bytes, and every
    // checksum is shown with its top byte masked as "**"; 0x1234 + 0x5A gives the TavChecksum
    // 0x128E.
    settings.WriterChecksum = 0x1234;
    Bytes info(256, 0xFF);
    info[92] = 12;
    info[93] = 7;
    info[4] = 0x5A;
    Chip(Bytes(0x2000, 0x00), info);
    CReadDlg& d = Open();
    EXPECT_EQ(Shown(), (ItemList{{"Product", "KR3577"},
                                 {"Rolling Code", "None"},
                                 {"ext low OSC", "Disable"},
                                 {"Protect", "Enable"},
                                 {"H16Checksum", "0x**1234 "},
                                 {"InfoChecksum", "0x**005A "},
                                 {"TavChecksum", "0x**128E "}}));
    d.Click(kCodeMemory);
    EXPECT_EQ(settings.ViewMode, 1);
    // One row per 16 bytes: 0x2000 / 16 = 0x200 rows, addressed from 0xE000 (0x10000 − 0x2000) up
    // to 0xFFF0.
    ASSERT_EQ(d.Rows().size(), 0x200u);
    EXPECT_EQ(d.Rows()[0].cells[0], "0xE000");
    EXPECT_EQ(d.Rows().back().cells[0], "0xFFF0");
    for (const auto& row : d.Rows()) {
        EXPECT_EQ(row.text, kBlue);
        EXPECT_EQ(row.back, kLightBlue);
    }
    // An address column and one column per byte offset, 0x00 to 0x0F.
    ASSERT_EQ(d.Columns().size(), 17u);
    EXPECT_EQ(d.Columns()[0].header, " ");
    EXPECT_EQ(d.Columns()[16].header, "0x0F");
    EXPECT_EQ(d.Columns()[16].width, 38);
}

// An all-zero memory has the blank chip's weighted sum; a protected chip must still show its
// rolling code and options, not the blank chip's "None" and "Disable".
TEST_F(ReadDlgTest, AProtectedChipIsNotTakenForABlankOne) {
    // Each listed type is looked up in the product table for its name and ROM size, and the dialog
    // is reopened for each.
    for (const std::uint8_t type : {2, 7, 12, 13, 14, 20, 24}) {
        const ProductRow* row = product::Row(type);
        ASSERT_NE(row, nullptr);
        Type(type, row->name, row->romSize);
        settings.WriterChecksum = 0x1234;
        Bytes info(256, 0xFF);
        info[4] = 0x81;  // bit 6 clear: ext low OSC on
        for (int i = 0; i < 4; ++i) info[67 + i] = static_cast<std::uint8_t>(1000 >> (8 * i));
        Chip(Bytes(row->romSize, 0x00), info);
        Open();
        const ItemList shown = Shown();
        ASSERT_EQ(shown.size(), 7u) << int(type);
        EXPECT_EQ(shown[1], (std::pair<std::string, std::string>{"Rolling Code", "1000 "}))
            << int(type);
        EXPECT_EQ(shown[2], (std::pair<std::string, std::string>{"ext low OSC", "Enable"}))
            << int(type);
        EXPECT_EQ(shown[3], (std::pair<std::string, std::string>{"Protect", "Enable"}))
            << int(type);
        EXPECT_EQ(shown[4].second, "0x**1234 ") << int(type);
        // The info checksum shows byte 4 as written, masked like the Writer's checksum.
        EXPECT_EQ(shown[5].second, "0x**0081 ") << int(type);
        EXPECT_EQ(dialog->Rows()[1].cells[2], "(0x000003E8) ") << int(type);
    }
}

TEST_F(ReadDlgTest, AType1CodeViewShowsTheBankWindowAtTheTopInItsThreeColours) {
    Type(1, "KR5547", 0x1000);
    Bytes info(128, 0xFF);
    info[88] = 0x0E;  // a 1 KiB bank
    info[89] = 0x04;  // at offset 0x400
    info[90] = 0x00;  // 2 KiB free
    info[91] = 0x08;
    Bytes code(0x1000);
    // Every byte of a 16-byte row holds the row's index, so cells[1] proves which file offset a
    // row shows, whatever address it is labelled with.
    for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<std::uint8_t>(i / 16);
    Chip(code, info);
    CReadDlg& d = Open();
    EXPECT_TRUE(op.messages.empty());
    d.Click(kCodeMemory);
    ASSERT_EQ(d.Rows().size(), 0x100u);
    // Rows 0 to 0x3F keep their offsets and are grey; the 64 rows of the 1 KiB bank at offset
    // 0x400 are labelled 0xFC00 to 0xFFF0 in blue; row 0x80, at offset 0x800, is black.
    struct Expect {
        std::size_t row;
        const char* address;
        std::uint32_t text, back;
    } const expected[] = {{0x3F, "0x03F0", kGrey, kWhite},
                          {0x40, "0xFC00", kBlue, kLightBlue},
                          {0x7F, "0xFFF0", kBlue, kLightBlue},
                          {0x80, "0x0800", kBlack, kWhite}};
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.address);
        const auto& row = d.Rows()[e.row];
        EXPECT_EQ(row.cells[0], e.address);
        EXPECT_EQ(row.cells[1], Format("%.2X", unsigned(e.row)));
        EXPECT_EQ(row.text, e.text);
        EXPECT_EQ(row.back, e.back);
    }
    // A bank that leaves less room than it claims is pointed out.
    info[91] = 0x0C;
    Chip(code, info);
    d.Click(kUserParameter);
    EXPECT_EQ(op.messages,
              std::vector<std::string>{
                  "The code space may not available \nfor new download code Blank Check !!!"});
}

TEST_F(ReadDlgTest, TheFifthVtItemIsNamedForTheUserDataEachTimeTheViewIsBuilt) {
    Type(25, "VT8370", 0x10000);
    Bytes code(0x10000, 0xFF);
    code[0x100] = 0x12;
    code[0xF000] = 0x34;  // inside the user-data area below
    Chip(code, {});
    // whole covers all 0x10000 bytes; program is the same buffer with the user-data byte set back
    // to 0xFF.
    const std::uint16_t whole = Crc16Xmodem(code.data(), code.size());
    Bytes withoutUser = code;
    withoutUser[0xF000] = 0xFF;
    const std::uint16_t program = Crc16Xmodem(withoutUser.data(), withoutUser.size());

    // The protection text comes from the settings, and the empty info file gives InfoChecksum 0.
    settings.ProtectionState = 0x13;
    CReadDlg& d = Open();
    EXPECT_EQ(Shown(), (ItemList{{"Product", "VT8370"},
                                 {"Protect", "OCD disable / Bootloader password"},
                                 {"H16Checksum", Format("0x%.6X ", whole)},
                                 {"InfoChecksum", "0x000000 "},
                                 {"TavChecksum", Format("0x%.6X ", whole)},
                                 {"", ""},
                                 {"", ""}}));

    settings.gHaveUserData = 1;
    settings.gUserDataAddressStart = 0xF000;
    settings.gUserDataAddressEnd = 0xF00F;
    settings.gUserDataFileSize = 16;
    // Switching views and back rebuilds the item list with the user-data settings just set.
    d.Click(kCodeMemory);
    d.Click(kUserParameter);
    // The user-data sum over the 16 bytes at 0xF000: 16 × 256 − (0x34 + 15 × 0xFF) = 4096 − 3877 =
    // 219.
    const std::uint32_t userSum = 16 * 256 - (0x34 + 15 * 0xFF);
    EXPECT_EQ(Shown(), (ItemList{{"Product", "VT8370"},
                                 {"Protect", "OCD disable / Bootloader password"},
                                 {"H16Checksum", Format("0x%.6X ", program)},
                                 {"InfoChecksum", "0x000000 "},
                                 {"UserDataChecksum", Format("0x%.6X ", whole)},
                                 {"UserDataChecksum", Format("0x%.6X ", userSum)},
                                 {"TavChecksum", Format("0x%.6X ", whole)}}));

    settings.gHaveUserData = 0;
    d.Click(kCodeMemory);
    d.Click(kUserParameter);
    // With the user data off again, the fifth item is TavChecksum once more.
    EXPECT_EQ(Shown()[4].first, "TavChecksum");
}

TEST_F(ReadDlgTest, AType28ReportEndsWithTheEepromHeader) {
    Type(28, "VT8302", 0xC000);
    // The read-back file holds 0x2000 bytes of user data in front of the 0xC000-byte program.
    Bytes code(0xE000, 0xFF);
    code[0x2000] = 0x55;
    Chip(code, {});
    CReadDlg& d = Open();
    const std::uint16_t program = Crc16Xmodem(code.data() + 0x2000, 0xC000);
    const std::uint16_t user = Crc16Xmodem(code.data(), 0x2000);
    EXPECT_EQ(Shown()[5],
              (std::pair<std::string, std::string>{"TavChecksum (not including User Data)",
                                                   Format("0x%.6X ", program)}));
    // The last value adds the two CRCs, program plus user data.
    EXPECT_EQ(Shown()[6].second, Format("0x%.6X ", program + user));

    op.files = {(dir / "r.txt").string()};
    d.Click(kSave);
    const std::string report = test::ReadFile(dir / "r.txt");
    // The report ends with a rule of 73 dashes, the EEPROM header and a rule of 73 '='.
    const std::string rule(73, '=');
    const std::string tail = std::string(73, '-') + "\n\n[EEPROM Data]\n" +
                             "Addr   0x0 0x1 0x2 0x3  0x4 0x5 0x6 0x7  0x8 0x9 0xA 0xB  0xC 0xD "
                             "0xE 0xF\n" +
                             rule + "\n";
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
    // The rows start at the user-data area, as the chip sends it.
    EXPECT_NE(report.find("\n2000 "), std::string::npos);
    EXPECT_NE(report.find("\n4000    55  FF"), std::string::npos);
}

TEST_F(ReadDlgTest, SaveAsksForATextFileAndWritesNothingWhenCancelled) {
    Type(7, "KR3579", 0x4000);
    Chip(Bytes(32, 0xFF), {});
    CReadDlg& d = Open();
    // No file is queued, so the save dialog is cancelled and nothing is written.
    d.Click(kSave);
    ASSERT_EQ(op.fileRequests.size(), 1u);
    const FileDialogRequest& r = op.fileRequests[0];
    EXPECT_FALSE(r.open);
    EXPECT_EQ(r.filter, "txt Files (*.txt)|*.txt|All Files (*.*)|*.*||");
    EXPECT_EQ(r.defaultExtension, "txt");
    EXPECT_EQ(r.initialName, "*.txt");
    EXPECT_TRUE(d.SavedReport().empty());

    // A path inside a folder that does not exist makes the write fail with one message naming the
    // file.
    op.files = {(dir / "missing" / "r.txt").string()};
    d.Click(kSave);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_NE(op.messages[0].find("r.txt"), std::string::npos);
    EXPECT_TRUE(d.SavedReport().empty());
}

// Guards against read-back files read through a stream: a FIFO hung the viewer, and a folder
// was shown and saved as an empty chip.
TEST_F(ReadDlgTest, AReadBackFileThatIsNoFileIsReportedAndNothingIsShownOrSaved) {
    Type(7, "KR3579", 0x4000);
    for (const char* name : {"iChipNVM.BIN", "iChipInfo.BIN"}) {
        for (const test::NotAFile kind : {test::NotAFile::Folder, test::NotAFile::Fifo}) {
            SCOPED_TRACE(std::string(name) + " " + test::Name(kind));
            // Both files are written fresh, then the one under test is replaced by a folder or a
            // FIFO.
            Chip(Bytes(0x4000, 0xFF), Bytes(256, 0xFF));
            const std::filesystem::path file = dir / "User" / name;
            std::filesystem::remove(file);
            test::Plant(file, kind);
            op.messages.clear();
            const std::string refused = "Cannot read " + file.string() + ": not a regular file";

            CReadDlg& d = Open();
            EXPECT_EQ(op.messages, std::vector<std::string>{refused});
            EXPECT_TRUE(d.Rows().empty());
            d.Click(kCodeMemory);
            // The code view needs the code file alone.
            EXPECT_EQ(d.Rows().empty(), std::string(name) == "iChipNVM.BIN");

            op.messages.clear();
            const std::filesystem::path report = dir / "report.txt";
            op.files = {report.string()};
            d.Click(kSave);
            EXPECT_EQ(op.messages, std::vector<std::string>{refused});
            EXPECT_FALSE(std::filesystem::exists(report));
            EXPECT_TRUE(d.SavedReport().empty());
            // Removing the User folder lets the next pass start from a fresh Chip call; after the
            // loop it leaves no read-back files at all.
            std::filesystem::remove_all(dir / "User");
        }
    }
    // Files not read back yet leave the views empty without a word.
    op.messages.clear();
    CReadDlg& d = Open();
    EXPECT_TRUE(op.messages.empty());
    d.Click(kCodeMemory);
    EXPECT_TRUE(d.Rows().empty());
    EXPECT_TRUE(op.messages.empty());
}

TEST_F(ReadDlgTest, ReportRowsOfTypes1And3GoByOffset) {
    Type(3, "KR5342", 0x1000);
    // A 128-byte info block gives report rows at offsets 0x00 to 0x70.
    Bytes info(128, 0xFF);
    info[88] = 0x0E;
    info[89] = 0x00;
    Chip(Bytes(0x1000, 0xFF), info);
    CReadDlg& d = Open();
    op.files = {(dir / "r.txt").string()};
    d.Click(kSave);
    const std::string report = test::ReadFile(dir / "r.txt");
    EXPECT_NE(report.find("\n0000    FF"), std::string::npos);  // not the window's 0xFC00
    EXPECT_EQ(report.find("\nFC00 "), std::string::npos);
    EXPECT_NE(report.find("\n0070    FF"), std::string::npos);  // info rows by offset too
}

}  // namespace
}  // namespace tav
