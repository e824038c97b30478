#include "sim/received_download.h"

#include <algorithm>
#include <optional>

#include "common/crc16.h"
#include "image/program_checksums.h"
#include "image/record_cipher.h"
#include "image/transfer_images.h"
#include "image/type_groups.h"

namespace tav::sim {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMessageLength = 64;
// Type 28: the compressed user data's table follows its data part at 0x18000.
constexpr std::size_t kUserTableStart = kUserAreaStart + 0x2000;
// The VT8302's user-data area: 8 KiB from address 0x2000.
constexpr std::uint32_t kUserDataBase = 0x2000;
constexpr std::size_t kUserDataAreaSize = 0x2000;
// A user-data line of the other VT types: 16 bytes and an erased 17th.
constexpr std::uint32_t kUserLineStored = 17;
// The rolling-code area of the KR35XX types that skip it, below their code window.
constexpr std::uint32_t kRollingAreaStart = 0x7E80;
constexpr std::uint32_t kRollingAreaEnd = 0x7EFF;
// The VT record chains are split by trying lengths; this bounds the tries of one download.
constexpr int kSplitBudget = 1 << 16;

bool IsVtType(std::uint8_t type) {
    return OffersE16(type);  // the VT family: 25, 27, 28, 30, 31, 32
}

// What the configuration block declares.
struct Declared {
    std::uint8_t type = 0;
    std::uint32_t romSize = 0;
    std::uint32_t h16Checksum = 0;
    std::uint32_t infoChecksum = 0;
    std::uint32_t tableLength = 0;  // SegmentTableLength
    std::uint32_t hexSize = 0;      // gHexSize
    bool vt = false;
    bool recordForm = false;  // VT: the program came as the binary record image
    bool enciphered = false;  // VT: the e16 option
    bool haveUserData = false;
    bool onlyUserData = false;
    std::uint32_t userStart = 0;        // other VT types: the area's start address
    std::uint32_t userPages = 0;        // other VT types: the area in 512-byte pages
    std::uint32_t userTableLength = 0;  // type 28: UserSegmentTableLength
    std::uint32_t userChecksum = 0;
};

std::uint32_t Le(const Bytes& b, std::size_t at, std::size_t n) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (at + i < b.size()) value |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
    return value;
}

std::uint32_t Be16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] << 8 | b[at + 1]);
}

Declared ReadDeclared(const Bytes& block) {
    Declared d;
    d.type = static_cast<std::uint8_t>(Le(block, 2, 1));
    d.romSize = Le(block, 5, 2);
    if (d.romSize == 0) d.romSize = 0x10000;  // 64 KiB does not fit the 16-bit field
    d.h16Checksum = Le(block, 9, 4);
    d.infoChecksum = Le(block, 13, 4);
    d.tableLength = Le(block, 38, 3);
    d.hexSize = Le(block, kMessageLength, 3);
    d.vt = IsVtType(d.type);
    if (d.vt) {
        const auto typeCfg = Le(block, 34, 1);
        d.recordForm = typeCfg & 0x80;
        d.enciphered = !(typeCfg & 0x02);
        d.haveUserData = Le(block, kMessageLength + 36, 1) != 0;
        d.onlyUserData = Le(block, kMessageLength + 37, 1) != 0;
        d.userStart = d.userTableLength = Le(block, kMessageLength + 38, 2);
        d.userPages = Le(block, kMessageLength + 40, 1);
        d.userChecksum = Le(block, kMessageLength + 41, 3);
    }
    return d;
}

bool AllErased(const Bytes& b, std::size_t from, std::size_t to) {
    return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(from),
                       b.begin() + static_cast<std::ptrdiff_t>(to),
                       [](std::uint8_t x) { return x == 0xFF; });
}

