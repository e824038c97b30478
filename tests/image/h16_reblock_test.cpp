#include "image/h16_reblock.h"

#include <gtest/gtest.h>

#include "image/h16_fixture.h"
#include "image/h16_record.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

using test::H16;
using test::Rec;

class ReblockTest : public ::testing::Test {
  protected:
    // Re-blocks `content` and returns the copy's text.
    std::string Reblocked(const std::string& content, bool enciphered = false) {
        test::WriteFile(dir / "prog.h16", content);
        const auto copy = Reblock((dir / "prog.h16").string(), dir.Path(), kNow, enciphered);
        EXPECT_TRUE(copy.has_value());
        return copy ? test::ReadFile(*copy) : std::string();
    }

    const LocalTime kNow{2026, 3, 7, 8, 5, 9, 6, 65};
    test::TempDir dir;
};

TEST_F(ReblockTest, MergesContiguousRecordsUpTo240Bytes) {
    // Sixteen records of 16 bytes from 0xC000: one of 240 bytes and one of 16 right after.
    std::vector<std::string> records;
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 16; ++i) {
        const auto data = test::Run(16, static_cast<std::uint8_t>(16 * i));
        all.insert(all.end(), data.begin(), data.end());
        records.push_back(Rec(static_cast<std::uint16_t>(0xC000 + 16 * i), data));
    }
    const std::vector<std::uint8_t> first(all.begin(), all.begin() + 240);
    const std::vector<std::uint8_t> rest(all.begin() + 240, all.end());
    EXPECT_EQ(Reblocked(H16(records)),
              Rec(0xC000, first) + "\r\n" + Rec(0xC0F0, rest) + "\r\n:00000001FF");
    EXPECT_EQ(Rec(0xC000, first).substr(0, 3), ":F0");
}

TEST_F(ReblockTest, CopiesFieldsAsTheyStood) {
    const struct {
        const char* name;
        std::string input;
        std::string copy;
    } cases[] = {
        {"gap keeps two records", H16({Rec(0xC000, {1, 2}), Rec(0xC010, {3})}),
         Rec(0xC000, {1, 2}) + "\r\n" + Rec(0xC010, {3}) + "\r\n:00000001FF"},
        {"overlap starts a new record", H16({Rec(0xC000, {1, 2}), Rec(0xC001, {3})}),
         Rec(0xC000, {1, 2}) + "\r\n" + Rec(0xC001, {3}) + "\r\n:00000001FF"},
        // Address and data digits keep their case; count, type and checksum are rewritten.
        {"lower case kept", ":02c0a000abcdE6\n:01C0A20012ff\n:00000001FF\n",
         ":03c0a000abcd1213\r\n:00000001FF"},
        {"records merge, type ignored", ":02C0000301020A\n:01C00205030F\n:00000001FF",
         ":03C0000001020337\r\n:00000001FF"},
        {"only the end record", ":00000001FF\r\n", ":00000001FF"},
        {"lines after the end are not read", ":00000001FF\r\ngarbage\r\n", ":00000001FF"},
        {"user data alone", ":01400000FFC0\r\n:00000001FF", ":01400000FFC0\r\n:00000001FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(Reblocked(c.input), c.copy) << c.name;
}

TEST_F(ReblockTest, RecordsLongerThan240PassAlone) {
    const auto big = test::Run(250, 0);
    EXPECT_EQ(Reblocked(H16({Rec(0x8000, {9}), Rec(0x8001, big), Rec(0x80FB, {7})})),
              Rec(0x8000, {9}) + "\r\n" + Rec(0x8001, big) + "\r\n" + Rec(0x80FB, {7}) +
                  "\r\n:00000001FF");
}

TEST_F(ReblockTest, CopyIsNamedFromTheLocalTime) {
    test::WriteFile(dir / "prog.h16", ":00000001FF");
    const auto copy = Reblock((dir / "prog.h16").string(), dir.Path(), kNow, false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->filename().string(), "newH16_20260307080509.h16");
    EXPECT_FALSE(Reblock((dir / "missing.h16").string(), dir.Path(), kNow, false));
}

TEST_F(ReblockTest, IncompleteFilesEndTheLoad) {
    const struct {
        const char* name;
        std::string input;
        const char* message;
    } cases[] = {
        {"lower-case end record is no end record", ":00000001ff\r\n",
         "The program file has no end record :00000001FF !! \r\nPlease check h16."},
        {"missing end record", Rec(0xC000, {1}) + "\r\n",
         "The program file has no end record :00000001FF !! \r\nPlease check h16."},
        {"empty file", "",
         "The program file has no end record :00000001FF !! \r\nPlease check h16."},
        {"empty line", Rec(0xC000, {1}) + "\r\n\r\n:00000001FF",
         "Line 2 of the program file is not a complete record !! \r\nPlease check h16."},
        {"fewer data digits than the count", ":04C000000102\r\n:00000001FF",
         "Line 1 of the program file is not a complete record !! \r\nPlease check h16."},
    };
    for (const auto& c : cases) {
        test::WriteFile(dir / "bad.h16", c.input);
        try {
            Reblock((dir / "bad.h16").string(), dir.Path(), kNow, false);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const RecordError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
}

TEST_F(ReblockTest, EncipheredFileKeepsItsChecksumLineAndRecords) {
    const std::string block(32, 'A');
    const std::string input =
        "1234\r\n:04C00000" + block + "FF\n:10C01000" + block + "3C\r\n" + ":00000001FF\r\n";
    EXPECT_EQ(Reblocked(input, true),
              "1234\r\n:04C00000" + block + "FF\r\n:10C01000" + block + "3C\r\n:00000001FF");
}

TEST(UserDataOnlyProgramTest, IsOneByteAt0x4000) {
    test::TempDir dir;
    const auto path = WriteUserDataOnlyProgram(dir.Path());
    EXPECT_EQ(path.filename().string(), "user_data_dummy.h16");
    EXPECT_EQ(test::ReadFile(path), ":01400000FFC0\r\n:00000001FF");
}

}  // namespace
}  // namespace tav
