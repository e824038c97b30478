#include "image/h16_record.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

constexpr std::size_t kLine = 7;

// An empty fault or refusal means none is expected. A record can carry both at once, as in the
// "damaged and refused" case.
struct ClassCase {
    const char* name;
    std::string line;
    RecordForm form;
    RecordKind kind;
    std::string fault;
    std::string refusal;
};

// SCOPED_TRACE names the failing case, since all cases share one test body.
void ExpectClasses(const std::vector<ClassCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordClass got = ClassifyRecord(c.line, kLine, c.form);
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.fault, c.fault);
        EXPECT_EQ(got.refusal, c.refusal);
    }
}

// Character positions count from 1 with ':' as character 1, so the 'G' in ":04C0000001G2030432" is
// character 12. The length needed is 1 + 2 count + 4 address + 2 type + 2 per byte + 2 checksum.
// For count 0x04 that gives 19.
TEST(ClassifyRecord, FindsTheFirstFaultOfAPlainRecord) {
    const RecordForm plain = RecordForm::Plain;
    const RecordKind data = RecordKind::Data;
    ExpectClasses({
        {"sound", ":04C000000102030432", plain, data, "", ""},
        {"lower case", ":02c0a000abcd26", plain, data, "", ""},
        {"blanks after the checksum", ":04C000000102030432 \t\r", plain, data, "", ""},
        {"wrong checksum", ":04C000000102030433", plain, data,
         "Line 7: record checksum is 0x33, the record's bytes need 0x32.", ""},
        {"letter in the data", ":04C0000001G2030432", plain, data,
         "Line 7: character 12 ('G') in the data is not a hex digit.", ""},
        {"letter in the address", ":04C0X0000102030432", plain, data,
         "Line 7: character 6 ('X') in the address is not a hex digit.", ""},
        {"letter in the checksum", ":04C00000010203043Z", plain, data,
         "Line 7: character 19 ('Z') in the checksum is not a hex digit.", ""},
        {"unprintable byte",
         ":04C00000\xB5"
         "102030432",
         plain, data, "Line 7: character 10 (byte 0xB5) in the data is not a hex digit.", ""},
        {"blank inside the record", ":04C00000 102030432", plain, data,
         "Line 7: character 10 (byte 0x20) in the data is not a hex digit.", ""},
        {"no record mark", ";04C000000102030432", plain, data,
         "Line 7: the record does not begin with ':'.", ""},
        {"checksum missing", ":04C0000001020304", plain, data,
         "Line 7: the count 0x04 needs 19 characters, the line has 17.", ""},
        {"one digit too many", ":04C0000001020304320", plain, data,
         "Line 7: the count 0x04 needs 19 characters, the line has 20.", ""},
        {"empty record without checksum", ":00C00000", plain, data,
         "Line 7: the count 0x00 needs 11 characters, the line has 9.", ""},
        // Taken as it stands after the operator said so: no fault is looked for.
        {"damage taken as it stands", ":04C0000001G2030433", RecordForm::AsItStands, data, "", ""},
    });
}

// Type 01 is End only when the line is exactly the end record; a trailing blank makes it Data.
// Address types 02 and 04 are Skipped when their value is 0 and Refused otherwise. Start types 03
// and 05 are always Skipped. In enciphered form the type 04 line stays Data.
TEST(ClassifyRecord, TellsTheKindFromTheType) {
    const RecordForm plain = RecordForm::Plain;
    ExpectClasses({
        {"end record", ":00000001FF", plain, RecordKind::End, "", ""},
        // Hex digits may be of either case, in the end record too.
        {"lower-case end record", ":00000001ff", plain, RecordKind::End, "", ""},
        {"end record with a blank after it", ":00000001FF ", plain, RecordKind::Data, "", ""},
        {"extended linear address 0", ":020000040000FA", plain, RecordKind::Skipped, "", ""},
        {"extended segment address 0", ":020000020000FC", plain, RecordKind::Skipped, "", ""},
        {"start segment address", ":040000030000C00039", plain, RecordKind::Skipped, "", ""},
        {"start linear address", ":04000005000000CD2A", plain, RecordKind::Skipped, "", ""},
        {"extended linear address 1", ":020000040001F9", plain, RecordKind::Refused, "",
         "Line 7 sets the extended linear address 0x0001, but addresses above 0xFFFF are not "
         "supported !! \r\nPlease check h16."},
        {"extended segment address in lower case", ":02000002100aE2", plain, RecordKind::Refused,
         "",
         "Line 7 sets the extended segment address 0x100A, but addresses above 0xFFFF are not "
         "supported !! \r\nPlease check h16."},
        {"damaged and refused", ":020000040001FF", plain, RecordKind::Refused,
         "Line 7: record checksum is 0xFF, the record's bytes need 0xF9.",
         "Line 7 sets the extended linear address 0x0001, but addresses above 0xFFFF are not "
         "supported !! \r\nPlease check h16."},
        {"any other type is data", ":0100000610E9", plain, RecordKind::Data, "", ""},
        // Cipher text: the type is the Writer's and the checksum a filler.
        {"enciphered", ":020000040001" + std::string(32, 'A') + "FF", RecordForm::Enciphered,
         RecordKind::Data, "", ""},
        {"enciphered end", ":00000001FF", RecordForm::Enciphered, RecordKind::End, "", ""},
    });
}

// None of these lines holds all the data its count announces; "" and ":0" hold no full count at
// all. Such a line throws rather than returning a length fault.
TEST(ClassifyRecord, LineTooShortForItsDataCannotBeTaken) {
    for (const std::string line : {"", ":0", ":00C000", ":04C0000001", ":04C000000102030"}) {
        try {
            // Called without a form, so the form argument has a default.
            ClassifyRecord(line, kLine);
            // ADD_FAILURE records the miss and lets the loop go on with the remaining lines.
            ADD_FAILURE() << line << ": no error";
        } catch (const RecordError& e) {
            EXPECT_STREQ(e.what(),
                         "Line 7 of the program file is not a complete record !! \r\nPlease "
                         "check h16.");
        }
    }
}

}  // namespace
}  // namespace tav