// The code memory as the chip is to get it.
class CodeMemory {
  public:
    explicit CodeMemory(std::uint32_t romSize) : base_(0x10000 - romSize), bytes_(romSize, 0xFF) {}
    std::uint32_t Base() const { return base_; }
    bool Holds(std::uint32_t address, std::size_t n) const {
        return address >= base_ && address + n <= 0x10000;
    }
    // False when a byte would fall outside the code memory.
    bool Store(std::uint32_t address, const std::uint8_t* data, std::size_t n) {
        if (!Holds(address, n)) return false;
        std::copy_n(data, n, bytes_.begin() + (address - base_));
        return true;
    }
    std::uint8_t& At(std::uint32_t address) { return bytes_[address - base_]; }
    Bytes& All() { return bytes_; }

  private:
    std::uint32_t base_;
    Bytes bytes_;
};

struct Segment {
    std::uint32_t address;
    std::uint32_t length;
    std::size_t data;  // offset of its bytes in the image
};

// The segment table at tableStart, `length` bytes of address and length pairs (most
// significant byte first) whose data lie packed from offset 0 up to the table; a program
// without records has a table of one zero length.  Every byte after the data and after the
// table, up to areaEnd, is still erased, so a length declared too short or too long shows.
std::optional<std::vector<Segment>> ReadSegments(const Bytes& image, std::size_t tableStart,
                                                 std::uint32_t length, std::size_t areaEnd,
                                                 std::uint32_t longest) {
    if (tableStart + length > areaEnd) return std::nullopt;
    std::vector<Segment> segments;
    std::size_t data = 0;
    if (length == 2) {
        if (Be16(image, tableStart) != 0) return std::nullopt;
    } else {
        if (length == 0 || length % 4 != 0) return std::nullopt;
        for (std::size_t t = tableStart; t < tableStart + length; t += 4) {
            const Segment s{Be16(image, t), Be16(image, t + 2), data};
            if (s.length > longest || data + s.length > tableStart) return std::nullopt;
            segments.push_back(s);
            data += s.length;
        }
    }
    if (!AllErased(image, data, tableStart) || !AllErased(image, tableStart + length, areaEnd))
        return std::nullopt;
    return segments;
}

std::uint8_t CheckKr35xx(const Declared& d, const Bytes& image, CodeMemory& code) {
    if (image.size() != kSegmentImage64Size) return kErrH16Verify;
    const auto segments =
        ReadSegments(image, kKrTableStart, d.tableLength, kSegmentImage64Size, kMaxSegment);
    if (!segments) return kErrH16Verify;
    for (const Segment& s : *segments) {
        // Records in the rolling-code area travel in the image but are no program bytes.
        if (SkipsRollingArea(d.type) && s.address < code.Base() && s.address >= kRollingAreaStart &&
            s.address <= kRollingAreaEnd)
            continue;
        if (!code.Store(s.address, image.data() + s.data, s.length)) return kErrH16Verify;
    }
    return AddressWeightedSum(code.All()) == d.h16Checksum ? 0 : kErrChecksum;
}

// The binary record image: per record ':', count, address, type, data, checksum byte (an
// enciphered record carries a 16-byte block and a trailer instead), closed by the end record
// exactly where the declared size ends.
std::uint8_t ReadRecordImage(const Declared& d, const Bytes& image, CodeMemory& code) {
    // Type 28 with user data sends the 128 KiB image with the user data at 0x18000.
    const bool userArea = d.type == kCompressedUserDataType && d.haveUserData;
    const std::size_t size = userArea ? kSegmentImage128Size : (d.hexSize + 511) / 512 * 512;
    if (d.hexSize < 6 || image.size() != size || d.hexSize > (userArea ? kUserAreaStart : size))
        return kErrH16Verify;
    const bool cipher = d.vt && d.enciphered;
    for (std::size_t p = 0;;) {
        if (p + 6 > d.hexSize || image[p] != 0x3A) return kErrH16Verify;
        const std::uint8_t count = image[p + 1];
        const auto address = static_cast<std::uint16_t>(Be16(image, p + 2));
        const std::uint8_t type = image[p + 4];
        if (type == 0x01)
            return count == 0 && address == 0 && image[p + 5] == 0xFF && p + 6 == d.hexSize
                       ? 0
                       : kErrH16Verify;
        const std::size_t stored = cipher ? 16 : count;
        if (p + 5 + stored + 1 > d.hexSize) return kErrH16Verify;
        const std::uint8_t* data = image.data() + p + 5;
        if (cipher) {
            if (!code.Holds(address, 1)) return kErrH16Verify;
        } else if (data[count] != RecordChecksum(count, address, type, data, count) ||
                   !code.Store(address, data, count)) {
            return kErrH16Verify;
        }
        p += 5 + stored + 1;
    }
}

