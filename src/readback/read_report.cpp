/*
 * Lays the read-back code memory and info block out as addressed 16-byte rows, for the viewer's
 * code list and the saved text report. CodeRows picks which offsets become rows and the address
 * each shows, ReportRow formats one row, and ReadReport joins the settings' items, code rows and
 * info rows into one text.
 */
#include "readback/read_report.h"

#include "common/cformat.h"

namespace tav::readback {

namespace {

constexpr std::size_t kRowBytes = 16;
// The width of one ReportRow with a four-digit address: 5 for address and blank, 4 group blanks
// and 64 for the bytes.
constexpr std::size_t kRuleLength = 73;

// Type 8 shows the upper half of its 32 KiB code memory.
constexpr std::size_t kType8First = 0x4000, kType8End = 0x8000;

}  // namespace

std::vector<CodeRow> CodeRows(const SessionSettings& s, std::size_t length, bool remapWindow) {
    std::vector<CodeRow> rows;
    const std::uint8_t t = s.gDeviceType;
    // Type 8 rows run from offset 0x4000 to 0x8000 or the file end, addressed from ProtectStart:
    // with ProtectStart 0x8000, offset 0x4000 shows 0x8000.
    if (t == 8) {
        for (std::size_t off = kType8First; off + kRowBytes <= std::min(length, kType8End);
             off += kRowBytes)
            rows.push_back({off, static_cast<std::uint32_t>(s.ProtectStart + off - kType8First)});
        return rows;
    }
    const std::size_t windowFirst = s.ProtectStart / kRowBytes;
    const std::size_t windowEnd = (s.ProtectStart + s.ProtectSize) / kRowBytes;
    for (std::size_t k = 0; k < length / kRowBytes; ++k) {
        const std::size_t off = k * kRowBytes;
        std::uint32_t address = static_cast<std::uint32_t>(s.ProtectStart + off);
        // With remapWindow, window rows of types 1 and 3 move to the top of 64 KiB: ProtectStart
        // 0x1000 and ProtectSize 0x800 put rows 0x100 to 0x17F at 0xF800 to 0xFFF0.
        if (t == 1 || t == 3) {
            address = static_cast<std::uint32_t>(off);
            if (remapWindow && k >= windowFirst && k < windowEnd)
                address = static_cast<std::uint32_t>(
                    ((0x10000 - s.ProtectSize) / kRowBytes + k - windowFirst) * kRowBytes);
        }
        // Addresses wrap at 16 bits: ProtectStart 0xF000 with offset 0x2000 shows 0x1000.
        rows.push_back({off, address & 0xFFFF});
    }
    return rows;
}

// No newline is added, and a group blank comes before every fourth byte.
std::string ReportRow(std::uint32_t address, const std::uint8_t* bytes) {
    // Each byte is "%4.2X": two blanks and two digits.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string row = Format("%.4X ", address);
    row.reserve(73);
    for (std::size_t i = 0; i < kRowBytes; ++i) {
        if (i % 4 == 0) row += ' ';
        row += "  ";
        row += kDigits[bytes[i] >> 4];
        row += kDigits[bytes[i] & 0x0F];
    }
    return row;
}

std::string ReadReport(const SessionSettings& s, const std::vector<std::uint8_t>& code,
                       const std::vector<std::uint8_t>& info) {
    const std::string equalsRule = std::string(kRuleLength, '=') + "\n";
    std::string text = "[IC Information]\n";
    text.reserve(74 * (code.size() + info.size()) / kRowBytes + 4096);
    for (std::size_t i = 0; i < s.ItemNames.size(); ++i) {
        const std::string& value = i < s.ItemValues.size() ? s.ItemValues[i] : std::string();
        text += Format("%20s  =\t%20s \n", s.ItemNames[i].c_str(), value.c_str());
    }
    text += "\n[Rom Data]\n";
    text += kReportColumnHeader;
    text += equalsRule;
    // With remapWindow false, types 1 and 3 list their code at plain file offsets.
    for (const CodeRow& row : CodeRows(s, code.size(), false))
        text += ReportRow(row.address, code.data() + row.offset) + "\n";
    text += std::string(kRuleLength, '-') + "\n";
    // Info rows use offsets for types 1 and 3, InfoBase plus offset otherwise, cut to 16 bits; a
    // partial last row is left out.
    const bool offsetAddresses = s.gDeviceType == 1 || s.gDeviceType == 3;
    for (std::size_t off = 0; off + kRowBytes <= info.size(); off += kRowBytes) {
        const auto address =
            static_cast<std::uint32_t>(offsetAddresses ? off : s.InfoBase + off) & 0xFFFF;
        text += ReportRow(address, info.data() + off) + "\n";
    }
    // Type 28 ends with an EEPROM Data header and rule but no rows under them.
    if (s.gDeviceType == 28) {
        text += "\n[EEPROM Data]\n";
        text += kReportColumnHeader;
        text += equalsRule;
    }
    return text;
}

}  // namespace tav::readback
