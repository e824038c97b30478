#include "common/hex_text.h"

#include <stdexcept>

namespace tav {

std::uint8_t HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    return 255;
}

namespace {
// The character at i, or the terminating NUL one past the end.
char At(std::string_view text, std::size_t i) {
    return i < text.size() ? text[i] : '\0';
}
}  // namespace

std::uint8_t HexByte(std::string_view text) {
    if (text.empty()) throw std::invalid_argument("HexByte: empty text");
    const unsigned value = HexDigit(text[0]) * 16u + HexDigit(At(text, 1));
    return static_cast<std::uint8_t>(value % 256u);
}

std::uint32_t HexWord(std::string_view text) {
    if (text.size() < 3) throw std::invalid_argument("HexWord: text shorter than three characters");
    return HexDigit(text[0]) * 4096u + HexDigit(text[1]) * 256u + HexDigit(text[2]) * 16u +
           HexDigit(At(text, 3));
}

std::string HexText(const std::uint8_t* data, std::size_t size) {
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) AppendHexByte(text, data[i]);
    return text;
}

void AppendHexByte(std::string& text, std::uint8_t byte) {
    static const char kDigits[] = "0123456789ABCDEF";
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
}

}  // namespace tav
