/*
 * Turns plain program records into the 16-byte enciphered blocks the Writer takes, and cuts long
 * records into pieces. EncipherRecordLine reads a text record line and hands its bytes and
 * checksum to EncipherRecord, which pads and enciphers them. RecordPieces splits a record into
 * pieces of at most 16 bytes, each with a checksum from RecordChecksum.
 */
#include "image/record_cipher.h"

#include <algorithm>
#include <stdexcept>

#include "common/hex_text.h"
#include "image/block_cipher.h"

namespace tav {

EncipheredRecord EncipherRecord(const Key16& key, std::uint8_t count, const std::uint8_t* data,
                                std::uint8_t checksum) {
    if (count > 16) throw std::invalid_argument("a record block holds at most 16 bytes");
    std::array<std::uint8_t, 16> plain;
    // Bytes past the data and the checksum stay 0xFF: a 5-byte record enciphers its 5 bytes, the
    // checksum at index 5, then ten 0xFF bytes.
    plain.fill(0xFF);
    EncipheredRecord result;
    for (std::size_t i = 0; i < count; ++i) plain[i] = data[i];
    if (count == 16) {
        result.trailer = checksum;
    } else {
        plain[count] = checksum;
        result.trailer = 0xFF;
    }
    EncipherBlock(key.data(), 128, plain.data(), result.block.data());
    return result;
}

std::string EncipherRecordLine(const Key16& key, std::string_view line) {
    if (line.size() < 3) throw std::invalid_argument("record line too short");
    const std::uint8_t count = HexByte(line.substr(1, 2));
    // A line holds nine header characters, two digits per byte and two checksum digits, so 16
    // bytes need at least 43 characters.
    if (count > 16 || line.size() < 11u + 2u * count)
        throw std::invalid_argument("record line too short or too long for one block");
    std::uint8_t data[16];
    for (std::size_t j = 0; j < count; ++j) data[j] = HexByte(line.substr(9 + 2 * j, 2));
    // The checksum is the last two characters of the line, as the record image takes it.
    const std::uint8_t checksum = HexByte(line.substr(line.size() - 2));
    const EncipheredRecord record = EncipherRecord(key, count, data, checksum);
    // The count field is kept as it stood, though 32 block digits follow it.
    std::string text(line.substr(0, 9));
    text += HexText(record.block.data(), record.block.size());
    if (count == 16)
        text += line.substr(line.size() - 2);
    else
        text += "FF";
    return text;
}

std::uint8_t RecordChecksum(std::uint8_t count, std::uint16_t address, std::uint8_t type,
                            const std::uint8_t* data, std::size_t size) {
    unsigned sum = count + (address >> 8) + (address & 0xFF) + type;
    for (std::size_t i = 0; i < size; ++i) sum += data[i];
    // Example: count 2, address 0x1234, type 0 and data 01 02 sum to 0x4B, giving 0xB5; a sum
    // whose low byte is 0 gives 0x100, which the cast turns into 0.
    return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

std::vector<RecordPiece> RecordPieces(std::uint16_t address, std::uint8_t type,
                                      const std::uint8_t* data, std::size_t count) {
    std::vector<RecordPiece> pieces;
    std::size_t offset = 0;
    // The loop runs once even for count 0. Example: 40 bytes give pieces of 16, 16 and 8 at
    // address, address+16 and address+32; each piece points into data, which must outlive them.
    do {
        RecordPiece piece;
        piece.address = static_cast<std::uint16_t>(address + offset);
        piece.count = static_cast<std::uint8_t>(std::min<std::size_t>(16, count - offset));
        piece.data = data + offset;
        piece.checksum = RecordChecksum(piece.count, piece.address, type, piece.data, piece.count);
        pieces.push_back(piece);
        offset += piece.count;
    } while (offset < count);
    return pieces;
}

}  // namespace tav
