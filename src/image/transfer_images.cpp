/*
 * Builds the transfer images the Writer receives from the program's records and user data.
 * SegmentBuilder packs records into a segment image, with data bytes from offset 0 upward and a
 * table of big-endian start-address and length words from the form's table start. After the last
 * Add, the table's closing length word comes from Close, AddVtUserDataLines or
 * AddCompressedUserData. ProgramRecords gathers the records that BuildPasswordRecordImage and
 * BuildVtRecordImage write into settings.HexImage through a bounds-checked Appender. The
 * compressed VT record image copies its user area from SegmentImage128, so AddCompressedUserData
 * must run first; an overflow throws ImageError and leaves a partly written image.
 */
#include "image/transfer_images.h"

#include <algorithm>
#include <cstring>

#include "common/cformat.h"
#include "common/hex_text.h"
#include "image/record_cipher.h"
#include "image/type_groups.h"

namespace tav {

namespace {

// Shared by every overflow of a fixed buffer: the Appender, the segment table and the segment data
// part.
constexpr char kNoRoom[] =
    "The program does not fit the transfer image of this IC type !! \r\nPlease check h16.";
constexpr char kUserDataNoRoom[] =
    "The user data do not fit the user data area of the Writer !! \r\nPlease check the user "
    "data.";
constexpr char kUserDataOutside[] =
    "The user data area lies outside the code memory !! \r\nPlease check the user data.";

// Type 28: compressed user data go to a work area of 0x8000 bytes, the data part first and
// the table at 0x2000.  Segment addresses count from 0x2000, the user data area of the chip.
constexpr std::size_t kUserDataPart = 0x2000;
constexpr std::size_t kUserTableStart = 0x2000;
// The table may fill 0x2000 up to 0x3800: 6144 bytes, room for 1536 start and length pairs.
constexpr std::size_t kUserTableLimit = 0x2000 + 6144;
constexpr std::uint32_t kUserSegmentBase = 0x2000;
constexpr std::size_t kUserWindow = 8192;

// The end record in the binary form that Header writes: 0x3A, count 0, address 0x0000, type 0x01,
// then checksum 0xFF.
constexpr std::uint8_t kClosing[] = {0x3A, 0x00, 0x00, 0x00, 0x01, 0xFF};

// Appends to a buffer sized beforehand; never writes past its end.
class Appender {
  public:
    explicit Appender(std::vector<std::uint8_t>& buffer) : buffer_(buffer) {}
    void Put(std::uint8_t b) {
        if (position_ >= buffer_.size()) throw ImageError(kNoRoom);
        buffer_[position_++] = b;
    }
    // What fits is stored before a record that does not fit is refused.
    void Put(const std::uint8_t* data, std::size_t size) {
        const std::size_t room = buffer_.size() - position_;
        const std::size_t stored = size < room ? size : room;
        if (stored) std::memcpy(buffer_.data() + position_, data, stored);
        position_ += stored;
        if (stored < size) throw ImageError(kNoRoom);
    }
    // Five bytes per header; address bits above 16 are dropped, so 0x1C000 is written as C0 00.
    void Header(std::uint8_t count, std::uint32_t address, std::uint8_t type) {
        const std::uint8_t header[] = {0x3A, count, static_cast<std::uint8_t>(address >> 8),
                                       static_cast<std::uint8_t>(address), type};
        Put(header, sizeof header);
    }
    std::size_t Position() const { return position_; }

