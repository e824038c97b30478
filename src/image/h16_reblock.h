#pragma once
// The first step of every program load: the chosen H16 file is rewritten into a copy in User
// in which runs of contiguous records are merged into records of at most 240 data bytes.
// The rest of the load reads only the copy.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ports.h"
#include "image/h16_record.h"

namespace tav {

// User/newH16_YYYYMMDDhhmmss.h16 for the given local time.
std::filesystem::path ReblockCopyPath(const std::filesystem::path& userFolder,
                                      const LocalTime& now);

// Asked at the first damaged record of a plain program with what is wrong with it ("Line 12:
// ..."): true takes the file as it stands, false stops the load.
using BadRecordQuestion = std::function<bool(const std::string& fault)>;

enum class ReblockStatus {
    Written,     // the copy is written
    Unreadable,  // the source cannot be opened; no copy is written
    Stopped,     // the operator refused a damaged file; no copy is written
};

struct ReblockResult {
    ReblockStatus status = ReblockStatus::Unreadable;
    std::filesystem::path copy;  // when Written
    std::string text;            // what the copy holds, when Written
};

// Writes the re-blocked copy of `source`.  Every record of a plain file is classified: start
// and zero extended-address records are left out, and a damaged record, or one that sets a
// byte an earlier record set to another value, is put to goOn (without one, the file is
// refused).  An enciphered (e16) file keeps its checksum line first
// and its records one per line as they stand, since each carries exactly one cipher block.
// Throws RecordError for a line that cannot be read, a refused record or a file without the
// end record (the copy then holds what came before), and std::runtime_error when the copy
// cannot be created.
ReblockResult Reblock(const std::string& source, const std::filesystem::path& userFolder,
                      const LocalTime& now, bool enciphered, const BadRecordQuestion& goOn = {});

// Appends the records of `lines`, up to the end record, to `out` with runs of contiguous
// records merged into records of at most 240 data bytes, each followed by CR LF; the end
// record itself is not appended.  Each line is classified in `form` (ClassifyRecord): start
// and zero extended-address records are left out; in the Plain form the first damaged record,
// or the first that sets a byte an earlier record set to another value, is put to goOn
// (without one, it is refused).  False when the damaged record was refused;
// `out` then holds what came before it.  Throws RecordError for a line that cannot be read, a
// refused record or lines without the end record.
bool MergeRecords(const std::vector<std::string_view>& lines, std::string& out,
                  RecordForm form = RecordForm::Plain, const BadRecordQuestion& goOn = {});

// User/user_data_dummy.h16: one 0xFF byte at 0x4000, for loads that program only user data.
// Returns its path; throws std::runtime_error when it cannot be written.
std::filesystem::path WriteUserDataOnlyProgram(const std::filesystem::path& userFolder);

}  // namespace tav
