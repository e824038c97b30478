/*
 * Decodes a chip's read-back code and info memories into the facts shown to the operator: the
 * product name, the rolling code, the option switches, the protection and the checksums, plus the
 * protected range and the info base. DecodeChip picks a decoder by gDeviceType. The VT family goes
 * straight to DecodeVt, which works on its own copy of the code with CRC16 sums. Every other type
 * first builds a Chip, which computes the code sums once, and then runs one decoder. Decoders
 * append named items to a Builder, and the order of the Add calls is the order of the items in
 * ChipFacts.
 */
#include "readback/chip_facts.h"

#include <algorithm>
#include <numeric>

#include "common/cformat.h"
#include "common/crc16.h"
#include "config/product_table.h"

namespace tav::readback {

namespace {

constexpr char kNone[] = "None";
constexpr char kEnable[] = "Enable";
constexpr char kDisable[] = "Disable";
constexpr char kUnknownProduct[] = "????";
// Shown for each of the three sums of a protected chip whose sums cannot be read.
constexpr char kMaskedChecksum[] = "0x******";

// Sums of a blank (all 0xFF) code memory under the address-weighted sum: 8, 16 and 32 KiB.
constexpr std::uint32_t kBlankSum8K = 0xFF000;
// Derived per 256 bytes: the weighted sum adds 0xFF ^ (k & 0xFF), which runs through 0..255 and
// totals 0x7F80. That gives 32 blocks = 0xFF000, 64 blocks = 0x1FE000 and 128 blocks = 0x3FC000.
constexpr std::uint32_t kBlankSum16K = 0x1FE000;
constexpr std::uint32_t kBlankSum32K = 0x3FC000;

// Six hex digits and a trailing blank, e.g. 0x1FE000 gives "0x1FE000 ".
std::string Hex6(std::uint32_t v) {
    return Format("0x%.6X ", v);
}
// Only the low four hex digits are shown; the top two are starred.
std::string Masked(std::uint32_t v) {
    return Format("0x**%.4X ", v);
}
// The option bits are active low: a clear bit reads "Enable", a set bit "Disable".
const char* EnableIfClear(std::uint8_t byte, unsigned bit) {
    return (byte >> bit) & 1 ? kDisable : kEnable;
}

// The memories as read, with the sums the decoding needs.
class Chip {
  public:
    Chip(const SessionSettings& s, const std::vector<std::uint8_t>& code,
         const std::vector<std::uint8_t>& info)
        : code_(code), info_(info) {
        // Sums cover at most gRomSize bytes; any further read-back bytes are ignored.
        const std::size_t n = std::min<std::size_t>(code.size(), s.gRomSize);
        for (std::size_t k = 0; k < n; ++k) {
            // An all-zero memory gives k & 0xFF summed, the same 0x7F80 per 256 bytes as a blank
            // one. Callers must therefore test AllZero before the blank sum.
            weighted_ += code[k] ^ (k & 0xFF);
            plain_ += code[k];
        }
        // Needs at least one byte. allBlank_ below is true for an empty read, because all_of over
        // nothing holds.
        allZero_ = n > 0 && std::all_of(code.begin(), code.begin() + n,
                                        [](std::uint8_t b) { return b == 0x00; });
        allBlank_ =
            std::all_of(code.begin(), code.begin() + n, [](std::uint8_t b) { return b == 0xFF; });
    }
    // Bytes past the end of the info read count as erased (0xFF).
    std::uint8_t Info(std::size_t n) const { return n < info_.size() ? info_[n] : 0xFF; }
    std::uint32_t Info32(std::size_t n) const {
        // Little endian. The top byte is cast first, because 0xFF shifted by 24 as an int would
        // overflow.
        return Info(n) | Info(n + 1) << 8 | Info(n + 2) << 16 |
               static_cast<std::uint32_t>(Info(n + 3)) << 24;
    }
    // Little endian, with 0xFF for bytes past the end of the code read.
    std::uint32_t Code32(std::size_t n) const {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(n + i < code_.size() ? code_[n + i] : 0xFF) << (8 * i);
        return v;
    }
    // The option byte of the KR types; 0 for a chip without an info block.
    std::uint8_t Option() const { return info_.size() > 4 ? info_[4] : 0; }
    // The info record in use: the first of the eight 8-byte records marked 0x7F.
    std::size_t Record() const {
        // Record k starts at byte 8 * k. With no record marked, record 0 is used.
        for (std::size_t k = 0; k < 8; ++k)
            if (Info(8 * k) == 0x7F) return k;
        return 0;
    }
    std::uint32_t Weighted() const { return weighted_; }
    std::uint32_t Plain() const { return plain_; }
    bool AllZero() const { return allZero_; }
    bool AllBlank() const { return allBlank_; }

