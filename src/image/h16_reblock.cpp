#include "image/h16_reblock.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/cformat.h"
#include "common/file_io.h"
#include "common/hex_text.h"
#include "image/h16_record.h"

namespace tav {

namespace {

constexpr std::size_t kMergedLimit = 240;
constexpr char kNoEndRecord[] =
    "The program file has no end record :00000001FF !! \r\nPlease check h16.";

void WriteOrThrow(const std::filesystem::path& path, const std::string& content) {
    std::string error;
    if (!WriteWorkFile(path, content, WorkFileMode::Replace, &error))
        throw std::runtime_error(error);
}

// The line at index i, or an empty line past the end: a file that runs out before its end
// record then fails on the short line like the line reader always did.
std::string_view LineAt(const std::vector<std::string_view>& lines, std::size_t i) {
    if (i >= lines.size()) throw RecordError(kNoEndRecord);
    return lines[i];
}

void CopyEnciphered(const std::vector<std::string_view>& lines, std::string& out) {
    // The checksum line, then the records unchanged up to the end record.
    std::size_t index = 0;
    out += LineAt(lines, index);
    out += "\r\n";
    for (std::string_view line = LineAt(lines, ++index); !IsEndRecord(line);
         line = LineAt(lines, ++index)) {
        out += line;
        out += "\r\n";
    }
}

// The byte a sound record line sets at `address` (which the record covers).
std::uint8_t ByteAt(std::string_view line, std::uint32_t address) {
    std::uint8_t byte = 0;
    DecodeHex(line.data() + 9 + 2 * (address - HexWord(line.substr(3, 4))), 1, &byte);
    return byte;
}

// Remembers which line set each address, so that a record setting a byte that an earlier
// record set to another value is found: the image would silently keep the later value.
class OverlapCheck {
  public:
    // What is wrong, naming both lines, or nothing.  Only sound lines are given, so every
    // field is hex and every line holds its data.
    std::string Check(const std::vector<std::string_view>& lines, std::size_t lineNumber) {
        const std::string_view line = lines[lineNumber - 1];
        const std::uint32_t count = HexByte(line.substr(1, 2));
        const std::uint32_t address = HexWord(line.substr(3, 4));
        if (count == 0) return {};
        if (setBy_.empty()) setBy_.assign(0x10000, 0);
        const std::uint32_t end = std::min<std::uint32_t>(address + count, 0x10000);
        for (std::uint32_t a = address; a < end; ++a) {
            const std::uint32_t earlier = setBy_[a];
            setBy_[a] = static_cast<std::uint32_t>(lineNumber);
            if (earlier == 0) continue;
            const std::uint8_t was = ByteAt(lines[earlier - 1], a);
            const std::uint8_t now = ByteAt(line, a);
            if (was != now)
                return Format(
                    "Line %zu: the record sets 0x%04X to 0x%02X, which line %u set to "
                    "0x%02X.",
                    lineNumber, a, now, earlier, was);
        }
        return {};
    }

  private:
    std::vector<std::uint32_t> setBy_;  // line number per address, 0: not set yet
};

// Walks the lines record by record for the merge: records the reader skips are passed over,
// a refused one stops the load, and at the first damaged record, or the first that sets a
// byte an earlier record set otherwise, the operator decides whether the file is taken as it
// stands.
class RecordCursor {
  public:
    RecordCursor(const std::vector<std::string_view>& lines, RecordForm form,
                 const BadRecordQuestion& goOn)
        : lines_(lines), goOn_(goOn), form_(form) {}

    // Moves to the next data or end record; false when the operator stopped the load.
    bool Next() {
        for (;;) {
            line_ = LineAt(lines_, index_);
            number_ = ++index_;
            const RecordClass record = ClassifyRecord(line_, number_, form_);
            sound_ = form_ == RecordForm::Plain && record.fault.empty();
            std::string fault = record.fault;
            if (sound_ && record.kind == RecordKind::Data) fault = overlaps_.Check(lines_, number_);
            if (!fault.empty()) {
                if (!goOn_ || !goOn_(fault)) return false;
                form_ = RecordForm::AsItStands;  // one question per file
            }
            if (record.kind == RecordKind::Refused) throw RecordError(record.refusal);
            if (record.kind != RecordKind::Skipped) return true;
        }
    }

    std::string_view Line() const { return line_; }
    std::size_t Number() const { return number_; }
    // The current record was checked and found sound: all its bytes sum to 0.
    bool Sound() const { return sound_; }

