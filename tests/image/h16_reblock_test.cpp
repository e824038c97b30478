/*
 * Exercises Reblock, which reads an H16 program file and writes a copy into a given folder, naming
 * the copy from a given local time. In the copy, touching data records are merged up to 240 bytes,
 * and extended-address and start records drop out. The cases pin down which fields are rewritten
 * and which are kept as they were typed. They also cover how the first damaged line, or a byte set
 * twice to different values, is put to an optional callback whose answer decides whether a copy is
 * written, and which incomplete files throw RecordError. MergeRecords, the enciphered form and the
 * user-data-only program are checked as well.
 */
#include "image/h16_reblock.h"

#include <gtest/gtest.h>

#include "image/h16_fixture.h"
#include "image/h16_record.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

using test::H16;
using test::Rec;

// Each test gets its own TempDir. Reblocked writes prog.h16 into it and reblocks into the same
// folder. It returns an empty string, after a failed expectation, when no copy was written.
class ReblockTest : public ::testing::Test {
  protected:
    // Re-blocks `content` and returns the copy's text.
    std::string Reblocked(const std::string& content, bool enciphered = false) {
        test::WriteFile(dir / "prog.h16", content);
        const auto copy = Reblock((dir / "prog.h16").string(), dir.Path(), kNow, enciphered);
        EXPECT_EQ(copy.status, ReblockStatus::Written);
        return copy.status == ReblockStatus::Written ? test::ReadFile(copy.copy) : std::string();
    }

    // CopyIsNamedFromTheLocalTime shows the copy's name built from the first six fields, each
    // zero-padded. The last two fields do not appear in the name.
    const LocalTime kNow{2026, 3, 7, 8, 5, 9, 6, 65};
    test::TempDir dir;
};

// 16 × 16 = 256 bytes from 0xC000. The first fifteen records fill 240 bytes (0xF0). The sixteenth
// record, at 0xC0F0, stays separate because merging it would pass 240.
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
    // Confirms that the merged record's count field is F0, that is, 240.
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
        {"overlap starts a new record", H16({Rec(0xC000, {1, 2}), Rec(0xC001, {2, 3})}),
         Rec(0xC000, {1, 2}) + "\r\n" + Rec(0xC001, {2, 3}) + "\r\n:00000001FF"},
        {"lower-case end record ends the file",
         Rec(0xC000, {1}) + "\r\n:00000001ff\r\nnot read\r\n",
         Rec(0xC000, {1}) + "\r\n:00000001FF"},
        // Address and data digits keep their case; count, type and checksum are rewritten.
        {"lower case kept", ":02c0a000abcd26\n:01C0A200128b\n:00000001FF\n",
         ":03c0a000abcd1213\r\n:00000001FF"},
        {"other types are data and merge", ":02C00006010235\n:01C00210032A\n:00000001FF",
         ":03C0000001020337\r\n:00000001FF"},
        {"only the end record", ":00000001FF\r\n", ":00000001FF"},
        {"lines after the end are not read", ":00000001FF\r\ngarbage\r\n", ":00000001FF"},
        {"user data alone", ":01400000FFC0\r\n:00000001FF", ":01400000FFC0\r\n:00000001FF"},
        // Records without data: one before a record at its address starts that record, one
        // that ends a record adds nothing, and one alone stands as it is unless the end
        // record's address 0000 continues it.
        {"empty record, then data at its address",
         ":00C0000040\r\n" + Rec(0xC000, {1}) + "\r\n:00000001FF",
         Rec(0xC000, {1}) + "\r\n:00000001FF"},
        {"empty record after data", Rec(0xC000, {1}) + "\r\n:00C001003F\r\n:00000001FF",
         Rec(0xC000, {1}) + "\r\n:00000001FF"},
        {"empty record alone", ":00C0000040\r\n:00000001FF", ":00C0000040\r\n:00000001FF"},
        {"empty record at 0000 alone", ":0000000000\r\n:00000001FF", ":00000001FF"},
    };
    // In the lower-case case, two records at 0xC0A0 and 0xC0A2 become one three-byte record. Its
    // checksum is recomputed as 0x100 - (03+C0+A0+AB+CD+12 & 0xFF) = 0x13. In the other-types
    // case, records of type 06 and 10 merge into a record of type 00.
    for (const auto& c : cases) EXPECT_EQ(Reblocked(c.input), c.copy) << c.name;
}

