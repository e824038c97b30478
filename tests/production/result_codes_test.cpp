/*
 * Checks how Writer result codes become text. Each IC type maps to one of three tables, A, B or C,
 * and any type not listed for A or C falls to B. Within a table a code has a name, or an empty
 * name where the table has none. Codes from 0x20 up have no name in any table. The fail box text
 * joins the code and its name.
 */
#include "production/result_codes.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

// Types 1 and 3 use A, six listed types use C, and every other type tried, including 0 and 255 and
// the gaps 26 and 29, uses B.
TEST(ResultCodes, EachTypeUsesItsFamilysTable) {
    for (int type : {1, 3}) EXPECT_EQ(ResultTableFor(type), ResultTable::A) << type;
    for (int type : {25, 27, 28, 30, 31, 32})
        EXPECT_EQ(ResultTableFor(type), ResultTable::C) << type;
    for (int type : {0, 2, 7, 26, 29, 33, 255})
        EXPECT_EQ(ResultTableFor(type), ResultTable::B) << type;
}

// The same code can differ by table: 0x06 reads ERR_HIRC, ERR_TrimCode or ERR_EepromVerify, and
// 0x10 has a name for type 32 but none for types 1 and 2.
TEST(ResultCodes, NamesComeFromTheTypesTable) {
    const struct {
        int type;
        int code;
        const char* name;
    } cases[] = {
        {1, 0x00, "NO_ERR"},
        {1, 0x05, "ERR_Rolling"},
        {3, 0x06, "ERR_HIRC"},
        {7, 0x06, "ERR_TrimCode"},
        {28, 0x06, "ERR_EepromVerify"},
        {1, 0x09, "ERR_Info"},
        {2, 0x09, "ERR_Write_Info"},
        {25, 0x09, "ERR_BL_Password"},
        {3, 0x0B, "ERR_BANK"},
        {20, 0x0A, "ERR_PinCount/ERR_Product"},
        {31, 0x0D, "ERR_Erase"},
        {2, 0x0F, "Roll_END"},
        {32, 0x10, "ERR_SetProction"},
        {1, 0x10, ""},
        {2, 0x10, ""},
        {28, 0x11, ""},
        {2, 0x1E, ""},
        {1, 0x1F, "Tav Checksum Not Match"},
        {2, 0x1F, "Tav Checksum Not Match"},
        {30, 0x1F, "Tav Checksum Not Match"},
        {2, 0x20, ""},
        {28, 0xFF, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResultCodeName(c.type, c.code), c.name) << c.type << " " << c.code;
}

// The tables end at 0x1F; every code the Writer may send beyond them has no name.
TEST(ResultCodes, CodesPastTheTablesHaveNoName) {
    for (int type : {1, 2, 28})
        for (int code = 0x20; code < 256; ++code)
            EXPECT_EQ(ResultCodeName(type, code), "") << type << " " << code;
}

// Two lower-case hex digits, then the name and two spaces; an empty name leaves three spaces
// before the "!!!".
TEST(ResultCodes, FailTextShowsTheCodeInLowerCaseHexAndTheName) {
    EXPECT_EQ(ProcessFailText(1, 0x05), "Process Fail, ErrCode=0x05, ERR_Rolling  !!!");
    EXPECT_EQ(ProcessFailText(28, 0x11), "Process Fail, ErrCode=0x11,   !!!");
    EXPECT_EQ(ProcessFailText(2, 0x1F), "Process Fail, ErrCode=0x1f, Tav Checksum Not Match  !!!");
}

}  // namespace
}  // namespace tav
