#pragma once
// The result codes the Writer answers to a process command, and their names.  The names
// differ by chip family: one table for the two oldest KR parts, one for the VT family and one
// for every other type.
#include <cstdint>
#include <string>
#include <string_view>

namespace tav {

enum class ResultTable { A, B, C };

// Result codes the program itself acts on.
constexpr std::uint8_t kResultPass = 0x00;
constexpr std::uint8_t kResultRollEnd = 0x0F;  // the rolling code reached its end value

// The table that names the result codes of this IC type.
ResultTable ResultTableFor(std::uint8_t deviceType);

// The name of a result code for this IC type; empty for codes without a name.
std::string_view ResultCodeName(std::uint8_t deviceType, std::uint8_t code);

// "Process Fail, ErrCode=0x.., NAME  !!!", the text shown for a failed piece.
std::string ProcessFailText(std::uint8_t deviceType, std::uint8_t code);
// The same for a whole reply: one whose first byte is not the process reply code is no
// result at all, and its code names nothing ("NO_ERR" would read as a pass).
std::string ProcessFailText(std::uint8_t deviceType, std::uint8_t replyCode, std::uint8_t code);

}  // namespace tav
