#pragma once
// Hexadecimal text as the program files use it.  A character that is no hex digit reads as
// 255 (no error), as the Writer's tools always did; only a text too short to hold the field
// is an error (std::invalid_argument), which ends the operation that parses it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tav {

namespace hex_detail {
// Digit values by character, 255 for a non-digit.  The record readers call these for every
// field of every line, so they look the value up rather than branching, inline.
constexpr std::array<std::uint8_t, 256> MakeDigitValues() {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = 255;
        if (c >= '0' && c <= '9') table[c] = static_cast<std::uint8_t>(c - '0');
        if (c >= 'A' && c <= 'F') table[c] = static_cast<std::uint8_t>(c - 'A' + 10);
        if (c >= 'a' && c <= 'f') table[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    }
    return table;
}
inline constexpr std::array<std::uint8_t, 256> kDigitValues = MakeDigitValues();

[[noreturn]] void ThrowTooShort(const char* what);
}  // namespace hex_detail

// '0'-'9' -> 0-9, 'A'-'F' / 'a'-'f' -> 10-15, anything else -> 255.
inline std::uint8_t HexDigit(char c) {
    return hex_detail::kDigitValues[static_cast<unsigned char>(c)];
}

// Two digits; a one-character text reads its terminator as the second digit.  Empty: throws.
inline std::uint8_t HexByte(std::string_view text) {
    if (text.empty()) hex_detail::ThrowTooShort("HexByte: empty text");
    const char second = text.size() > 1 ? text[1] : '\0';
    return static_cast<std::uint8_t>((HexDigit(text[0]) * 16u + HexDigit(second)) % 256u);
}

// Four digits; a three-character text reads its terminator as the fourth digit.  Fewer than
// three characters: throws.  An invalid digit gives a result above 16 bits.
inline std::uint32_t HexWord(std::string_view text) {
    if (text.size() < 3) hex_detail::ThrowTooShort("HexWord: text shorter than three characters");
    const char fourth = text.size() > 3 ? text[3] : '\0';
    return HexDigit(text[0]) * 4096u + HexDigit(text[1]) * 256u + HexDigit(text[2]) * 16u +
           HexDigit(fourth);
}

// Upper-case hex text of bytes ("%02X" each).
std::string HexText(const std::uint8_t* data, std::size_t size);

// Appends the two upper-case digits of a byte ("%02X"), without a format call.
void AppendHexByte(std::string& text, std::uint8_t byte);

}  // namespace tav