struct VtRecord {
    std::uint32_t address;
    std::size_t offset;
    std::size_t count;
};

// The records of one VT segment: each stores its data and then its record checksum, and each
// after the first starts at the last address of the one before.  The lengths are found by the
// checksums, trying the longest first (a segment is mostly one record).
bool SplitVtSegment(const std::uint8_t* bytes, const std::vector<unsigned>& sums, std::size_t at,
                    std::size_t end, std::uint32_t address, std::vector<VtRecord>& out,
                    int& budget) {
    if (at == end) return true;
    for (std::size_t count = std::min<std::size_t>(end - at - 1, 255);; --count) {
        if (--budget < 0) return false;
        const unsigned sum =
            count + (address >> 8) + (address & 0xFF) + sums[at + count] - sums[at];
        if (bytes[at + count] == static_cast<std::uint8_t>(0x100 - (sum & 0xFF))) {
            out.push_back({address, at, count});
            if (SplitVtSegment(bytes, sums, at + count + 1, end, address + count - 1, out, budget))
                return true;
            out.pop_back();
        }
        if (count == 0) return false;
    }
}

// The VT segment image: the program's records, then for the VT types other than 28 with user
// data one 17-byte segment per 16-byte line of the user data, in the declared area.
std::uint8_t ReadVtSegments(const Declared& d, const Bytes& image, CodeMemory& code) {
    if (image.size() != kSegmentImage128Size) return kErrH16Verify;
    const bool userArea = d.type == kCompressedUserDataType && d.haveUserData;
    const auto segments =
        ReadSegments(image, kVtTableStart, d.tableLength,
                     userArea ? kUserAreaStart : kSegmentImage128Size, kMaxSegment + 1);
    if (!segments) return kErrH16Verify;

    std::size_t lines = 0;
    if (d.haveUserData && !userArea) {
        // The lines are the last segments, from the area's start on.
        std::size_t first = segments->size();
        while (first > 0 && (*segments)[first - 1].length == kUserLineStored &&
               (*segments)[first - 1].address != d.userStart)
            --first;
        if (first == 0 || (*segments)[first - 1].address != d.userStart) return kErrH16Verify;
        lines = segments->size() - --first;
        if (16 * lines > 512 * d.userPages) return kErrH16Verify;
    }

    std::vector<unsigned> sums(image.size() + 1, 0);
    std::vector<VtRecord> records;
    int budget = kSplitBudget;
    for (std::size_t i = 0; i + lines < segments->size(); ++i) {
        const Segment& s = (*segments)[i];
        if (d.enciphered) {
            // Cipher text: only the chip can split it into records.
            if (!code.Holds(s.address, 1)) return kErrH16Verify;
            continue;
        }
        for (std::size_t k = 0; k < s.length; ++k)
            sums[s.data + k + 1] = sums[s.data + k] + image[s.data + k];
        records.clear();
        if (s.length == 0 || !SplitVtSegment(image.data(), sums, s.data, s.data + s.length,
                                             s.address, records, budget))
            return kErrH16Verify;
        for (const VtRecord& r : records)
            if (!code.Store(r.address, image.data() + r.offset, r.count)) return kErrH16Verify;
    }
    for (std::size_t k = 0; k < lines; ++k) {
        const Segment& s = (*segments)[segments->size() - lines + k];
        if (s.length != kUserLineStored || s.address != d.userStart + 16 * k ||
            image[s.data + 16] != 0xFF || !code.Holds(s.address, 16))
            return kErrH16Verify;
        // A user-data byte never lands on a program byte.
        for (std::uint32_t j = 0; j < 16; ++j) {
            std::uint8_t& byte = code.At(s.address + j);
            if (byte != 0xFF) return kErrH16Verify;
            byte = image[s.data + j];
        }
    }
    return 0;
}

