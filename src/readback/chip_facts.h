#pragma once
// What the read-back viewer tells about a chip: its decoded facts (product, rolling code,
// protection, options, checksums) from the code memory and info block it read, and the window
// of code rows the Code Memory view marks.
#include <cstdint>
#include <string>
#include <vector>

#include "app/session_settings.h"

namespace tav::readback {

struct ChipItem {
    std::string name;
    std::string value;
};

struct ChipFacts {
    std::vector<ChipItem> items;
    std::string others;  // the Others column of row 1: the rolling code in hex
    std::uint32_t infoBase = 0;
    std::uint32_t protectStart = 0;
    std::uint32_t protectSize = 0;
    // Types 1 and 3: the bank leaves too little room for a new program.
    bool codeSpaceWarning = false;
};

// Decodes the chip of the configured type (gDeviceType, gRomSize, ProductName, the user-data
// fields, WriterChecksum and ProtectionState of the record).  A byte the info block does not
// hold reads as 0xFF, as erased flash does.
ChipFacts DecodeChip(const SessionSettings& s, const std::vector<std::uint8_t>& code,
                     const std::vector<std::uint8_t>& info);

// The VT protection text of a ProtectionState value.
std::string VtProtectionText(std::uint8_t state);

}  // namespace tav::readback
