/*
 * Out-of-line parts of the hex helpers: the throw behind the length checks, and upper-case hex
 * output built from a digit table.
 */
#include "common/hex_text.h"

#include <stdexcept>

namespace tav {

[[noreturn]] void hex_detail::ThrowTooShort(const char* what) {
    throw std::invalid_argument(what);
}

std::string HexText(const std::uint8_t* data, std::size_t size) {
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) AppendHexByte(text, data[i]);
    return text;
}

void AppendHexByte(std::string& text, std::uint8_t byte) {
    static const char kDigits[] = "0123456789ABCDEF";
    // The high nibble comes first, so 0x3C gives '3' then 'C'.
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
}

}  // namespace tav
