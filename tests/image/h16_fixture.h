#pragma once
// Small H16 files for the image tests.
#include <cstdint>
#include <string>
#include <vector>

#include "common/cformat.h"

namespace tav::test {

// One record line with its checksum, no line end.
inline std::string Rec(std::uint16_t address, const std::vector<std::uint8_t>& data,
                       std::uint8_t type = 0) {
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    std::string line = Format(":%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
    for (std::uint8_t b : data) {
        line += Format("%02X", b);
        sum += b;
    }
    return line + Format("%02X", (0x100 - (sum & 0xFF)) & 0xFF);
}

// Records joined with CR LF and closed by the end record.
inline std::string H16(const std::vector<std::string>& records) {
    std::string text;
    for (const auto& r : records) text += r + "\r\n";
    return text + ":00000001FF\r\n";
}

inline std::vector<std::uint8_t> Run(std::size_t count, std::uint8_t first, int step = 1) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + step * static_cast<int>(i));
    return bytes;
}

}  // namespace tav::test
