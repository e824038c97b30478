/*
 * Builds the 9-byte chip request that function trail and test mode share, and maps each command
 * code to the length of its request. The lengths returned here match the array size of each
 * command's Bytes(), so the two must change together.
 */
#include "link/commands.h"

namespace tav::link {

namespace cmd {

Request<9> ChipRequest(std::uint8_t code, std::uint8_t deviceType, std::uint32_t romSize,
                       std::uint32_t infoSize, std::uint8_t value) {
    // Only the low 16 bits of each size are sent, high byte first: a romSize of 0x1234 becomes
    // 0x12, 0x34.
    return {code,
            deviceType,
            static_cast<std::uint8_t>(romSize >> 8),
            static_cast<std::uint8_t>(romSize),
            static_cast<std::uint8_t>(infoSize >> 8),
            static_cast<std::uint8_t>(infoSize),
            value,
            0xFF,
            0xFF};
}

}  // namespace cmd

std::size_t RequestLength(std::uint8_t code) {
    // Rolling bank and AUTO take 10 bytes. The chip-level commands take 9 and pass takes 1. Any
    // code not listed yields 0.
    switch (code) {
        case cmd::ReadFile::kCode:
        case cmd::WriteFile::kCode:
        case cmd::FirmwareVersion::kCode:
            return 4;
        case cmd::Pass::kCode:
            return 1;
        case cmd::RollingBank::kCode:
        case cmd::Auto::kCode:
            return 10;
        case cmd::FunctionTrail::kCode:
        case cmd::ReadChecksum::kCode:
        case cmd::ReadIcMemory::kCode:
        case cmd::ReadInfoBlock::kCode:
        case cmd::WriteInfoBlock::kCode:
        case cmd::TestMode::kCode:
        case cmd::Tester::kCode:
        case cmd::SoftwareReset::kCode:
        case cmd::FlashStatus::kCode:
            return 9;
        default:
            return 0;
    }
}

}  // namespace tav::link
