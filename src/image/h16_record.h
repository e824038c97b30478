#pragma once
// H16 record lines: ":" count(2) address(4) type(2) data(2 per byte) checksum(2), taken by
// character position.  Hex digits that are no digits read as 255 and are not reported; a line
// too short for the fields it announces is an error that ends the operation.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

inline constexpr char kEndRecord[] = ":00000001FF";

// The end record in either case of its hex digits (":00000001ff" ends a file too), with
// nothing after it on the line.
bool IsEndRecord(std::string_view line);

// A record line that cannot be read; the text is shown to the operator as it stands.
class RecordError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

struct H16Record {
    std::uint8_t count = 0;
    std::uint32_t address = 0;  // above 0xFFFF only when the address holds a non-digit
    std::uint8_t type = 0;
    std::array<std::uint8_t, 256> data;  // the first `count` bytes (16 for e16) are set
    std::uint8_t checksum = 0;           // the last two characters of the line
};

// What a program line is to every reader of program lines.
enum class RecordKind {
    Data,     // program bytes: type 00, and every type not named here
    End,      // the end record, ":00000001FF" in either case
    Skipped,  // a start address (types 03, 05) or an extended address of 0 (types 02, 04)
    Refused,  // an extended address other than 0: the program reaches above 0xFFFF
};

enum class RecordForm {
    Plain,       // checked for damage, then typed
    AsItStands,  // plain, but taken as it stands (the operator chose to): typed only
    Enciphered,  // an e16 record: data and checksum are cipher text and its type is the
                 // Writer's business, so only the end record is told from data
};

struct RecordClass {
    RecordKind kind = RecordKind::Data;
    // A plain record that is damaged: what is wrong, naming the line ("Line 12: record
    // checksum is 0x3A, the record's bytes need 0x3B.").  Empty for a sound record.
    std::string fault;
    // A refused record: the message that stops the load, naming the line.
    std::string refusal;
};

// Classifies one program line; lineNumber counts from 1 and only names the line.  A plain
// line must hold the record mark, hex digits in every field, exactly as many characters as its
// count asks for (blanks after the checksum are allowed) and a matching record checksum; lower
// case is fine.  A line too short for the data its count announces cannot be taken as it
// stands either and throws RecordError.  The kind is taken from the record as it reads, so a
// damaged record still has one.
RecordClass ClassifyRecord(std::string_view line, std::size_t lineNumber,
                           RecordForm form = RecordForm::Plain);

// Count and address of a line (the re-blocking reads no more); lineNumber counts from 1 and
// only names the line in the error.  Throws RecordError for a line under six characters.
void ParseCountAndAddress(std::string_view line, std::size_t lineNumber, std::uint8_t& count,
                          std::uint32_t& address);

// The whole record.  An enciphered record (e16) carries a 16-byte block whatever its count;
// data holds the whole block, of which the first `count` bytes stand for the program.  Throws
// RecordError when the line is shorter than its fields.
H16Record ParseRecord(std::string_view line, std::size_t lineNumber, bool enciphered = false);
// The same into a record kept by the caller, for loops over many records.
void ParseRecordInto(std::string_view line, std::size_t lineNumber, bool enciphered,
                     H16Record& record);

// count bytes from 2 x count hex digits; a non-digit reads as 255 like HexDigit.
void DecodeHex(const char* digits, std::size_t count, std::uint8_t* out);

// The lines of a text, split at LF with a CR before it dropped, as text-mode reading gives
// them.  A final line without a line end counts; an empty text has no lines.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace tav
