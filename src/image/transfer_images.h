#pragma once
// The binary images the Writer receives instead of the program text:
//  - the 64 KiB segment image of the KR35XX group: data packed from 0, segment table at 0x8100;
//  - the 128 KiB segment image of the VT family: per record its data and checksum byte packed
//    from 0, segment table at 0x12000, and for type 28 the compressed user data at 0x18000;
//  - the binary record image (":", count, address, type, data, checksum per record), with the
//    password block found in the program for the record-image group.
// Table entries and addresses inside the images are most significant byte first.
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "app/session_settings.h"
#include "image/h16_record.h"

namespace tav {

// A record or the user data that do not fit an image; the text is for the operator.
class ImageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kSegmentImage64Size = 0x10000;
inline constexpr std::size_t kSegmentImage128Size = 0x20000;
inline constexpr std::size_t kKrTableStart = 0x8100;
inline constexpr std::size_t kVtTableStart = 0x12000;
inline constexpr std::size_t kUserAreaStart = 0x18000;
inline constexpr std::size_t kUserAreaSize = 0x8000;
inline constexpr std::size_t kMaxSegment = 512;

// Segments of contiguous records, each at most 512 bytes, with their table.  The KR35XX form
// stores the data bytes; the VT form stores each record's data and its checksum byte, and
// continues a segment only with a record that starts at the previous record's last address.
class SegmentBuilder {
  public:
    enum class Form { Kr35xx, Vt };
    // image: SegmentImage64 or SegmentImage128, already filled with 0xFF.  tableEnd: where
    // the table must stop.
    SegmentBuilder(Form form, std::vector<std::uint8_t>& image, std::size_t tableEnd);

    // Throws ImageError when the record does not fit the image.
    void Add(const H16Record& record);
    // Writes the closing length; returns the table's length in bytes (SegmentTableLength).
    std::uint32_t Close();

    // Writes a 16-bit value at the table position (user-data steps continue the table).
    void PutTableWord(std::size_t at, std::uint32_t value);
    std::size_t dataPosition = 0;
    std::size_t tablePosition;
    std::uint32_t segmentLength = 0;
    std::uint32_t TableLength() const;

  private:
    Form form_;
    std::vector<std::uint8_t>& image_;
    std::size_t tableStart_;
    std::size_t tableEnd_;
    std::uint32_t expected_ = 0xFFFF;
};

// VT types other than 28: each 16-byte line of the user data becomes a segment of 17 bytes
// and is merged into ImageBuffer.  A line that lands on a program byte other than 0xFF sets
// `overlap`, is finished, and is the last one merged.  Returns SegmentTableLength.
std::uint32_t AddVtUserDataLines(SegmentBuilder& segments, SessionSettings& settings,
                                 const std::vector<std::uint8_t>& userData, bool& overlap);

// Type 28: the user data file compressed into segments of at most 512 bytes at 0x18000 of
// SegmentImage128 (data, then its own table at +0x2000); runs of three or more 0xFF bytes
// are left out.  Sets UserSegmentTableLength and SegmentTableLength.
void AddCompressedUserData(SegmentBuilder& segments, SessionSettings& settings,
                           const std::vector<std::uint8_t>& userData);

// The records of the re-blocked copy, decoded once by the image build and read from here by
// the record images.
struct ProgramRecords {
    struct Record {
        std::uint32_t address = 0;
        std::uint8_t count = 0;
        std::uint8_t type = 0;
        std::uint8_t checksum = 0;
        std::size_t offset = 0;  // of the record's data in `bytes`
    };
    std::vector<Record> records;      // in file order, without the end record
    std::vector<std::uint8_t> bytes;  // every record's data (a whole cipher block for e16)
    bool enciphered = false;          // e16 file: each record carries a whole cipher block
    std::uint32_t plainSize = 0;      // sum of count + 6 over the records
    std::uint32_t e16Size = 0;        // 22 bytes per enciphered record

    // Keeps a record: its count bytes of data, or its whole 16-byte block when enciphered.
    void Add(const H16Record& record);
    const std::uint8_t* Data(const Record& record) const { return bytes.data() + record.offset; }
};

enum class RecordImageResult {
    Done,           // the image is complete and the password block was found
    NoPassword,     // complete, but no password block or no length byte in the program
    RollingTooLow,  // a record lies below 0x8010 while rolling code is on: nothing written
};

// Record-image group: HexImage, gHexSize, ParamBlock (21 bytes), AutoPassword texts.
RecordImageResult BuildPasswordRecordImage(SessionSettings& settings,
                                           const ProgramRecords& records);

enum class VtRecordForm {
    Plain,       // records as they stand, with the user data where the type carries them
    E16File,     // records of an e16 file, already enciphered
    E16FromH16,  // plain records, enciphered here in pieces of at most 16 bytes
};

// VT family: HexImage and gHexSize.
void BuildVtRecordImage(SessionSettings& settings, const ProgramRecords& records, VtRecordForm form,
                        const std::vector<std::uint8_t>& userData);

// Number of 16-byte pieces an enciphered record image holds for a plain record.
inline std::uint32_t CipherPieces(std::uint32_t count) {
    return count == 0 ? 1 : (count + 15) / 16;
}

}  // namespace tav