TEST_F(ReblockTest, RecordsLongerThan240PassAlone) {
    const auto big = test::Run(250, 0);
    // The three records touch end to end (0x8001 + 250 = 0x80FB). Even so, none of them merges,
    // because the middle record alone is longer than 240 bytes.
    EXPECT_EQ(Reblocked(H16({Rec(0x8000, {9}), Rec(0x8001, big), Rec(0x80FB, {7})})),
              Rec(0x8000, {9}) + "\r\n" + Rec(0x8001, big) + "\r\n" + Rec(0x80FB, {7}) +
                  "\r\n:00000001FF");
}

TEST_F(ReblockTest, CopyIsNamedFromTheLocalTime) {
    // A file holding only the end record still produces a copy.
    test::WriteFile(dir / "prog.h16", ":00000001FF");
    const auto copy = Reblock((dir / "prog.h16").string(), dir.Path(), kNow, false);
    ASSERT_EQ(copy.status, ReblockStatus::Written);
    EXPECT_EQ(copy.copy.filename().string(), "newH16_20260307080509.h16");
    // A missing input file gives the Unreadable status rather than an exception.
    EXPECT_EQ(Reblock((dir / "missing.h16").string(), dir.Path(), kNow, false).status,
              ReblockStatus::Unreadable);
}

TEST_F(ReblockTest, StartAndZeroAddressRecordsLeaveNoTrace) {
    const std::string a = Rec(0xC000, test::Run(16, 0));
    const std::string b = Rec(0xC010, test::Run(16, 16));
    const std::string expected = Reblocked(H16({a, b}));
    // Between two touching records they do not even stop the merge.
    EXPECT_EQ(Reblocked(H16({":020000040000FA", a, ":020000020000FC", b, ":040000030000C00039",
                             ":04000005000000CD2A"})),
              expected);
    EXPECT_EQ(expected, Rec(0xC000, test::Run(32, 0)) + "\r\n:00000001FF");
}

TEST_F(ReblockTest, DamagedFileIsPutToTheOperatorOnce) {
    // Line 2 has a wrong checksum, line 3 a letter in its data.
    test::WriteFile(dir / "bad.h16",
                    H16({Rec(0xC000, {1, 2}), ":01C0020003FF", ":01C00300G4FF", Rec(0xC004, {5})}));
    // The copy goes to a separate, empty folder so that a stopped run can be shown to leave
    // nothing behind.
    const auto user = dir / "User";
    std::filesystem::create_directories(user);
    for (const bool goOn : {false, true}) {
        SCOPED_TRACE(goOn);
        std::vector<std::string> faults;
        const auto copy =
            Reblock((dir / "bad.h16").string(), user, kNow, false, [&](const std::string& fault) {
                faults.push_back(fault);
                return goOn;
            });
        EXPECT_EQ(faults, std::vector<std::string>{
                              "Line 2: record checksum is 0xFF, the record's bytes need 0x3A."});
        if (!goOn) {
            EXPECT_EQ(copy.status, ReblockStatus::Stopped);
            EXPECT_TRUE(std::filesystem::is_empty(user));
            continue;
        }
        // Taken as it stands: "G4" reads as 0xF4, as the reader always had it.
        ASSERT_EQ(copy.status, ReblockStatus::Written);
        // The copy merges all five bytes from 0xC000 and keeps "G4" as typed. Its checksum is
        // 0x100 - (05+C0+01+02+03+F4+05 & 0xFF) = 0x3C.
        EXPECT_EQ(test::ReadFile(copy.copy), ":05C00000010203G4053C\r\n:00000001FF");
    }
    // Without anyone to ask, a damaged file is refused.
    EXPECT_EQ(Reblock((dir / "bad.h16").string(), user, kNow, false).status,
              ReblockStatus::Stopped);
}

