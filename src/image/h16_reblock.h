#pragma once
// The first step of every program load: the chosen H16 file is rewritten into a copy in User
// in which runs of contiguous records are merged into records of at most 240 data bytes.
// The rest of the load reads only the copy.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ports.h"

namespace tav {

// User/newH16_YYYYMMDDhhmmss.h16 for the given local time.
std::filesystem::path ReblockCopyPath(const std::filesystem::path& userFolder,
                                      const LocalTime& now);

// Writes the re-blocked copy of `source` and returns its path; nothing when the source cannot
// be opened (no copy is written then).  An enciphered (e16) file keeps its checksum line first
// and its records one per line as they stand, since each carries exactly one cipher block.
// Throws RecordError for a line that cannot be read or a file without the end record, and
// std::runtime_error when the copy cannot be created.
std::optional<std::filesystem::path> Reblock(const std::string& source,
                                             const std::filesystem::path& userFolder,
                                             const LocalTime& now, bool enciphered);

// Appends the records of `lines`, up to the end record, to `out` with runs of contiguous
// records merged into records of at most 240 data bytes, each followed by CR LF; the end
// record itself is not appended.  Throws RecordError for a line that cannot be read or lines
// without the end record.
void MergeRecords(const std::vector<std::string_view>& lines, std::string& out);

// User/user_data_dummy.h16: one 0xFF byte at 0x4000, for loads that program only user data.
// Returns its path; throws std::runtime_error when it cannot be written.
std::filesystem::path WriteUserDataOnlyProgram(const std::filesystem::path& userFolder);

}  // namespace tav
