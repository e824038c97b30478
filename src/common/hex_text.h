#pragma once
// Hexadecimal text as the program files use it.  A character that is no hex digit reads as
// 255 (no error), as the Writer's tools always did; only a text too short to hold the field
// is an error (std::invalid_argument), which ends the operation that parses it.
#include <cstdint>
#include <string>
#include <string_view>

namespace tav {

// '0'-'9' -> 0-9, 'A'-'F' / 'a'-'f' -> 10-15, anything else -> 255.
std::uint8_t HexDigit(char c);

// Two digits; a one-character text reads its terminator as the second digit.  Empty: throws.
std::uint8_t HexByte(std::string_view text);

// Four digits; a three-character text reads its terminator as the fourth digit.  Fewer than
// three characters: throws.  An invalid digit gives a result above 16 bits.
std::uint32_t HexWord(std::string_view text);

// Upper-case hex text of bytes ("%02X" each).
std::string HexText(const std::uint8_t* data, std::size_t size);

// Appends the two upper-case digits of a byte ("%02X"), without a format call.
void AppendHexByte(std::string& text, std::uint8_t byte);

}  // namespace tav
