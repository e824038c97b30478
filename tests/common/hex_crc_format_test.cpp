/*
 * Checks the hex text helpers, the CRC-16 XMODEM routine, printf-style Format and ShortText
 * against fixed examples and reference computations. HexByte and HexWord read a fixed number of
 * characters without validating them. The CRC is compared with its published check value and with
 * a bit-by-bit reference over many lengths, start values and an unaligned start. ShortText is
 * checked for keeping both ends of a long name and never splitting a two-byte UTF-8 character.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/cformat.h"
#include "common/crc16.h"
#include "common/hex_text.h"

namespace tav {
namespace {

// HexByte reads exactly two characters and keeps the low eight bits, so "G0" gives 255*16+0 =
// 4080, which wraps to 240, and "1" gives 16+255 = 271, which wraps to 15.
TEST(HexText, DigitsAndBytes) {
    const struct {
        const char* text;
        unsigned value;
    } bytes[] = {
        {"00", 0x00},
        {"fF", 0xFF},
        {"A5", 0xA5},
        {"G0", (255 * 16 + 0) % 256},  // an invalid digit reads as 255, no error
        {"1", (1 * 16 + 255) % 256},   // the terminator is read as the second digit
        {"123", 0x12},
    };
    for (const auto& c : bytes) EXPECT_EQ(HexByte(c.text), c.value) << c.text;
    // Only the empty string throws here; one character is still read, with its terminator as the
    // second digit.
    EXPECT_THROW(HexByte(""), std::invalid_argument);
}

TEST(HexText, Words) {
    EXPECT_EQ(HexWord("FFFF"), 0xFFFFu);
    EXPECT_EQ(HexWord("e000"), 0xE000u);
    // "123" reads as 0x1230 + 255 = 0x132F.
    EXPECT_EQ(HexWord("123"), 0x123u * 16 + 255);  // terminator as the fourth digit
    // 255*4096 = 1044480 is above 0xFFFF, so the result is not masked to 16 bits.
    EXPECT_EQ(HexWord("Z000"), 255u * 4096);       // not limited to 16 bits
    // Three characters are accepted but two or none throw, so the length check is looser than the
    // four digits read.
    EXPECT_THROW(HexWord("12"), std::invalid_argument);
    EXPECT_THROW(HexWord(""), std::invalid_argument);
}

// The digits written without a format call are those of "%02X", for every byte.
TEST(HexText, WritesWhatTheFormatWrites) {
    std::string expected, appended;
    std::vector<std::uint8_t> all;
    // Every byte value from 0 to 255 is compared, so both helpers must give two uppercase digits
    // with a leading zero, e.g. 10 gives "0A".
    for (unsigned byte = 0; byte < 256; ++byte) {
        expected += Format("%02X", byte);
        AppendHexByte(appended, static_cast<std::uint8_t>(byte));
        all.push_back(static_cast<std::uint8_t>(byte));
    }
    EXPECT_EQ(appended, expected);
    EXPECT_EQ(HexText(all.data(), all.size()), expected);
}

TEST(Crc16Xmodem, CheckValue) {
    const char* text = "123456789";
    EXPECT_EQ(Crc16Xmodem(reinterpret_cast<const std::uint8_t*>(text), 9), 0x31C3);
    // With no data and the default start, the start value comes back unchanged.
    EXPECT_EQ(Crc16Xmodem(nullptr, 0), 0);
    // Feeding in two pieces gives the same value.
    const auto* data = reinterpret_cast<const std::uint8_t*>(text);
    // The third argument is the running CRC, so the first four bytes' result seeds the last five.
    EXPECT_EQ(Crc16Xmodem(data + 4, 5, Crc16Xmodem(data, 4)), 0x31C3);
}

// The eight-bytes-at-a-time path must agree with the plain bit-by-bit definition for every
// length and starting value.
TEST(Crc16Xmodem, AgreesWithTheBitwiseDefinition) {
    // The reference works MSB first with polynomial 0x1021, no reflection and no final XOR.
    const auto bitwise = [](const std::uint8_t* data, std::size_t size, std::uint16_t crc) {
        for (std::size_t i = 0; i < size; ++i) {
            crc = static_cast<std::uint16_t>(crc ^ (data[i] << 8));
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        }
        return crc;
    };
    std::vector<std::uint8_t> data(70000);
    std::uint32_t seed = 12345;
    for (auto& byte : data)
        byte = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    // Starting at offset 3 makes the data unaligned, and lengths 0 to 40 fall below, on and
    // between multiples of eight, where a block path and its tail meet.
    for (std::size_t size = 0; size <= 40; ++size)
        for (std::uint16_t start : {0x0000, 0xFFFF, 0x1D0F})
            EXPECT_EQ(Crc16Xmodem(data.data() + 3, size, start),
                      bitwise(data.data() + 3, size, start))
                << size;
    // The 70000-byte run checks that a long input agrees too.
    EXPECT_EQ(Crc16Xmodem(data.data(), data.size()), bitwise(data.data(), data.size(), 0));
}

TEST(Format, CFormats) {
    EXPECT_EQ(Format("%4d", 7), "   7");
    EXPECT_EQ(Format("0x%.6X", 0xABCu), "0x000ABC");
    EXPECT_EQ(Format("%-6s|", "ab"), "ab    |");
    // A 5000-character result is returned whole, not cut to a fixed buffer.
    EXPECT_EQ(Format("%s", std::string(5000, 'x').c_str()).size(), 5000u);
}

TEST(ShortText, KeepsBothEndsWithinTheLimitAndWholeCharacters) {
    EXPECT_EQ(ShortText("abc", 3), "abc");
    // Limit 7 leaves 4 bytes beside the three dots, split 2 and 2: "ab" + "..." + "ij".
    EXPECT_EQ(ShortText("abcdefghij", 7), "ab...ij");
    const std::string name = "/folder/" + std::string(10000000, 'x') + "/file.h16";
    const std::string shown = ShortText(name);
    EXPECT_EQ(shown.size(), kShortTextLimit);
    EXPECT_EQ(shown.substr(0, 8), "/folder/");
    EXPECT_EQ(shown.substr(shown.size() - 9), "/file.h16");
    // "\xC3\xA9" is one character: it is kept or left out whole.
    std::string accents;
    for (int i = 0; i < 10; ++i) accents += "\xC3\xA9";
    // Each character is two bytes, so an even dots position and an even tail length show no
    // character was split; for limit 8, five bytes remain but only four can be whole characters.
    for (std::size_t limit = 4; limit < 20; ++limit) {
        const std::string cut = ShortText(accents, limit);
        EXPECT_LE(cut.size(), limit);
        const std::size_t dots = cut.find("...");
        ASSERT_NE(dots, std::string::npos);
        EXPECT_EQ(dots % 2, 0u) << limit;
        EXPECT_EQ((cut.size() - dots - 3) % 2, 0u) << limit;
    }
}

}  // namespace
}  // namespace tav