// Type 28: the user data compressed at 0x18000, their table (per segment its address, 0x2000
// plus the offset in the area, and its length) at 0x1A000, unpacked into the 8 KiB area.
std::uint8_t UnpackUserData(const Declared& d, const Bytes& image, Bytes& area) {
    const std::uint32_t length = d.userTableLength;
    if (image.size() != kSegmentImage128Size || length % 4 != 0 ||
        kUserTableStart + length > image.size())
        return kErrH16Verify;
    area.assign(kUserDataAreaSize, 0xFF);
    std::size_t data = kUserAreaStart;
    for (std::size_t t = kUserTableStart; t < kUserTableStart + length; t += 4) {
        const std::uint32_t address = Be16(image, t);
        const std::uint32_t n = Be16(image, t + 2);
        if (n == 0 || n > kMaxSegment || address < kUserDataBase ||
            address - kUserDataBase + n > kUserDataAreaSize || data + n > kUserTableStart)
            return kErrH16Verify;
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(data), n,
                    area.begin() + (address - kUserDataBase));
        data += n;
    }
    if (!AllErased(image, data, kUserTableStart) ||
        !AllErased(image, kUserTableStart + length, image.size()))
        return kErrH16Verify;
    return 0;
}

std::uint8_t CheckVt(const Declared& d, const Bytes& image, CodeMemory& code, Bytes& userData) {
    const std::uint8_t framing =
        d.recordForm ? ReadRecordImage(d, image, code) : ReadVtSegments(d, image, code);
    if (framing) return framing;
    const bool userArea = d.type == kCompressedUserDataType && d.haveUserData;
    if (userArea)
        if (const std::uint8_t error = UnpackUserData(d, image, userData)) return error;
    // Programming only the user data, the block carries no program checksum.
    if (d.onlyUserData) {
        if (d.h16Checksum != 0) return kErrChecksum;
    } else if (!d.enciphered &&
               Crc16Xmodem(code.All().data(), code.All().size()) != d.h16Checksum) {
        return kErrChecksum;
    }
    if (userArea && Crc16Xmodem(userData.data(), userData.size()) != d.userChecksum)
        return kErrChecksum;
    return 0;
}

}  // namespace

ReceivedDownload CheckReceivedDownload(const Bytes& configBlock, const Bytes& image) {
    ReceivedDownload out;
    const Declared d = ReadDeclared(configBlock);
    CodeMemory code(d.romSize);
    if (configBlock.size() < 2 * kMessageLength) {
        out.error = kErrH16Verify;  // the second message never came
    } else if (IsKr35xxGroup(d.type)) {
        out.error = CheckKr35xx(d, image, code);
        out.programKnown = true;
    } else if (IsRecordImageGroup(d.type)) {
        out.error = ReadRecordImage(d, image, code);
        if (!out.error && ByteSum(code.All()) != d.h16Checksum) out.error = kErrChecksum;
        out.programKnown = true;
    } else if (d.vt) {
        out.error = CheckVt(d, image, code, out.userData);
        out.programKnown = !d.enciphered;
    } else {
        out.error = kErrH16Verify;  // a type the Writer takes no image for
    }
    out.program = std::move(code.All());
    return out;
}

std::uint16_t ExpectedAutoChecksum(const Bytes& configBlock) {
    const Declared d = ReadDeclared(configBlock);
    const std::uint32_t sum =
        d.onlyUserData ? d.userChecksum
                       : d.h16Checksum + d.infoChecksum + (d.haveUserData ? d.userChecksum : 0);
    return static_cast<std::uint16_t>(sum);
}

}  // namespace tav::sim