  private:
    std::vector<std::uint8_t>& buffer_;
    std::size_t position_ = 0;
};

// Example: 12 34 34 34 gives true; a block shorter than three bytes gives false.
bool HasRunOfThree(const std::uint8_t* block, std::size_t size) {
    for (std::size_t k = 0; k + 2 < size; ++k)
        if (block[k] == block[k + 1] && block[k] == block[k + 2]) return true;
    return false;
}

}  // namespace

SegmentBuilder::SegmentBuilder(Form form, std::vector<std::uint8_t>& image, std::size_t tableEnd)
    : tablePosition(form == Form::Kr35xx ? kKrTableStart : kVtTableStart),
      form_(form),
      image_(image),
      tableStart_(tablePosition),
      tableEnd_(std::min(tableEnd, image.size())) {}

void SegmentBuilder::PutTableWord(std::size_t at, std::uint32_t value) {
    // Each word is big-endian 16 bits, so 0x01C0 becomes 01 C0 and higher bits are lost; the word
    // must lie wholly inside the table area.
    if (at < tableStart_ || at + 2 > tableEnd_) throw ImageError(kNoRoom);
    image_[at] = static_cast<std::uint8_t>(value >> 8);
    image_[at + 1] = static_cast<std::uint8_t>(value);
}

void SegmentBuilder::Add(const H16Record& record) {
    const bool vt = form_ == Form::Vt;
    const std::uint32_t count = record.count;
    // The first record only opens the table with its address. A later record opens a new segment
    // when it does not continue the last one or would take it past kMaxSegment, and the old
    // segment's length is written first.
    if (tablePosition == tableStart_) {
        PutTableWord(tablePosition, record.address);
        tablePosition += 2;
    } else if (record.address != expected_ || segmentLength + count > kMaxSegment) {
        PutTableWord(tablePosition, segmentLength);
        PutTableWord(tablePosition + 2, record.address);
        tablePosition += 4;
        segmentLength = 0;
    }
    // A VT record stores its checksum after its data, so 16 data bytes take 17 and count 17 toward
    // the segment length.
    const std::size_t stored = count + (vt ? 1 : 0);
    if (dataPosition + stored > tableStart_) throw ImageError(kNoRoom);
    std::memcpy(image_.data() + dataPosition, record.data.data(), count);
    if (vt) image_[dataPosition + count] = record.checksum;
    dataPosition += stored;
    // Example: a VT record of 16 bytes at 0xC000 is continued by one at 0xC00F, a Kr35xx record by
    // one at 0xC010.
    segmentLength += static_cast<std::uint32_t>(stored);
    // A VT record continues a segment only when it starts at the previous record's last byte.
    expected_ = vt ? record.address + count - 1 : record.address + count;
}

std::uint32_t SegmentBuilder::TableLength() const {
    // The +2 counts the closing length word at tablePosition, which is written but never stepped
    // over: a single segment gives 4 bytes.
    return static_cast<std::uint32_t>(tablePosition + 2 - tableStart_);
}

std::uint32_t SegmentBuilder::Close() {
    PutTableWord(tablePosition, segmentLength);
    return TableLength();
}

std::uint32_t AddVtUserDataLines(SegmentBuilder& segments, SessionSettings& settings,
                                 const std::vector<std::uint8_t>& userData, bool& overlap) {
    std::vector<std::uint8_t>& image = settings.SegmentImage128;
    std::vector<std::uint8_t>& program = settings.ImageBuffer;
    // A remainder below 16 bytes is not taken: 40 bytes make two lines.
    const std::size_t lines = settings.gUserDataFileSize / 16;
    // ImageBuffer holds the top gRomSize bytes below 0x10000: with 0x4000 bytes it starts at
    // 0xC000, so address 0xE000 is index 0x2000.
    const std::int64_t windowStart = 0x10000 - static_cast<std::int64_t>(settings.gRomSize);
    if (userData.size() < lines * 16) throw ImageError(kUserDataNoRoom);
    for (std::size_t k = 0; k < lines; ++k) {
        const std::uint32_t address =
            settings.gUserDataAddressStart + 16 * static_cast<std::uint32_t>(k);
        // Each line is a segment of its own. The first pass closes the program's last segment,
        // each later pass closes the previous line with 17, and the word after the loop closes the
        // final line.
        segments.PutTableWord(segments.tablePosition, k == 0 ? segments.segmentLength : 17);
        segments.PutTableWord(segments.tablePosition + 2, address);
        segments.tablePosition += 4;
        // A line takes a 17-byte slot like a VT record, though only its 16 data bytes are written
        // here.
        if (segments.dataPosition + 17 > kVtTableStart) throw ImageError(kNoRoom);
        bool last = false;
        for (std::size_t i = 0; i < 16; ++i) {
            const std::uint8_t b = userData[16 * k + i];
            image[segments.dataPosition + i] = b;
            const std::int64_t index = static_cast<std::int64_t>(address + i) - windowStart;
            if (index < 0 || index >= static_cast<std::int64_t>(program.size()))
                throw ImageError(kUserDataOutside);
            // Only an erased program byte takes the user byte. Any other byte sets overlap and
            // ends the loop after this line, whose table entry is still closed below.
            if (program[static_cast<std::size_t>(index)] == 0xFF) {
                program[static_cast<std::size_t>(index)] = b;
            } else {
                overlap = true;
                last = true;
            }
        }
        segments.dataPosition += 17;
        if (last) break;
    }
    segments.PutTableWord(segments.tablePosition, 17);
    return segments.TableLength();
}

void AddCompressedUserData(SegmentBuilder& segments, SessionSettings& settings,
                           const std::vector<std::uint8_t>& userData) {
    // The H16 table ends with the length of its last segment.
    segments.PutTableWord(segments.tablePosition, segments.segmentLength);

    // The user area is built apart and copied whole at the end, so a throw leaves
    // SegmentImage128's user area as it was.
    std::vector<std::uint8_t> work(kUserAreaSize, 0xFF);
    std::vector<std::uint8_t> window(kUserWindow, 0xFF);
    std::size_t fill = 0;     // bytes in the window
    std::size_t run = 0;      // trailing 0xFF bytes in the window
    std::size_t dataEnd = 0;  // data part used
    std::size_t table = kUserTableStart;
    bool inSegment = false;

    auto putWord = [&](std::size_t value) {
        if (table + 2 > kUserTableLimit) throw ImageError(kUserDataNoRoom);
        work[table] = static_cast<std::uint8_t>(value >> 8);
        work[table + 1] = static_cast<std::uint8_t>(value);
        table += 2;
    };
    auto copyOut = [&](std::size_t length) {
        if (dataEnd + length > kUserDataPart) throw ImageError(kUserDataNoRoom);
        std::memcpy(work.data() + dataEnd, window.data(), length);
        dataEnd += length;
    };

    const std::size_t size = std::min<std::size_t>(settings.gUserDataFileSize, userData.size());
    // Three 0xFF bytes in a row end a segment and are not stored, while one or two stay inside it.
    // Example: AA BB FF FF FF CC gives the table 0x2000, 2, 0x2005, 1 and the data AA BB CC.
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t c = userData[i];
        // A segment filled to 512 bytes but for some trailing 0xFF bytes cannot take another
        // data byte: it closes at 512 and the byte starts the next segment, so no data byte is
        // left out and no segment grows past 512.
        if (inSegment && c != 0xFF && fill >= kMaxSegment) {
            putWord(kMaxSegment);
            copyOut(kMaxSegment);
            fill = 0;
            run = 0;
            inSegment = false;
        }
        ++fill;
        // fill keeps counting while no segment is open, so a long 0xFF run can pass the window;
        // only positions inside it are written.
        if (fill - 1 < kUserWindow) window[fill - 1] = c;
        if (c == 0xFF) ++run;
        std::size_t length = fill - run;

        if (!inSegment) {
            if (c == 0xFF) continue;
            // Example for the else branch: FF FF AA at the start gives 0x2000 + 2 - 3 + 1 =
            // 0x2000, keeping both 0xFF bytes.
            std::size_t start;
            if (run >= 3) {
                // After a dropped run the segment starts at this byte.
                start = kUserSegmentBase + i;
                fill = 1;
                window[0] = c;
                // The length counted above still held the closed segment's bytes.
                length = 1;
            } else {
                // Up to two 0xFF bytes before it belong to the segment.
                start = kUserSegmentBase + i - fill + 1;
            }
            putWord(start);
            inSegment = true;
        }
        if (c != 0xFF) run = 0;

        if (length == kMaxSegment) {
            putWord(kMaxSegment);
            copyOut(kMaxSegment);
            fill = 0;
            run = 0;
            inSegment = false;
        } else if (run == 3) {
            // Three 0xFF bytes end the segment; they are not stored.
            if (fill > 3) {
                // fill - 3 leaves out the three 0xFF bytes. fill is not reset, so later 0xFF bytes
                // go on counting until a data byte restarts it.
                putWord(fill - 3);
                inSegment = false;
                copyOut(fill - 3);
            }
        } else if (i + 1 == size && length > 0) {
            // The input ends inside a segment, which closes with its bytes, trailing 0xFF bytes
            // included.
            const std::size_t last = std::min(fill, kMaxSegment);
            putWord(last);
            copyOut(last);
        }
    }

