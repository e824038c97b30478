#pragma once
// How program records are enciphered for the Writer: each record is one 16-byte block,
// enciphered by itself under the e16 key, followed by a trailer byte.
//  - 16 data bytes: the block is the data, the trailer the record's own checksum.
//  - 0..15 data bytes: the block is the data, the record's checksum byte and 0xFF up to 16
//    bytes; the trailer is 0xFF.
// A longer record is first cut into pieces of at most 16 bytes (RecordPieces), each piece a
// record of its own with its own address and checksum.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/session_settings.h"

namespace tav {

struct EncipheredRecord {
    std::array<std::uint8_t, 16> block{};
    std::uint8_t trailer = 0xFF;
};

// count <= 16; data holds count bytes.
EncipheredRecord EncipherRecord(const Key16& key, std::uint8_t count, const std::uint8_t* data,
                                std::uint8_t checksum);

// The text form of a plain record line of at most 16 data bytes: the line's first nine
// characters, the enciphered block as 32 upper-case digits, the trailer as two digits.
// Throws std::invalid_argument when the line is too short for its count or holds more than
// 16 bytes.
std::string EncipherRecordLine(const Key16& key, std::string_view line);

// Checksum of a record: the two's complement of the low byte of the sum of its bytes.
std::uint8_t RecordChecksum(std::uint8_t count, std::uint16_t address, std::uint8_t type,
                            const std::uint8_t* data, std::size_t size);

struct RecordPiece {
    std::uint16_t address = 0;
    std::uint8_t count = 0;
    const std::uint8_t* data = nullptr;
    std::uint8_t checksum = 0;
};

// Consecutive pieces of at most 16 bytes; a record of 0 bytes is one piece of 0 bytes.
std::vector<RecordPiece> RecordPieces(std::uint16_t address, std::uint8_t type,
                                      const std::uint8_t* data, std::size_t count);

}  // namespace tav
