#pragma once
// The H16 checksums of the program image that the operator compares.
#include <cstdint>
#include <string>
#include <vector>

#include "app/session_settings.h"

namespace tav {

// Sum of every byte, 0xFF included.
std::uint32_t ByteSum(const std::vector<std::uint8_t>& image);
// Sum of each byte XOR the low byte of its index.
std::uint32_t AddressWeightedSum(const std::vector<std::uint8_t>& image);

// The message lines that report the checksums after a load, a project and a download: the
// Tav, H16 and user-data checksums for type 28 with user data, else H16, info and their sum.
std::vector<std::string> ChecksumLines(const SessionSettings& settings);

}  // namespace tav
