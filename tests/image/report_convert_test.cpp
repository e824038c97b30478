#include "image/report_convert.h"

#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "common/cformat.h"
#include "common/hex_text.h"
#include "readback/read_report.h"
#include "support/main_window_fixture.h"

namespace tav {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kHeader = readback::kReportColumnHeader;
const std::string kEquals = std::string(73, '=') + "\n";
const std::string kDashes = std::string(73, '-') + "\n";

std::string Row(std::uint32_t address, std::uint8_t first) {
    std::uint8_t bytes[16];
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return readback::ReportRow(address, bytes) + "\n";
}

std::string Report(const std::string& rows, const std::string& info) {
    return "[IC Information]\n             Product  =\t              KR3579 \n\n[Rom Data]\n" +
           kHeader + kEquals + rows + kDashes + info;
}

TEST(ReportConvert, RowsBecomeRecordsWithTheirChecksums) {
    const ConvertOutcome out = ConvertReport(Report(Row(0xE000, 0x00), Row(0x7E00, 0xF0)));
    ASSERT_TRUE(out.files) << out.error;
    // 0x10 + 0xE0 + 0x00 + (0x00 + ... + 0x0F) = 0x168; two's complement of 0x68.
    EXPECT_EQ(out.files->h16, ":10E00000000102030405060708090A0B0C0D0E0F98\r\n:00000001FF");
    Bytes expected(16);
    for (int i = 0; i < 16; ++i) expected[i] = static_cast<std::uint8_t>(0xF0 + i);
    EXPECT_EQ(out.files->info, expected);
}

TEST(ReportConvert, AFourKibReportGivesTwoHundredFiftySixRecords) {
    std::string rows;
    for (std::uint32_t a = 0; a < 0x1000; a += 16)
        rows += Row(0xF000 + a, static_cast<std::uint8_t>(a));
    const ConvertOutcome out = ConvertReport(Report(rows, ""));
    ASSERT_TRUE(out.files);
    const std::string& h16 = out.files->h16;
    EXPECT_EQ(std::count(h16.begin(), h16.end(), '\n'), 256);
    EXPECT_EQ(h16.substr(0, 9), ":10F00000");
    EXPECT_EQ(h16.substr(h16.size() - 13), "\r\n:00000001FF");
    EXPECT_TRUE(out.files->info.empty());
}

TEST(ReportConvert, EdgesOfTheLayout) {
    // No dashed rule: the rows end with the file; CR LF line ends read as LF.
    std::string crlf = "[Rom Data]\r\n" + kHeader + kEquals + Row(0x1000, 0x10);
    crlf.insert(crlf.size() - 1, "\r");
    ConvertOutcome out = ConvertReport(crlf);
    ASSERT_TRUE(out.files);
    EXPECT_EQ(out.files->h16.substr(0, 9), ":10100000");

    // Every info row is kept: 32 rows of a 512-byte info block.
    std::string info;
    for (int r = 0; r < 32; ++r) info += Row(0x7A00 + 16 * r, static_cast<std::uint8_t>(r));
    out = ConvertReport(Report(Row(0x8000, 0), info));
    ASSERT_TRUE(out.files);
    EXPECT_EQ(out.files->info.size(), 512u);
    EXPECT_EQ(out.files->info[511], 31 + 15);

    // The tail of a type-28 report is read as info rows: a position past the end of its line
    // is an erased byte.
    const std::string eeprom = "\n[EEPROM Data]\n" + kHeader + kEquals;
    out = ConvertReport(Report(Row(0x4000, 0), eeprom));
    ASSERT_TRUE(out.files);
    ASSERT_EQ(out.files->info.size(), 64u);
    EXPECT_EQ(Bytes(out.files->info.begin(), out.files->info.begin() + 16), Bytes(16, 0xFF));
    EXPECT_EQ(out.files->info[16], 0xDA);           // "[EEPROM Data]" has "Da" at position 8
    EXPECT_EQ(out.files->info[18], 0xFF);           // and ends before position 16
    EXPECT_EQ(out.files->info[32], HexByte("x0"));  // the column header

    // A byte that is not hex counts as far as it is hex; the record keeps the text.
    std::string odd = Row(0x2000, 0);
    odd.replace(8, 2, "G1");
    out = ConvertReport(Report(odd, ""));
    ASSERT_TRUE(out.files);
    EXPECT_EQ(out.files->h16.substr(0, 13), ":10200000G101");
}

TEST(ReportConvert, ARowTooShortOrNoRomDataIsRefused) {
    std::string rows = Row(0xC000, 0) + Row(0xC010, 0);
    rows.erase(rows.size() - 5, 4);  // the second row loses its last byte
    ConvertOutcome out = ConvertReport(Report(rows, ""));
    EXPECT_FALSE(out.files);
    EXPECT_NE(out.error.find("Line 8 "), std::string::npos) << out.error;
    EXPECT_NE(out.error.find("C010    00  01"), std::string::npos) << out.error;

    out = ConvertReport("[IC Information]\nnothing else\n");
    EXPECT_FALSE(out.files);
    EXPECT_FALSE(out.error.empty());
}

// Guards a row a digit short that still reached the last byte position (a trailing blank):
// it became a record with a blank among its digits.  Every byte position, and the address,
// must hold two characters that are not blanks.
TEST(ReportConvert, ARowWithoutTwoDigitsAtEachBytePositionIsRefused) {
    std::string good = Row(0xC010, 0);  // "C010     00  01  02  03   04  05 ..."
    good.pop_back();                    // its line end
    auto edit = [&](std::size_t at, std::size_t n, const std::string& with) {
        return std::string(good).replace(at, n, with);
    };
    const struct {
        const char* name;
        std::string row;  // without its line end
        const char* fault;
    } cases[] = {
        {"a byte one digit short in a row of full length", edit(29, 2, "5") + "x",
         "no byte of two digits at character 30"},
        {"a byte one digit short", edit(29, 2, "5"), "is too short"},
        {"a byte one digit short, blanks after the row", edit(29, 2, "5") + "   ", "is too short"},
        {"the address one digit short", edit(0, 4, "C01 "), "no byte of two digits at character 3"},
        {"a byte of blanks inside the row", edit(20, 2, "  "),
         "no byte of two digits at character 21"},
        {"the last byte blank", edit(good.size() - 2, 2, "  "), "is too short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ConvertOutcome out = ConvertReport(Report(Row(0xC000, 0) + c.row + "\n", ""));
        EXPECT_FALSE(out.files);
        EXPECT_EQ(out.error.find("Line 8 of the report "), 0u) << out.error;
        EXPECT_NE(out.error.find(c.fault), std::string::npos) << out.error;
        EXPECT_NE(out.error.find(":\n" + c.row), std::string::npos) << out.error;
    }
}

TEST(ReportConvert, OutputNamesDropOnlyATxtExtension) {
    const struct {
        const char* chosen;
        const char* h16;
        const char* info;
    } cases[] = {{"/d/r.txt", "/d/r.h16", "/d/r_iChipInfo.BIN"},
                 {"/d/R.TXT", "/d/R.h16", "/d/R_iChipInfo.BIN"},
                 {"/d/report", "/d/report.h16", "/d/report_iChipInfo.BIN"},
                 {"/d/chip.rpt", "/d/chip.rpt.h16", "/d/chip.rpt_iChipInfo.BIN"},
                 {"/d.txt/x", "/d.txt/x.h16", "/d.txt/x_iChipInfo.BIN"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertedH16Path(c.chosen), c.h16);
        EXPECT_EQ(ConvertedInfoPath(c.chosen), c.info);
    }
}

TEST(ReportConvert, TheButtonWritesBothFilesOrLeavesTheOldOnes) {
    test::MainWindowFixture f;
    test::WriteFile(f.dir / "r.txt", Report(Row(0xE000, 0x00), Row(0x7E00, 0xF0)));
    f.op.files = {(f.dir / "r.txt").string()};
    f.main.Command(main_ids::kConvert);
    EXPECT_TRUE(f.op.messages.empty());
    EXPECT_EQ(test::ReadFile(f.dir / "r.h16"),
              ":10E00000000102030405060708090A0B0C0D0E0F98\r\n:00000001FF");
    EXPECT_EQ(test::ReadFile(f.dir / "r_iChipInfo.BIN").size(), 16u);
    ASSERT_EQ(f.op.fileRequests.size(), 1u);
    EXPECT_TRUE(f.op.fileRequests[0].open);
    EXPECT_TRUE(f.op.fileRequests[0].filter.empty());

    // A refused report leaves the earlier outputs as they were.
    test::WriteFile(f.dir / "r.txt", Report("E000 short\n", ""));
    f.op.files = {(f.dir / "r.txt").string()};
    f.main.Command(main_ids::kConvert);
    ASSERT_EQ(f.op.messages.size(), 1u);
    EXPECT_EQ(test::ReadFile(f.dir / "r_iChipInfo.BIN").size(), 16u);
    EXPECT_EQ(test::ReadFile(f.dir / "r.h16").substr(0, 9), ":10E00000");

    f.op.files = {(f.dir / "none.txt").string()};
    f.main.Command(main_ids::kConvert);
    EXPECT_EQ(f.op.messages.back(), "File not Exit!");
}

}  // namespace
}  // namespace tav