    std::memcpy(settings.SegmentImage128.data() + kUserAreaStart, work.data(), kUserAreaSize);
    // SegmentTableLength includes the program table's closing word written first.
    settings.UserSegmentTableLength = static_cast<std::uint32_t>(table - kUserTableStart);
    settings.SegmentTableLength = segments.TableLength();
}

void ProgramRecords::Add(const H16Record& record) {
    // A short enciphered record keeps 16 bytes, its whole cipher block, so record.data must hold
    // 16.
    const std::size_t size = enciphered && record.count < 16 ? 16 : record.count;
    records.push_back({record.address, record.count, record.type, record.checksum, bytes.size()});
    bytes.insert(bytes.end(), record.data.begin(), record.data.begin() + size);
}

RecordImageResult BuildPasswordRecordImage(SessionSettings& settings,
                                           const ProgramRecords& records) {
    settings.gHexSize = records.plainSize + 6;
    settings.HexImage.assign(settings.gHexSize, 0xFF);
    // 21 bytes: three address bytes for the length byte, three for the block, and the 15 password
    // bytes from index 6.
    settings.ParamBlockLength = 21;
    settings.PasswordFromDialog = 0;
    bool lengthFound = false, accepted = false, collecting = false;
    std::uint8_t* block = settings.ParamBlock.data() + 6;

    Appender out(settings.HexImage);
    for (const ProgramRecords::Record& record : records.records) {
        const std::uint8_t* data = records.Data(record);
        const std::uint32_t a = record.address;
        // With the rolling code on, a record below 0x8010 clears HexImage and ends the build.
        if (NeedsRollingCodeGap(settings.gDeviceType) && a < 0x8010 &&
            settings.gRollingEnable == 1) {
            settings.HexImage.clear();
            return RecordImageResult::RollingTooLow;
        }
        out.Header(record.count, a, record.type);
        // Each record of 15 or more bytes restarts the candidate until one is accepted. Acceptance
        // comes at the data byte at index 15, so only a record reaching that byte can end the
        // search.
        if (!accepted && record.count >= 15) {
            settings.ParamBlock[3] = 0x00;
            settings.ParamBlock[4] = static_cast<std::uint8_t>(a >> 8);
            settings.ParamBlock[5] = static_cast<std::uint8_t>(a);
            collecting = true;
        }
        for (std::size_t j = 0; j < record.count; ++j) {
            const std::uint8_t b = data[j];
            out.Put(b);
            // The password length byte: the first byte of value 15 anywhere in the program.
            if (!lengthFound && b == 15) {
                settings.ParamBlock[0] = 0x00;
                settings.ParamBlock[1] = static_cast<std::uint8_t>((a + j) >> 8);
                settings.ParamBlock[2] = static_cast<std::uint8_t>(a + j);
                lengthFound = true;
            }
            if (collecting) {
                if (j < 15) block[j] = b;
                // A block with three equal bytes in a row is filler, not a password.
                if (j == 15 && !HasRunOfThree(block, 15)) {
                    collecting = false;
                    accepted = true;
                }
            }
        }
        out.Put(record.checksum);
    }
    out.Put(kClosing, sizeof kClosing);

    // 30 is the 15 password bytes as two digits each. The texts are filled even for NoPassword,
    // from whatever ParamBlock then holds.
    settings.PasswordTextLength = 30;
    const auto& pb = settings.ParamBlock;
    settings.AutoPasswordLengthAddress = Format("%04X", (pb[1] << 8) | pb[2]);
    settings.AutoPasswordAddress = Format("%04X", (pb[4] << 8) | pb[5]);
    settings.AutoPassword = HexText(block, 15);
    return lengthFound && accepted ? RecordImageResult::Done : RecordImageResult::NoPassword;
}