// Guards a byte set by two records with different values: the image silently kept the later
// one.  It is now put to the operator like a damaged record, naming both lines.
TEST_F(ReblockTest, ByteSetTwiceToOtherValuesIsPutToTheOperator) {
    const struct {
        const char* name;
        std::vector<std::string> records;
        std::vector<std::string> faults;  // what the operator is asked
    } cases[] = {
        {"later record changes a byte",
         {Rec(0xC000, {1, 2, 3}), Rec(0xC010, {9}), Rec(0xC002, {4, 5})},
         {"Line 3: the record sets 0xC002 to 0x04, which line 1 set to 0x03."}},
        {"earlier record lies inside the later one",
         {Rec(0xC004, {7}), Rec(0xC000, {7, 7, 7, 7, 8, 7})},
         {"Line 2: the record sets 0xC004 to 0x08, which line 1 set to 0x07."}},
        {"the same values in another case", {":02C00000ABCDC6", ":01C00100cd71"}, {}},
        {"a record without data", {Rec(0xC000, {1}), Rec(0xC000, {})}, {}},
        {"one question per file",
         {Rec(0xC000, {1}), ":01C0010001FF", Rec(0xC000, {2})},
         {"Line 2: record checksum is 0xFF, the record's bytes need 0x3D."}},
    };
    const auto user = dir / "User";
    std::filesystem::create_directories(user);
    for (const auto& c : cases) {
        for (const bool goOn : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (goOn ? ", yes" : ", no"));
            test::WriteFile(dir / "two.h16", H16(c.records));
            std::vector<std::string> faults;
            const auto copy = Reblock((dir / "two.h16").string(), user, kNow, false,
                                      [&](const std::string& fault) {
                                          faults.push_back(fault);
                                          return goOn;
                                      });
            EXPECT_EQ(faults, c.faults);
            EXPECT_EQ(copy.status,
                      goOn || c.faults.empty() ? ReblockStatus::Written : ReblockStatus::Stopped);
        }
    }
}

// Unlike the damaged records above, these inputs are not put to a callback. Reblock throws
// RecordError, and no status is returned.
TEST_F(ReblockTest, IncompleteFilesEndTheLoad) {
    const struct {
        const char* name;
        std::string input;
        const char* message;
    } cases[] = {
        {"missing end record", Rec(0xC000, {1}) + "\r\n",
         "The program file has no end record :00000001FF !! \r\nPlease check h16."},
        {"empty file", "",
         "The program file has no end record :00000001FF !! \r\nPlease check h16."},
        {"empty line", Rec(0xC000, {1}) + "\r\n\r\n:00000001FF",
         "Line 2 of the program file is not a complete record !! \r\nPlease check h16."},
        {"fewer data digits than the count", ":04C000000102\r\n:00000001FF",
         "Line 1 of the program file is not a complete record !! \r\nPlease check h16."},
        {"extended address above 0xFFFF", Rec(0xC000, {1}) + "\r\n:020000040001F9\r\n",
         "Line 2 sets the extended linear address 0x0001, but addresses above 0xFFFF are not "
         "supported !! \r\nPlease check h16."},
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

// The merge reads each line's fields only after its length is known to hold them, in every
// form of record.
TEST(MergeRecordsTest, ALineShorterThanItsCountIsRefusedInEveryForm) {
    // The first line claims four data bytes but holds none.
    const std::vector<std::string_view> lines{":04C00000", ":00000001FF"};
    for (const RecordForm form :
         {RecordForm::Plain, RecordForm::AsItStands, RecordForm::Enciphered}) {
        // out is filled beforehand and must still read "kept", so the merge has to throw before it
        // appends anything.
        std::string out = "kept";
        try {
            MergeRecords(lines, out, form);
            ADD_FAILURE() << static_cast<int>(form) << ": no error";
        } catch (const RecordError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Line 1 of the program file is not a complete record !! \r\nPlease "
                      "check h16.");
        }
        EXPECT_EQ(out, "kept");
    }
}

TEST_F(ReblockTest, EncipheredFileKeepsItsChecksumLineAndRecords) {
    const std::string block(32, 'A');
    const std::string input =
        "1234\r\n:04C00000" + block + "FF\n:10C01000" + block + "3C\r\n" + ":00000001FF\r\n";
    // The leading "1234" line is copied unchanged. Records are copied without merging, with their
    // blocks and trailers as they were, and the bare \n after the first record becomes \r\n.
    EXPECT_EQ(Reblocked(input, true),
              "1234\r\n:04C00000" + block + "FF\r\n:10C01000" + block + "3C\r\n:00000001FF");
}

// The program is one 0xFF byte at 0x4000 and then the end record. Its checksum is 0x100 -
// (01+40+FF & 0xFF) = 0xC0.
TEST(UserDataOnlyProgramTest, IsOneByteAt0x4000) {
    test::TempDir dir;
    const auto path = WriteUserDataOnlyProgram(dir.Path());
    EXPECT_EQ(path.filename().string(), "user_data_dummy.h16");
    EXPECT_EQ(test::ReadFile(path), ":01400000FFC0\r\n:00000001FF");
}

}  // namespace
}  // namespace tav
