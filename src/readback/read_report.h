#pragma once
// The read-back text report, and the code rows that the viewer and the report share.
// The report's layout is fixed: the Convert button reads it back by character position.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/session_settings.h"

namespace tav::readback {

// One 16-byte row of the code memory file: where it starts in the file and the address it
// is shown at.
struct CodeRow {
    std::size_t offset;
    std::uint32_t address;
};

// The rows of a code memory file of `length` bytes for the configured type (type 8 shows the
// upper 16 KiB only; a tail shorter than 16 bytes is not a row).  With remapWindow, the
// window rows of types 1 and 3 are shown at the top of the address space, as the viewer
// does; the report gives them their offsets.
std::vector<CodeRow> CodeRows(const SessionSettings& s, std::size_t length, bool remapWindow);

// "%.4X " of the address, then the 16 bytes as "%4.2X" in four groups each led by a blank.
std::string ReportRow(std::uint32_t address, const std::uint8_t* bytes);

// The whole report, LF line ends: the items of the User Parameter view (ItemNames and
// ItemValues of the record, as the viewer built them), the code rows and the info rows.
std::string ReadReport(const SessionSettings& s, const std::vector<std::uint8_t>& code,
                       const std::vector<std::uint8_t>& info);

inline constexpr char kReportColumnHeader[] =
    "Addr   0x0 0x1 0x2 0x3  0x4 0x5 0x6 0x7  0x8 0x9 0xA 0xB  0xC 0xD 0xE 0xF\n";

}  // namespace tav::readback
