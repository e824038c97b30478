/*
 * Reads H16 record lines by character position. ClassifyRecord decides what a line is to a reader
 * (data, end, skipped or refused) and, for a plain line, what damage it has through FindFault.
 * FindFault first tries the one-pass IsSoundRecord and only on failure looks for the specific
 * fault. ParseRecordInto decodes count, address, type, data and checksum through the shared digit
 * table, where a non-digit reads as 255. SplitLines returns views into the caller's text, so that
 * text must outlive the lines.
 */
#include "image/h16_record.h"

#include <algorithm>

#include "common/cformat.h"
#include "common/hex_text.h"

namespace tav {

namespace {

constexpr const auto& kDigits = hex_detail::kDigitValues;

[[noreturn]] void ThrowShort(std::size_t lineNumber) {
    throw RecordError(
        Format("Line %zu of the program file is not a complete record !! \r\nPlease check h16.",
               lineNumber));
}

// The field a character of a plain record belongs to, for the operator's message.
const char* FieldAt(std::size_t pos, std::size_t checksumAt) {
    if (pos < 3) return "count";
    if (pos < 7) return "address";
    if (pos < 9) return "type";
    return pos < checksumAt ? "data" : "checksum";
}

// The first character in [from, to) that is no hex digit, or `to`.
std::size_t FirstNonHex(std::string_view line, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (kDigits[static_cast<unsigned char>(line[i])] == 255) return i;
    return to;
}

std::string NotHexFault(std::string_view line, std::size_t lineNumber, std::size_t pos,
                        std::size_t checksumAt) {
    const auto c = static_cast<unsigned char>(line[pos]);
    const std::string shown = c > ' ' && c < 0x7F ? Format("'%c'", c) : Format("byte 0x%02X", c);
    return Format("Line %zu: character %zu (%s) in the %s is not a hex digit.", lineNumber, pos + 1,
                  shown.c_str(), FieldAt(pos, checksumAt));
}

// The common case in one pass: every character after the mark is a hex digit (a non-digit
// reads as 255, which shares its high bits with no digit), the length fits the count and all
// bytes sum to 0.
bool IsSoundRecord(std::string_view line) {
    // Eleven characters is the mark plus count, address, type and checksum with no data, as in
    // ":00000001FF". A sound record always has odd length, the mark plus whole digit pairs, so
    // line[i + 1] below stays inside the line.
    if (line.size() < 11 || line.size() % 2 == 0 || line[0] != ':') return false;
    unsigned seen = 0;
    unsigned sum = 0;
    for (std::size_t i = 1; i < line.size(); i += 2) {
        const unsigned high = kDigits[static_cast<unsigned char>(line[i])];
        const unsigned low = kDigits[static_cast<unsigned char>(line[i + 1])];
        // The OR of all digit values stays below 16 only when every value is 0 to 15, because a
        // single 255 sets the higher bits.
        seen |= high | low;
        // The checksum byte is summed too, so a sound record totals 0 mod 256: the end record
        // gives 0x00+0x00+0x00+0x01+0xFF = 0x100.
        sum += high * 16 + low;
    }
    const unsigned count = kDigits[static_cast<unsigned char>(line[1])] * 16u +
                           kDigits[static_cast<unsigned char>(line[2])];
    // The length must match the count exactly: a count of 0x10 needs 11 + 32 = 43 characters.
    return seen < 16 && line.size() == 11 + 2 * count && (sum & 0xFF) == 0;
}

// What is wrong with a plain record line, or nothing.  Only the first fault is told.
std::string FindFault(std::string_view line, std::size_t lineNumber) {
    // Blanks after the checksum, as an editor may leave them, are no damage.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    if (IsSoundRecord(line)) return {};
    if (line.empty() || line[0] != ':')
        return Format("Line %zu: the record does not begin with ':'.", lineNumber);
    // Clamped so that a line of one or two characters is only scanned as far as it goes.
    const std::size_t countEnd = std::min<std::size_t>(line.size(), 3);
    if (const std::size_t bad = FirstNonHex(line, 1, countEnd); bad < countEnd)
        return NotHexFault(line, lineNumber, bad, 3);
    const unsigned count = HexByte(line.substr(1, 2));
    // The data starts at character 9, so a count of 2 puts the checksum at 13 and needs a line of
    // 15.
    const std::size_t checksumAt = 9 + 2 * count;
    if (line.size() != checksumAt + 2)
        return Format("Line %zu: the count 0x%02X needs %zu characters, the line has %zu.",
                      lineNumber, count, checksumAt + 2, line.size());
    // The scan runs from the address to the end of the line, so the checksum digits are checked
    // here too.
    if (const std::size_t bad = FirstNonHex(line, 3, line.size()); bad < line.size())
        return NotHexFault(line, lineNumber, bad, checksumAt);
    unsigned sum = 0;
    for (std::size_t i = 1; i < checksumAt; i += 2)
        sum += kDigits[static_cast<unsigned char>(line[i])] * 16u +
               kDigits[static_cast<unsigned char>(line[i + 1])];
    const unsigned stated = HexByte(line.substr(checksumAt, 2));
    // The two's complement of the low byte: a sum of 0x3C5 has low byte 0xC5, which needs 0x3B.
    const unsigned needed = (0x100 - (sum & 0xFF)) & 0xFF;
    if (stated != needed)
        return Format("Line %zu: record checksum is 0x%02X, the record's bytes need 0x%02X.",
                      lineNumber, stated, needed);
    return {};
}

// Types 02 and 04 move the records after them by their value; only 0 keeps 16-bit addresses.
void ClassifyExtendedAddress(std::string_view line, std::size_t lineNumber, std::uint8_t type,
                             std::uint8_t count, RecordClass& result) {
    // The value is taken as written: count 2 gives four characters. It is upper-cased only for the
    // message.
    std::string value(line.substr(9, 2u * count));
    bool zero = true;
    for (char& c : value) {
        if (c != '0') zero = false;
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    // An all-zero value leaves addresses in 16 bits, so the record carries nothing to keep.
    if (zero) {
        result.kind = RecordKind::Skipped;
        return;
    }
    result.kind = RecordKind::Refused;
    result.refusal = Format(
        "Line %zu sets the extended %s address 0x%s, but addresses above 0xFFFF are not "
        "supported !! \r\nPlease check h16.",
        lineNumber, type == 0x04 ? "linear" : "segment", value.c_str());
}

}  // namespace

bool IsEndRecord(std::string_view line) {
    constexpr std::string_view end(kEndRecord);
    if (line.size() != end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        // Only a to f are folded, which is enough because the end record holds no other letters.
        const char c =
            line[i] >= 'a' && line[i] <= 'f' ? static_cast<char>(line[i] - 'a' + 'A') : line[i];
        if (c != end[i]) return false;
    }
    return true;
}

RecordClass ClassifyRecord(std::string_view line, std::size_t lineNumber, RecordForm form) {
    RecordClass result;
    // The end record is recognised before the form is looked at, so it ends enciphered files too.
    if (IsEndRecord(line)) {
        result.kind = RecordKind::End;
        return result;
    }
    // An enciphered line is Data with no further checks.
    if (form == RecordForm::Enciphered) return result;
    // Shorter than the data its count announces: there is nothing to take as it stands.
    if (line.size() < 9) ThrowShort(lineNumber);
    const std::uint8_t count = HexByte(line.substr(1, 2));
    // Only the data has to be present here. A line without its checksum still gets through, and
    // FindFault then names the fault.
    if (line.size() < 9 + 2u * count) ThrowShort(lineNumber);
    // AsItStands skips the damage check, and the kind is still set below.
    if (form == RecordForm::Plain) result.fault = FindFault(line, lineNumber);
    // The type is read from the line as it stands, so a damaged record still gets a kind.
    switch (const std::uint8_t type = HexByte(line.substr(7, 2))) {
        case 0x03:
        case 0x05:
            result.kind = RecordKind::Skipped;
            break;
        case 0x02:
        case 0x04:
            ClassifyExtendedAddress(line, lineNumber, type, count, result);
            break;
        default:
            break;
    }
    return result;
}

void ParseCountAndAddress(std::string_view line, std::size_t lineNumber, std::uint8_t& count,
                          std::uint32_t& address) {
    if (line.size() < 6) ThrowShort(lineNumber);
    count = HexByte(line.substr(1, 2));
    address = HexWord(line.substr(3, 4));
}

H16Record ParseRecord(std::string_view line, std::size_t lineNumber, bool enciphered) {
    H16Record record;
    ParseRecordInto(line, lineNumber, enciphered, record);
    return record;
}

void ParseRecordInto(std::string_view line, std::size_t lineNumber, bool enciphered,
                     H16Record& record) {
    ParseCountAndAddress(line, lineNumber, record.count, record.address);
    // An enciphered record always decodes a full 16-byte block: count 4 still decodes 16 bytes and
    // needs a line of at least 43 characters.
    const std::size_t dataBytes =
        enciphered ? std::max<std::size_t>(record.count, 16) : record.count;
    if (line.size() < 11 + 2 * dataBytes) ThrowShort(lineNumber);
    record.type = HexByte(line.substr(7, 2));
    DecodeHex(line.data() + 9, dataBytes, record.data.data());
    // The checksum is whatever the last two characters of the line are.
    record.checksum = HexByte(line.substr(line.size() - 2));
}

void DecodeHex(const char* digits, std::size_t count, std::uint8_t* out) {
    // Writes exactly count bytes, so out must hold that many. H16Record::data's 256 bytes cover
    // any 8-bit count.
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
        // next steps past the LF. Without one, the rest of the text is the final line and the loop
        // then ends.
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::size_t stop = end;
        // "a\r\nb" gives "a" and "b". A trailing LF adds no empty line, while "\n" alone gives one
        // empty line.
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines.push_back(text.substr(start, stop - start));
        start = next;
    }
    return lines;
}

}  // namespace tav