  private:
    const std::vector<std::string_view>& lines_;
    const BadRecordQuestion& goOn_;
    RecordForm form_;
    std::size_t index_ = 0;  // of the line after the current one
    std::size_t number_ = 0;
    std::string_view line_;
    bool sound_ = false;
    OverlapCheck overlaps_;
};

// The sum of a record's data bytes (only its low byte counts).
unsigned DataSum(std::string_view line, std::uint8_t count, std::uint32_t address, bool sound) {
    if (sound) {
        // All bytes sum to 0, so the data need no decoding: their sum is what the other
        // fields leave.
        const std::uint8_t type = HexByte(line.substr(7, 2));
        const std::uint8_t checksum = HexByte(line.substr(9 + 2u * count, 2));
        return 0u - (count + (address >> 8) + (address & 0xFF) + type + checksum);
    }
    std::uint8_t bytes[256];
    DecodeHex(line.data() + 9, count, bytes);
    unsigned sum = 0;
    for (std::size_t j = 0; j < count; ++j) sum += bytes[j];
    return sum;
}

// Appends size characters in pieces of a fixed length: a copy of a length known only at run
// time becomes a string instruction whose start-up costs more than copying one record's data,
// and the merge copies the data of every record.
void AppendChars(std::string& out, const char* chars, std::size_t size) {
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) out.append(chars + i, 16);
    for (; i < size; ++i) out.push_back(chars[i]);
}

}  // namespace

bool MergeRecords(const std::vector<std::string_view>& lines, std::string& out, RecordForm form,
                  const BadRecordQuestion& goOn) {
    // The merged record is written straight into `out`: its header with the count still open,
    // then the data characters of each line as they stood; the count and the checksum are
    // filled in when the record closes.  A merge that stops takes back the open record, so
    // that `out` holds only whole records.
    const std::size_t kept = out.size();
    std::size_t open = std::string::npos;  // where the open record's header starts
    try {
        RecordCursor records(lines, form, goOn);
        if (!records.Next()) return false;
        std::string_view line = records.Line();
        std::uint8_t count = 0;
        std::uint32_t address = 0;
        ParseCountAndAddress(line, records.Number(), count, address);

        std::size_t mergedCount = 0;
        std::uint32_t expected = 0;
        unsigned byteSum = 0;
        while (!IsEndRecord(line)) {
            // Every form but the enciphered one has had its length checked against its
            // count; an enciphered line is checked here before its fields are copied.
            if (line.size() < 9 + 2u * count)
                throw RecordError(Format(
                    "Line %zu of the program file is not a complete record !! \r\nPlease check "
                    "h16.",
                    records.Number()));
            if (open == std::string::npos) {
                open = out.size();
                out += ":00";
                out.append(line.data() + 3, 4);
                out += "00";
            } else if (mergedCount == 0 || address != expected) {
                // Only records without data came before: the record starts here.
                out.replace(open + 3, 4, line.data() + 3, 4);
            }
            AppendChars(out, line.data() + 9, 2u * count);
            byteSum += DataSum(line, count, address, records.Sound());
            mergedCount += count;
            expected = address + count;

            if (!records.Next()) {
                out.resize(open);
                return false;
            }
            line = records.Line();
            ParseCountAndAddress(line, records.Number(), count, address);
            if (mergedCount != kMergedLimit && address == expected &&
                mergedCount + count <= kMergedLimit)
                continue;

            const std::string_view start(out.data() + open + 3, 4);
            const unsigned sum = HexByte(start.substr(0, 2)) + HexByte(start.substr(2, 2)) +
                                 static_cast<unsigned>(mergedCount) + byteSum;
            static constexpr char kDigits[] = "0123456789ABCDEF";
            out[open + 1] = kDigits[(mergedCount >> 4) & 0x0F];
            out[open + 2] = kDigits[mergedCount & 0x0F];
            AppendHexByte(out, static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
            out += "\r\n";
            open = std::string::npos;
            mergedCount = 0;
            byteSum = 0;
        }
        // Records without data just before the end record are not written.
        if (open != std::string::npos) out.resize(open);
        return true;
    } catch (...) {
        if (open != std::string::npos && open >= kept) out.resize(open);
        throw;
    }
}

std::filesystem::path ReblockCopyPath(const std::filesystem::path& userFolder,
                                      const LocalTime& now) {
    return userFolder / Format("newH16_%04d%02d%02d%02d%02d%02d.h16", now.year, now.month, now.day,
                               now.hour, now.minute, now.second);
}

ReblockResult Reblock(const std::string& source, const std::filesystem::path& userFolder,
                      const LocalTime& now, bool enciphered, const BadRecordQuestion& goOn) {
    std::string text;
    if (!ReadRegularFile(source, text)) return {ReblockStatus::Unreadable, {}, {}};
    const std::filesystem::path copy = ReblockCopyPath(userFolder, now);
    // The copy is created before the records are read, so a file that fails half-way still
    // leaves the records before the fault in it.
    std::string out;
    out.reserve(text.size() + 64);
    const std::vector<std::string_view> lines = SplitLines(text);
    try {
        if (enciphered)
            CopyEnciphered(lines, out);
        else if (!MergeRecords(lines, out, RecordForm::Plain, goOn))
            return {ReblockStatus::Stopped, {}, {}};  // nothing of a file the operator refused
    } catch (const RecordError&) {
        WriteOrThrow(copy, out);
        throw;
    }
    out += kEndRecord;
    WriteOrThrow(copy, out);
    return {ReblockStatus::Written, copy, std::move(out)};
}

std::filesystem::path WriteUserDataOnlyProgram(const std::filesystem::path& userFolder) {
    const std::filesystem::path path = userFolder / "user_data_dummy.h16";
    WriteOrThrow(path, Format(":01400000FF%X\r\n%s", 0xC0u, kEndRecord));
    return path;
}

}  // namespace tav
