#include "image/h16_record.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "common/cformat.h"
#include "common/hex_text.h"

namespace tav {

namespace {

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
    const char* digits = line.data() + 9;
    for (std::size_t j = 0; j < dataBytes; ++j)
        record.data[j] =
            static_cast<std::uint8_t>(HexDigit(digits[2 * j]) * 16u + HexDigit(digits[2 * j + 1]));
    record.checksum = HexByte(line.substr(line.size() - 2));
    return record;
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

bool ReadWholeFile(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace tav
