#include "image/h16_record.h"

#include <algorithm>

#include "common/cformat.h"
#include "common/hex_text.h"

namespace tav {

namespace {

// Digit values by character, 255 for a non-digit, as HexDigit gives them; the record loop
// reads every data digit, so it looks them up rather than branching.
constexpr std::array<std::uint8_t, 256> MakeDigitTable() {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = 255;
        if (c >= '0' && c <= '9') table[c] = static_cast<std::uint8_t>(c - '0');
        if (c >= 'A' && c <= 'F') table[c] = static_cast<std::uint8_t>(c - 'A' + 10);
        if (c >= 'a' && c <= 'f') table[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    }
    return table;
}
constexpr auto kDigits = MakeDigitTable();

[[noreturn]] void ThrowShort(std::size_t lineNumber) {
    throw RecordError(
        Format("Line %zu of the program file is not a complete record !! \r\nPlease check h16.",
               lineNumber));
}

}  // namespace

void ParseCountAndAddress(std::string_view line, std::size_t lineNumber, std::uint8_t& count,
                          std::uint32_t& address) {
    if (line.size() < 6) ThrowShort(lineNumber);
    count = HexByte(line.substr(1, 2));
    address = HexWord(line.substr(3, 4));
}

H16Record ParseRecord(std::string_view line, std::size_t lineNumber, bool enciphered) {
    H16Record record;
    ParseCountAndAddress(line, lineNumber, record.count, record.address);
    const std::size_t dataBytes =
        enciphered ? std::max<std::size_t>(record.count, 16) : record.count;
    if (line.size() < 11 + 2 * dataBytes) ThrowShort(lineNumber);
    record.type = HexByte(line.substr(7, 2));
    DecodeHex(line.data() + 9, dataBytes, record.data.data());
    record.checksum = HexByte(line.substr(line.size() - 2));
    return record;
}

void DecodeHex(const char* digits, std::size_t count, std::uint8_t* out) {
    for (std::size_t j = 0; j < count; ++j)
        out[j] =
            static_cast<std::uint8_t>(kDigits[static_cast<unsigned char>(digits[2 * j])] * 16u +
                                      kDigits[static_cast<unsigned char>(digits[2 * j + 1])]);
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines.push_back(text.substr(start, stop - start));
        start = next;
    }
    return lines;
}

}  // namespace tav
