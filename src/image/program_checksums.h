#pragma once
// The H16 checksums of the program image that the operator compares.
#include <cstdint>
#include <vector>

namespace tav {

// Sum of every byte, 0xFF included.
std::uint32_t ByteSum(const std::vector<std::uint8_t>& image);
// Sum of each byte XOR the low byte of its index.
std::uint32_t AddressWeightedSum(const std::vector<std::uint8_t>& image);

}  // namespace tav
