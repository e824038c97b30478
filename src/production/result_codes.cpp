/*
 * Names the result codes a Writer answers with by choosing one of three 32-entry name tables from
 * the IC type and indexing it with the code. ResultTableFor maps a device type to a table, and
 * ResultCodeName does the range-checked lookup. Both ProcessFailText overloads build the failure
 * text from that name. The three-argument form first checks the reply code and, when it is not the
 * AUTO reply code, shows the code with no name. Nothing is shared but the constant tables.
 */
#include "production/result_codes.h"

#include <array>

#include "common/cformat.h"
#include "link/commands.h"

namespace tav {

namespace {

using NameTable = std::array<const char*, 32>;

// Codes 0x00..0x0F, then the codes without a name, then the checksum mismatch at 0x1F.
constexpr NameTable kTableA = {"NO_ERR",
                               "ERR_EnterTest",
                               "ERR_TestMode",
                               "ERR_Blank",
                               "ERR_Verify",
                               "ERR_Rolling",
                               "ERR_HIRC",
                               "ERR_BG",
                               "ERR_LVD",
                               "ERR_Info",
                               "ERR_PinCount/ERR_Product",
                               "ERR_BANK",
                               "ERR_CPVersion",
                               "ERR_Erase",
                               "ERR_FailDie",
                               "Roll_END",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "Tav Checksum Not Match"};

// Same layout as kTableA; codes 0x06 to 0x09 and 0x0B carry other names, and every slot from 0x10
// to 0x1E is empty.
constexpr NameTable kTableB = {"NO_ERR",
                               "ERR_EnterTest",
                               "ERR_TestMode",
                               "ERR_Blank",
                               "ERR_Verify",
                               "ERR_Rolling",
                               "ERR_TrimCode",
                               "ERR_OCD_Password",
                               "ERR_OCD_Disable",
                               "ERR_Write_Info",
                               "ERR_PinCount/ERR_Product",
                               "ERR_H16Verify",
                               "ERR_CPVersion",
                               "ERR_Erase",
                               "ERR_FailDie",
                               "Roll_END",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "Tav Checksum Not Match"};

// Like kTableB except for the names at 0x06 and 0x09 and a named code at 0x10, so only 0x11 to
// 0x1E are empty here.
constexpr NameTable kTableC = {"NO_ERR",
                               "ERR_EnterTest",
                               "ERR_TestMode",
                               "ERR_Blank",
                               "ERR_Verify",
                               "ERR_Rolling",
                               "ERR_EepromVerify",
                               "ERR_OCD_Password",
                               "ERR_OCD_Disable",
                               "ERR_BL_Password",
                               "ERR_PinCount/ERR_Product",
                               "ERR_H16Verify",
                               "ERR_CPVersion",
                               "ERR_Erase",
                               "ERR_FailDie",
                               "Roll_END",
                               "ERR_SetProction",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "Tav Checksum Not Match"};

}  // namespace

// Types 1 and 3 use table A; the listed types 25, 27, 28, 30, 31 and 32 use table C; every other
// value, 0 and 26 included, falls to B.
ResultTable ResultTableFor(std::uint8_t deviceType) {
    switch (deviceType) {
        case 1:
        case 3:
            return ResultTable::A;
        case 25:
        case 27:
        case 28:
        case 30:
        case 31:
        case 32:
            return ResultTable::C;
        default:
            return ResultTable::B;
    }
}

std::string_view ResultCodeName(std::uint8_t deviceType, std::uint8_t code) {
    // Codes of 32 and up lie past the end of every table and give an empty view instead of an
    // out-of-range index; codes 0x10 to 0x1E give the tables' empty strings, so callers see no
    // name either way. The view refers to a string literal, so it stays valid after the call.
    if (code >= 32) return {};
    switch (ResultTableFor(deviceType)) {
        case ResultTable::A:
            return kTableA[code];
        case ResultTable::C:
            return kTableC[code];
        case ResultTable::B:
            // B breaks out to the final return, which also serves as the path for any other
            // enumerator value.
            break;
    }
    return kTableB[code];
}

std::string ProcessFailText(std::uint8_t deviceType, std::uint8_t code) {
    // Copied into a std::string because %s needs a terminated string, which a string_view need not
    // be; type 1 with code 0x04 gives "Process Fail, ErrCode=0x04, ERR_Verify  !!!", and an
    // unnamed code leaves nothing before the two spaces.
    const std::string name(ResultCodeName(deviceType, code));
    return Format("Process Fail, ErrCode=0x%.2x, %s  !!!", code, name.c_str());
}

std::string ProcessFailText(std::uint8_t deviceType, std::uint8_t replyCode, std::uint8_t code) {
    // Only a reply whose first byte is the AUTO reply code carries a result to name; any other
    // first byte is shown in upper-case hex as a wrong reply code, and the code, in lower-case
    // hex, stays unnamed.
    if (replyCode == link::cmd::Auto::kReplyCode) return ProcessFailText(deviceType, code);
    return Format("Process Fail, ErrCode=0x%.2x, Wrong Reply Code 0x%.2X  !!!", code, replyCode);
}

}  // namespace tav
