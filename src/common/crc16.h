#pragma once
// CRC-16/XMODEM: polynomial 0x1021, initial value 0, most significant bit first, no final
// inversion.  Used for the VT image checksum, the image CRC, read-back and user-data sums.
#include <cstddef>
#include <cstdint>

namespace tav {

std::uint16_t Crc16Xmodem(const std::uint8_t* data, std::size_t size, std::uint16_t crc = 0);

}  // namespace tav
