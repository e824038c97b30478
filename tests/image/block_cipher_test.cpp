/*
 * Checks the block cipher against the standard's example vectors for all three key sizes, and
 * checks the texts of the errors it raises when misused. It also tests the record encipherment
 * built on the cipher: how a record line's data becomes one enciphered block, where the record's
 * checksum ends up, and how long records are cut into pieces of sixteen bytes. The expected record
 * outputs are computed with the one-block function itself, so those tests check the record layout
 * rather than the cipher.
 */
#include "image/block_cipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/hex_text.h"
#include "image/record_cipher.h"

namespace tav {
namespace {

// Reads the text two hex digits at a time. Because the loop needs i + 1 < size, an odd last digit
// is dropped; for example, "ABC" yields one byte.
std::vector<std::uint8_t> Bytes(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(HexByte(hex.substr(i, 2)));
    return bytes;
}

std::string Hex(const std::uint8_t* data, std::size_t size) {
    return HexText(data, size);
}

TEST(BlockCipherTest, EnciphersThePublishedExamples) {
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        // The worked example and the example vectors of the standard, for 128-, 192- and
        // 256-bit keys.
        {"2B7E151628AED2A6ABF7158809CF4F3C", "3243F6A8885A308D313198A2E0370734",
         "3925841D02DC09FBDC118597196A0B32"},
        {"000102030405060708090A0B0C0D0E0F", "00112233445566778899AABBCCDDEEFF",
         "69C4E0D86A7B0430D8CDB78070B4C55A"},
        {"000102030405060708090A0B0C0D0E0F1011121314151617", "00112233445566778899AABBCCDDEEFF",
         "DDA97CA4864CDFE06EAF70A0EC0D7191"},
        {"000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F",
         "00112233445566778899AABBCCDDEEFF", "8EA2B7CA516745BFEAFC49904B496089"},
    };
    for (const auto& c : cases) {
        const auto key = Bytes(c.key);
        const auto plain = Bytes(c.plain);
        std::uint8_t out[16];
        BlockCipher cipher;
        // SetKey takes the key and block lengths in bytes: 16, 24 or 32 for the key, and 16 for
        // the block.
        cipher.SetKey(key.data(), nullptr, static_cast<int>(key.size()), 16);
        cipher.EncipherBlock(plain.data(), out);
        EXPECT_EQ(Hex(out, 16), c.cipher) << c.key;

        // The one-block function takes 128- and 256-bit keys only.
        std::uint8_t viaFunction[16] = {};
        // The free function takes the key length in bits. For a 24-byte key it leaves its output
        // as it was, so the zeroed buffer reads as 32 zero digits.
        EncipherBlock(key.data(), static_cast<int>(key.size() * 8), plain.data(), viaFunction);
        EXPECT_EQ(Hex(viaFunction, 16), key.size() == 24 ? std::string(32, '0') : c.cipher);
    }
}

TEST(BlockCipherTest, ReportsMisuseWithItsTexts) {
    const std::uint8_t key[32] = {};
    std::uint8_t block[16] = {};
    // Returns the CipherError text, or "no error" when the action completes. Exceptions of other
    // types pass through.
    auto message = [](auto&& action) {
        try {
            action();
        } catch (const CipherError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    BlockCipher cipher;
    EXPECT_EQ(message([&] { cipher.EncipherBlock(block, block); }), "Object not Initialized");
    EXPECT_EQ(message([&] { cipher.SetKey(nullptr, nullptr, 16, 16); }), "Empty key");
    EXPECT_EQ(message([&] { cipher.SetKey(key, nullptr, 20, 16); }), "Incorrect key length");
    EXPECT_EQ(message([&] { cipher.SetKey(key, nullptr, 16, 17); }), "Incorrect block length");
    // A failed key setting leaves the object unusable rather than keyed with the old key.
    EXPECT_EQ(message([&] { cipher.EncipherBlock(block, block); }), "Object not Initialized");

    // out starts equal to marker. After the 192-bit call it must still be equal, including the
    // thirteen zero bytes that follow 1, 2, 3.
    const std::uint8_t marker[16] = {1, 2, 3};
    std::uint8_t out[16] = {1, 2, 3};
    EncipherBlock(key, 192, block, out);
    EXPECT_EQ(std::memcmp(out, marker, 16), 0);
}

TEST(RecordCipherTest, SixteenByteRecordKeepsItsChecksumAsTrailer) {
    Key16 key{};
    // Gives the key bytes 0x3C up to 0x4B.
    for (std::size_t i = 0; i < 16; ++i) key[i] = static_cast<std::uint8_t>(0x3C + i);
    const std::string line = ":10C000000102030405060708090A0B0C0D0E0F10A8";
    const std::string text = EncipherRecordLine(key, line);

    const auto plain = Bytes("0102030405060708090A0B0C0D0E0F10");
    std::uint8_t expected[16];
    EncipherBlock(key.data(), 128, plain.data(), expected);
    // The first nine characters (colon, count, address and type) are kept. The data become the 32
    // hex digits of the block, and the original checksum A8 stays as the trailer.
    EXPECT_EQ(text, ":10C00000" + Hex(expected, 16) + "A8");

    // No chaining: the same bytes elsewhere encipher the same way.
    const std::string moved =
        EncipherRecordLine(key, ":10F000000102030405060708090A0B0C0D0E0F1078");
    // Characters 9 to 40 hold the block. Matching blocks at 0xC000 and 0xF000 show that the
    // address does not enter the encipherment.
    EXPECT_EQ(moved.substr(9, 32), text.substr(9, 32));
}

TEST(RecordCipherTest, ShortRecordCarriesItsChecksumInTheBlock) {
    Key16 key{};  // the all-zero start key is used like any other
    // Four bytes at 0xC000: the block is the data, the record's checksum 0x92 and eleven 0xFF.
    const std::string line = ":04C000001122334492";
    const auto plain = Bytes("1122334492FFFFFFFFFFFFFFFFFFFFFF");
    std::uint8_t expected[16];
    EncipherBlock(key.data(), 128, plain.data(), expected);
    // The enciphered line keeps its count of 04 although it now carries 16 bytes, and its trailer
    // becomes FF instead of the checksum.
    EXPECT_EQ(EncipherRecordLine(key, line), ":04C00000" + Hex(expected, 16) + "FF");

    const std::uint8_t data[] = {0x11, 0x22, 0x33, 0x44};
    // This is the binary form of the same step: count, data and checksum are passed separately,
    // and the block and trailer are returned.
    const EncipheredRecord binary = EncipherRecord(key, 4, data, 0x92);
    EXPECT_EQ(Hex(binary.block.data(), 16), Hex(expected, 16));
    EXPECT_EQ(binary.trailer, 0xFF);
}

TEST(RecordCipherTest, LongRecordsAreCutIntoPiecesOfSixteen) {
    std::uint8_t data[20];
    for (std::uint8_t i = 0; i < 20; ++i) data[i] = i;
    // Starts at 0xFFF0 - 4 = 0xFFEC with 20 bytes. The first piece is 16 bytes at 0xFFEC. The
    // second is the remaining 4 bytes at 0xFFEC + 16 = 0xFFFC, pointing 16 bytes into data.
    const auto pieces = RecordPieces(0xFFF0 - 4, 0x00, data, 20);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].address, 0xFFECu);
    EXPECT_EQ(pieces[0].count, 16);
    EXPECT_EQ(pieces[0].checksum, RecordChecksum(16, 0xFFEC, 0, data, 16));
    EXPECT_EQ(pieces[1].address, 0xFFFCu);
    EXPECT_EQ(pieces[1].count, 4);
    EXPECT_EQ(pieces[1].data, data + 16);
    // 04 + FF + FC + 10 + 11 + 12 + 13 = 0x245: checksum 0xBB.
    EXPECT_EQ(pieces[1].checksum, 0xBB);
    // Even a record with no data gives exactly one piece.
    EXPECT_EQ(RecordPieces(0x1000, 0, data, 0).size(), 1u);
}

}  // namespace
}  // namespace tav