void BuildVtRecordImage(SessionSettings& settings, const ProgramRecords& records, VtRecordForm form,
                        const std::vector<std::uint8_t>& userData) {
    const bool withUserData = settings.gHaveUserData != 0;
    const bool compressed = settings.gDeviceType == kCompressedUserDataType;
    const std::uint32_t lines = settings.gUserDataFileSize / 16;
    std::size_t size;
    // Sizing example: 64 bytes of uncompressed user data are 4 lines, each with a 5-byte header
    // and a checksum, adding 64 + 24 bytes.
    if (form == VtRecordForm::Plain) {
        settings.gHexSize = records.plainSize + 6;
        size = settings.gHexSize;
        if (withUserData && compressed) {
            // The compressed user area is copied in at kUserAreaStart, so the buffer takes the
            // segment image's whole size while gHexSize stays the records' size.
            size = kSegmentImage128Size;
        } else if (withUserData) {
            settings.gHexSize += settings.gUserDataFileSize + 6 * lines;
            size = settings.gHexSize;
        }
    } else {
        settings.gHexSize = records.e16Size + 6;
        size = settings.gHexSize;
    }
    settings.HexImage.assign(size, 0xFF);
    Appender out(settings.HexImage);

    for (const ProgramRecords::Record& record : records.records) {
        const std::uint8_t* data = records.Data(record);
        switch (form) {
            case VtRecordForm::Plain:
                out.Header(record.count, record.address, record.type);
                out.Put(data, record.count);
                out.Put(record.checksum);
                break;
            case VtRecordForm::E16File:
                // Enciphered already: the block and the trailer as they stand.
                out.Header(record.count, record.address, record.type);
                // ProgramRecords::Add kept 16 bytes for each enciphered record; the header keeps
                // the record's own count.
                out.Put(data, 16);
                out.Put(record.checksum);
                break;
            case VtRecordForm::E16FromH16:
                // Each piece is enciphered by itself under its own header; the header carries the
                // piece's plain count while 16 block bytes follow.
                for (const RecordPiece& piece :
                     RecordPieces(static_cast<std::uint16_t>(record.address), record.type, data,
                                  record.count)) {
                    const EncipheredRecord enciphered =
                        EncipherRecord(settings.CipherKey, piece.count, piece.data, piece.checksum);
                    out.Header(piece.count, piece.address, record.type);
                    out.Put(enciphered.block.data(), enciphered.block.size());
                    out.Put(enciphered.trailer);
                }
                break;
        }
    }

    if (form == VtRecordForm::Plain && withUserData) {
        if (compressed) {
            // The records and the closing record must end before the user area that the copy below
            // fills.
            if (out.Position() + sizeof kClosing > kUserAreaStart) throw ImageError(kNoRoom);
            std::memcpy(settings.HexImage.data() + kUserAreaStart,
                        settings.SegmentImage128.data() + kUserAreaStart, kUserAreaSize);
        } else {
            if (userData.size() < lines * 16u) throw ImageError(kUserDataNoRoom);
            for (std::uint32_t k = 0; k < lines; ++k) {
                const std::uint32_t address = settings.gUserDataAddressStart + 16 * k;
                const std::uint8_t* bytes = userData.data() + 16 * k;
                // Each line is a type-0 record of 16 bytes with its own checksum; address bits
                // above 16 are dropped in the header and the checksum.
                out.Header(0x10, address, 0x00);
                out.Put(bytes, 16);
                out.Put(RecordChecksum(0x10, static_cast<std::uint16_t>(address), 0x00, bytes, 16));
            }
        }
    }
    // The closing record follows the user data lines or, in the compressed case, the records,
    // ahead of the user area.
    out.Put(kClosing, sizeof kClosing);
}

}  // namespace tav
