// The type-28 user data compression: segments of at most 512 bytes at 0x2000 + file offset,
// runs of three or more 0xFF bytes left out.
#include <gtest/gtest.h>

#include "image/transfer_images.h"

namespace tav {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Compressed {
    Bytes table;  // the user-data segment table
    Bytes data;   // the data part, as far as used
};

Compressed Compress(const Bytes& file) {
    SessionSettings s;
    s.SegmentImage128.assign(kSegmentImage128Size, 0xFF);
    s.gUserDataFileSize = static_cast<std::uint32_t>(file.size());
    SegmentBuilder segments(SegmentBuilder::Form::Vt, s.SegmentImage128, kUserAreaStart);
    AddCompressedUserData(segments, s, file);
    const auto area = s.SegmentImage128.begin() + kUserAreaStart;
    Compressed result;
    result.table.assign(area + 0x2000, area + 0x2000 + s.UserSegmentTableLength);
    std::size_t used = 0;
    for (std::size_t i = 0; i + 1 < result.table.size(); i += 4)
        used += (result.table[i + 2] << 8) | result.table[i + 3];
    result.data.assign(area, area + used);
    return result;
}

Bytes Fill(std::size_t size, std::initializer_list<std::pair<std::size_t, Bytes>> parts) {
    Bytes file(size, 0xFF);
    for (const auto& [at, bytes] : parts) std::copy(bytes.begin(), bytes.end(), file.begin() + at);
    return file;
}

Bytes Repeat(std::size_t n, std::uint8_t b) {
    return Bytes(n, b);
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(CompressedUserDataTest, SegmentsCoverEveryDataByte) {
    const struct {
        const char* name;
        Bytes file;
        Bytes table;
        Bytes data;
    } cases[] = {
        {"two leading 0xFF bytes belong to the segment; a run of three ends it",
         Fill(32, {{2, {0x01, 0x02}}, {8, {0x03}}}),
         {0x20, 0x00, 0x00, 0x04, 0x20, 0x08, 0x00, 0x01},
         {0xFF, 0xFF, 0x01, 0x02, 0x03}},
        {"a full segment closes at 512 bytes",
         Fill(1024, {{0, Repeat(600, 0x11)}}),
         {0x20, 0x00, 0x02, 0x00, 0x22, 0x00, 0x00, 0x58},
         Repeat(600, 0x11)},
        {"the last byte of the file closes the segment",
         Fill(512, {{500, Repeat(12, 0x44)}}),
         {0x21, 0xF4, 0x00, 0x0C},
         Repeat(12, 0x44)},
        // Guards a fault: a segment ending in 0xFF bytes at 512 once dropped the data byte
        // after it, or grew past 512 bytes.
        {"data after 0xFF bytes at the 512 mark start a new segment",
         Fill(1024, {{0, Repeat(510, 0x11)}, {512, {0x22, 0x33}}}),
         {0x20, 0x00, 0x02, 0x00, 0x22, 0x00, 0x00, 0x02},
         Join({Repeat(510, 0x11), {0xFF, 0xFF, 0x22, 0x33}})},
        {"a 0xFF byte before the mark, then data",
         Fill(1024, {{0, Repeat(511, 0x11)}, {512, Repeat(2, 0x22)}}),
         {0x20, 0x00, 0x02, 0x00, 0x22, 0x00, 0x00, 0x02},
         Join({Repeat(511, 0x11), {0xFF, 0x22, 0x22}})},
        {"no segment ends past 512 at the end of the file",
         Fill(513, {{0, Repeat(511, 0x11)}}),
         {0x20, 0x00, 0x02, 0x00},
         Join({Repeat(511, 0x11), {0xFF}})},
        // Guards a fault: the byte after a 511-byte segment and its closing run once opened a
        // 512-byte segment filled from the old window.
        {"data right after a 511-byte segment closed by three 0xFF bytes",
         Fill(1024, {{0, Repeat(511, 0x11)}, {514, {0x22}}}),
         {0x20, 0x00, 0x01, 0xFF, 0x22, 0x02, 0x00, 0x01},
         Join({Repeat(511, 0x11), {0x22}})},
        {"all 0xFF: no segment", Fill(512, {}), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Compressed result = Compress(c.file);
        EXPECT_EQ(result.table, c.table);
        EXPECT_EQ(result.data, c.data);
    }
}

TEST(CompressedUserDataTest, DataBeyondTheAreaAreRefused) {
    const char* message =
        "The user data do not fit the user data area of the Writer !! \r\nPlease check the user "
        "data.";
    Bytes isolated(8192, 0xFF);  // one byte in every four: 2048 segments, 8192 table bytes
    for (std::size_t i = 0; i < isolated.size(); i += 4) isolated[i] = 0x5A;
    for (const Bytes& file : {Bytes(8704, 0x11), isolated}) {
        try {
            Compress(file);
            ADD_FAILURE() << "no error";
        } catch (const ImageError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

}  // namespace
}  // namespace tav