  private:
    const std::vector<std::uint8_t>& code_;
    const std::vector<std::uint8_t>& info_;
    std::uint32_t weighted_ = 0, plain_ = 0;
    bool allZero_ = false, allBlank_ = false;
};

struct Builder {
    ChipFacts facts;
    // Items are kept in call order and may repeat a name.
    void Add(const char* name, std::string value) {
        facts.items.push_back({name, std::move(value)});
    }
    void Rolling(std::uint32_t value) {
        // 0xFFFFFFFF is erased storage and shows as "None". Any other value is shown in decimal,
        // and its hex form goes into facts.others.
        if (value == 0xFFFFFFFF) {
            Add("Rolling Code", kNone);
        } else {
            Add("Rolling Code", Format("%u ", value));
            facts.others = Format("(0x%.8X) ", value);
        }
    }
    // H16Checksum, InfoChecksum, TavChecksum.
    void Sums(std::string h16, std::string info, std::string tav) {
        Add("H16Checksum", std::move(h16));
        Add("InfoChecksum", std::move(info));
        Add("TavChecksum", std::move(tav));
    }
    void Sums(std::uint32_t h16, std::uint32_t info) {
        // The Tav sum is h16 + info, e.g. 0x1FE000 + 0x3A = "0x1FE03A ".
        Sums(Hex6(h16), Hex6(info), Hex6(h16 + info));
    }
    void MaskedSums(std::uint32_t writer, std::uint32_t option) {
        // Only the low 16 bits of the Writer's checksum and of the option sum are readable in the
        // masked form.
        Sums(Masked(writer), Masked(option), Masked(option + writer));
    }
};

const char* CatalogueName(std::uint8_t type) {
    const ProductRow* row = product::Row(type);
    return row ? row->name : kUnknownProduct;
}

// KR35XX types.  Their checksums are address-weighted sums; a protected chip reads back as
// 0x00 and is shown with the Writer's checksum, a blank one as blank.
void DecodeKr35xx(const SessionSettings& s, const Chip& chip, Builder& b) {
    const std::uint8_t t = s.gDeviceType;
    const std::uint8_t i92 = chip.Info(92), i93 = chip.Info(93);
    // Three families, each with its own blank sum: small (8 KiB, protect from 0xE000), wide (32
    // KiB) and the rest (16 KiB, protect from 0xC000).
    const bool wide = t == 8 || t == 16 || t == 21 || t == 26 || t == 33;
    const bool small = t == 2 || t == 12;
    std::string product = kUnknownProduct;
    if (small) {
        b.facts.protectStart = 0xE000;
        if (i93 == 7 && i92 == 0xFF && t == 2) product = "KR3547";
        if (i93 == 7 && i92 == 12 && t == 12) product = "KR3577";
    } else if (wide) {
        b.facts.protectStart = t == 8 ? 0xC000 : 0x8000;
        const auto in = [](std::uint8_t v, std::initializer_list<int> set) {
            return std::find(set.begin(), set.end(), v) != set.end();
        };
        if (i92 == 0xFF && i93 == 16 && t == 21) {
            product = "KR3520";
        } else if (in(i92, {0, 3, 15, 63, 255}) && i93 == 10 && t == 16) {
            product = "KR3590";
        } else if (in(i92, {1, 7, 31, 127}) && i93 == 10 && t == 8) {
            product = "KR3570";
        } else if (i92 == 18 && t == 26) {
            product = "KR3592";
        } else if (i92 == 0xFF && i93 == 26 && t == 33) {
            product = "KR3500";
        }
    } else {
        b.facts.protectStart = 0xC000;
        if (i93 == 8 && i92 == 0xFF && t == 7) product = "KR3579";
        if (i93 == 8 && i92 == 13 && t == 13) product = "KR3597";
        if (i93 == 8 && i92 == 17 && t == 24) product = "KR3599";
        if (i93 == 8 && i92 == 14 && t == 14) product = "KR3527";
        // Type 20 accepts bytes 92 and 93 in either order.
        if (t == 20 && ((i93 == 15 && i92 == 0xFF) || (i93 == 0xFF && i92 == 15)))
            product = "KR3529";
    }
    b.facts.protectSize = s.gRomSize;
    // Type 33 keeps its info block lower than the other KR35XX types.
    b.facts.infoBase = t == 33 ? 0x7A00 : 0x7E00;

    const std::uint8_t o = chip.Option();
    const std::uint32_t blankSum = small ? kBlankSum8K : wide ? kBlankSum32K : kBlankSum16K;
    // A protected chip reads back as 0x00 throughout, whose weighted sum is the blank sum
    // too: it is judged first.
    const bool blank = !chip.AllZero() && chip.Weighted() == blankSum && (!wide || chip.AllBlank());
    b.Add("Product", product);
    if (blank) {
        b.Rolling(0xFFFFFFFF);
    } else {
        // Little-endian rolling code from info bytes 67..70.
        b.Rolling(chip.Info32(67));
    }
    b.Add("ext low OSC", blank ? kDisable : EnableIfClear(o, 6));
    // Protection is judged from the code alone: an all-zero read means the chip is protected.
    b.Add("Protect", chip.AllZero() ? kEnable : kDisable);
    if (wide) {
        b.Add("P80 HighDriving", blank ? kDisable : EnableIfClear(o, 4));
        b.Add("P81 HighDriving", blank ? kDisable : EnableIfClear(o, 5));
    }
    if (chip.AllZero()) {
        // The code of a protected chip hides its sum, so the Writer's own checksum is shown masked
        // beside the option byte.
        b.MaskedSums(s.WriterChecksum, o);
    } else if (blank) {
        // A blank chip shows its weighted sum with an info sum of 0, so the Tav sum equals the
        // blank sum.
        b.Sums(chip.Weighted(), 0);
    } else {
        b.Sums(chip.Weighted(), o);
    }
}

// The record-image types: plain byte sums; the rolling code sits in the info block or, as
// its marker byte says, at the start of the code memory or 0x4000 above it.
void DecodeRecordImage(const SessionSettings& s, const Chip& chip, Builder& b) {
    const std::uint8_t t = s.gDeviceType;
    b.facts.protectStart = 0x8000;
    b.facts.protectSize = s.gRomSize;
    b.facts.infoBase = 0x7F80;
    std::string product = kUnknownProduct;
    if (t == 29) {
        product = "KR3522";
    } else if (t == 15) {
        product = "KR3142";
    } else if (t == 22) {
        product = "KR3120";
    } else if (chip.Info(18) == 32) {
        product = "KR3140 / KR3540";
    } else if (chip.Info(18) == 0xFF) {
        product = "KR3149 / KR3548";
    }
    b.Add("Product", product);
    const std::uint8_t marker = chip.Info(19);
    // The marker at info byte 19 places the rolling code: 0x55 at code offset 0, 0xAA at code
    // offset 0x4000, and any other value at info bytes 20..23.
    b.Rolling(marker == 0x55   ? chip.Code32(0)
              : marker == 0xAA ? chip.Code32(0x4000)
                               : chip.Info32(20));
    const std::uint8_t o = chip.Option();
    // A plain byte sum is 0 only when every byte read is 0x00, which is how a protected chip reads
    // back.
    if (chip.Plain() == 0) {
        b.Add("Protect", kEnable);
        b.MaskedSums(s.WriterChecksum, o);
    } else {
        b.Add("Protect", kNone);
        b.Sums(chip.Plain(), o);
    }
}

// Types 17, 18 and 19, and the types without a table of their own: plain byte sums, no
// rolling code.
void DecodePlain(const SessionSettings& s, const Chip& chip, Builder& b) {
    const std::uint8_t t = s.gDeviceType;
    // Types other than 17, 18 and 19 place the code at the top of 64 KiB, e.g. 16 KiB (0x4000)
    // gives a start of 0xC000.
    b.facts.protectStart = t == 17 ? 0x1000 : (t == 18 || t == 19) ? 0x8000 : 0x10000 - s.gRomSize;
    b.facts.protectSize = s.gRomSize;
    b.Add("Product", t == 17 ? "KR3143" : CatalogueName(t));
    b.Rolling(0xFFFFFFFF);
    if (chip.Plain() == 0) {
        b.Add("Protect", kEnable);
        b.Sums(kMaskedChecksum, kMaskedChecksum, kMaskedChecksum);
    } else {
        b.Add("Protect", kDisable);
        b.Sums(chip.Plain(), chip.Option());
    }
}

// KR3047: protection in bit 0 of its option byte (set: open, and the sum is shown).
void DecodeKr3047(const SessionSettings& s, const Chip& chip, Builder& b) {
    b.facts.protectStart = 0xC000;
    b.facts.protectSize = s.gRomSize;
    b.facts.infoBase = 0x8000;
    const std::uint8_t o = chip.Option();
    b.Add("Product", "KR3047");
    b.Rolling(0xFFFFFFFF);
    b.Add("ext low OSC", EnableIfClear(o, 6));
    // Unlike the KR35XX types, a set bit 0 means the chip is open and its weighted sum can be
    // shown.
    const bool open = o & 0x01;
    b.Add("Protect", open ? kDisable : kEnable);
    if (open) {
        b.Sums(chip.Weighted(), o);
    } else {
        b.Sums(kMaskedChecksum, kMaskedChecksum, kMaskedChecksum);
    }
}

// The one-time programmable KR5547 (type 1) and KR5342 (type 3).  Their info block carries a
// bank: byte 88's low nibble gives its size (15 none, 14 1 KiB, 12 2 KiB, 8 3 KiB), byte 89
// its start (high byte of the offset), bytes 90..91 the space left for a new program.  The
// record in use holds the option byte (byte 4: bit 0 protect, bits 1..3 the clock and driving
// options, active low), the clock source (top bits of byte 5) and the info switch (byte 6,
// bit 7).
void DecodeOtp(const SessionSettings& s, const Chip& chip, Builder& b) {
    const std::uint8_t t = s.gDeviceType;
    const std::size_t r = chip.Record();
    std::uint32_t size = 0;
    // Low nibble 15, and any value not listed, leaves the bank size at 0.
    switch (chip.Info(88) & 0x0F) {
        case 14:
            size = 0x400;
            break;
        case 12:
            size = 0x800;
            break;
        case 8:
            size = 0xC00;
            break;
        default:
            break;
    }
    // Byte 89 is the high byte of the bank's offset, clamped to the code size, e.g. 0x30 gives
    // 0x3000.
    const std::uint32_t start = std::min<std::uint32_t>(chip.Info(89) << 8, s.gRomSize);
    const std::uint32_t available = chip.Info(90) | chip.Info(91) << 8;
    b.facts.protectStart = start;
    b.facts.protectSize = size;
    b.facts.infoBase = 0x1000;
    // The warning is raised when the new program cannot fit. For example, available 0x1000 + start
    // 0x3000 + size 0x400 = 0x4400, which is more than a 0x4000 code size.
    b.facts.codeSpaceWarning = available + start + size > s.gRomSize;

    // Taken from the record in use, unlike the KR types' fixed byte 4.
    const std::uint8_t o = chip.Info(8 * r + 4);
    if (t == 1) {
        const std::uint8_t id = chip.Info(124);
        // Info byte 124 tells the KR5547 revision; values outside the listed ranges show
        // "unknown".
        b.Add("Product", id == 4                              ? "KR5547_C"
                         : id == 16 || id == 19               ? "KR5547_D"
                         : id == 17 || (id >= 20 && id <= 79) ? "KR5547_E"
                         : id >= 80 && id <= 254              ? "KR5547_F"
                                                              : "unknown");
        b.Rolling(chip.Info32(67));
    } else {
        const std::uint8_t a = chip.Info(72), c = chip.Info(73);
        // Info bytes 72 and 73 tell the KR5342 revision.
        b.Add("Product", a == 4 && c == 1 ? "KR5342_A" : a == 4 && c >= 3 ? "KR5342_B" : "unknown");
        b.Rolling(chip.Info32(120));
    }
    b.Add("Bank Available Space", Hex6(available));
    if (t == 1) {
        static const char* const kClock[] = {"unknown", "Ext.HOSC", "Ext.LOSC", "InternalRC"};
        // The top two bits of byte 5 index the table, so every value 0..3 has a name.
        b.Add("Clock Source", kClock[chip.Info(8 * r + 5) >> 6]);
        b.Add("Info_OFF", EnableIfClear(chip.Info(8 * r + 6), 7));
    } else {
        b.Add("ext CLK", EnableIfClear(o, 1));
        b.Add("LIRC Power On", EnableIfClear(o, 2));
        b.Add("Pad Hi-Driving", EnableIfClear(o, 3));
    }
    // Bit 0 set means open: only then is the plain sum shown.
    const bool open = o & 0x01;
    b.Add("Protect", open ? kDisable : kEnable);
    if (open) {
        b.Sums(chip.Plain(), o);
    } else {
        b.Sums(kMaskedChecksum, kMaskedChecksum, kMaskedChecksum);
    }
}

// The code is taken by value because this decoder pads it and erases its user-data bytes.
void DecodeVt(const SessionSettings& s, std::vector<std::uint8_t> code, Builder& b) {
    const std::uint8_t t = s.gDeviceType;
    const char* product = t == 25   ? "VT8370"
                          : t == 27 ? "VT8372"
                          : t == 30 ? "VT8370A"
                          : t == 31 ? "VT8372A"
                          : t == 32 ? "VT8378"
                          : t == 28 ? "VT8302"
                                    : CatalogueName(t);
    b.Add("Product", product);
    // The protection comes from the session's ProtectionState, not from the read-back bytes.
    b.Add("Protect", VtProtectionText(s.ProtectionState));
    if (t == 28) {
        // The read of a VT8302 holds the 8 KiB user-data area first, then the code window.
        constexpr std::size_t kUserArea = 0x2000, kLength = 0xE000;
        // Pads with 0xFF, or cuts, to exactly 0xE000 bytes, so that both CRC ranges below lie
        // inside the buffer.
        code.resize(kLength, 0xFF);
        const std::uint16_t program = Crc16Xmodem(code.data() + kUserArea, kLength - kUserArea);
        const std::uint16_t user = Crc16Xmodem(code.data(), kUserArea);
        // 0x10000 - 0xE000 = 0x2000.
        b.facts.protectStart = 0x10000 - kLength;
        b.facts.protectSize = kLength;
        b.Add("H16Checksum", Hex6(program));
        b.Add("InfoChecksum", Hex6(0));
        b.Add("UserDataChecksum", Hex6(user));
        b.Add("TavChecksum (not including User Data)", Hex6(program));
        // The two 16-bit CRCs are added as plain numbers, so the sum can exceed 0xFFFF; the
        // six-digit form still holds it.
        b.Add("TavChecksum (including User Data)", Hex6(program + user));
        return;
    }
    // The code window sits at the top of 64 KiB, e.g. 32 KiB gives a start of 0x8000.
    b.facts.protectStart = 0x10000 - std::min<std::uint32_t>(s.gRomSize, 0x10000);
    b.facts.protectSize = s.gRomSize;
    const std::uint16_t whole = Crc16Xmodem(code.data(), code.size());
    if (!s.gHaveUserData) {
        b.Add("H16Checksum", Hex6(whole));
        b.Add("InfoChecksum", Hex6(0));
        b.Add("TavChecksum", Hex6(whole));
        // Two empty items keep the item count after "Protect" at five, the same as with user data.
        b.Add("", "");
        b.Add("", "");
        return;
    }
    // The user-data area is taken out of the program's checksum: its bytes count as erased.
    const std::uint32_t base = b.facts.protectStart;
    std::uint32_t userSum = 0;
    // Walks absolute addresses from the user-data start to its end. A start below the window's
    // base ends the loop before any byte is taken.
    for (std::uint32_t a = s.gUserDataAddressStart; a <= s.gUserDataAddressEnd && a >= base; ++a) {
        // Addresses past the end of the read stop the walk.
        if (a - base >= code.size()) break;
        userSum += code[a - base];
        // Erased in the copy, so the CRC on the next line leaves out the user data.
        code[a - base] = 0xFF;
    }
    b.Add("H16Checksum", Hex6(Crc16Xmodem(code.data(), code.size())));
    b.Add("InfoChecksum", Hex6(0));
    b.Add("UserDataChecksum", Hex6(whole));
    b.Add("UserDataChecksum", Hex6(s.gUserDataFileSize * 256 - userSum));
    b.Add("TavChecksum", Hex6(whole));
}

}  // namespace

std::string VtProtectionText(std::uint8_t state) {
    switch (state) {
        case 0:
            return "Disable";
        case 1:
            return "OCD password";
        case 2:
            return "Bootloader password";
        case 3:
            return "OCD password / Bootloader password";
        case 17:
            return "OCD disable";
        case 19:
            return "OCD disable / Bootloader password";
        case 34:
            return "Bootloader disable";
        case 35:
            return "OCD password / Bootloader disable";
        case 51:
            return "OCD disable / Bootloader disable";
        default:
            // Any state not listed shows as a two-digit hex byte, e.g. 5 becomes "0x05".
            return Format("0x%.2X", state);
    }
}

ChipFacts DecodeChip(const SessionSettings& s, const std::vector<std::uint8_t>& code,
                     const std::vector<std::uint8_t>& info) {
    Builder b;
    // VT chips are decoded from the code alone: the info read is not used and no Chip is built.
    if (s.IsVtFamily()) {
        DecodeVt(s, code, b);
        return b.facts;
    }
    const Chip chip(s, code, info);
    switch (s.gDeviceType) {
        case 1:
        case 3:
            DecodeOtp(s, chip, b);
            break;
        case 2:
        case 7:
        case 8:
        case 12:
        case 13:
        case 14:
        case 16:
        case 20:
        case 21:
        case 24:
        case 26:
        case 33:
            DecodeKr35xx(s, chip, b);
            break;
        case 5:
        case 6:
        case 10:
        case 11:
        case 15:
        case 22:
        case 29:
            DecodeRecordImage(s, chip, b);
            break;
        case 9:
            DecodeKr3047(s, chip, b);
            break;
        // Types 17, 18 and 19, and every type not listed above, get plain byte sums.
        default:
            DecodePlain(s, chip, b);
            break;
    }
    return b.facts;
}

}  // namespace tav::readback
