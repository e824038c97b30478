#pragma once
// Reading and writing files so that no file kind can hang or crash the program and a crash
// or a full disk never leaves half of a file.
#include <filesystem>
#include <string>
#include <string_view>

namespace tav {

// Who may read a file that a save creates.  An existing file keeps its access bits.
enum class NewFileAccess {
    Usual,      // what the system gives a new file (0666 less the user's mask)
    OwnerOnly,  // 0600: the file holds secrets
};

// Writes bytes to a temporary file beside target, syncs it, and renames it over target (then
// syncs the folder).  Either the old file or the complete new one is there afterwards.  A
// symbolic link at target is kept: the file it leads to is replaced.  An existing target that
// is not a regular file (a folder, FIFO or device) is refused.  The temporary file has a
// short name that belongs to the target, so a save cut short by a kill leaves it for the next
// save of that target to take over.  On failure nothing is left under target's name that was
// not there before, the temporary file is removed, and error (when given) says what failed,
// naming the file.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::string* error = nullptr, NewFileAccess access = NewFileAccess::Usual);

// Reads a whole file that the operator or a setting names.  Only a regular file is read: a
// folder, a FIFO or a device is refused before anything is read from it, so it can neither
// block the program nor be taken for a file of endless size.  False when the file is
// missing, not regular or cannot be read; error (when given) names the file.
bool ReadRegularFile(const std::filesystem::path& file, std::string& content,
                     std::string* error = nullptr);

// ReadRegularFile for a file that may rightly be absent: a missing file is no failure, present
// is false and content empty.  Every other failure is one, as for ReadRegularFile.
bool ReadRegularFileIfPresent(const std::filesystem::path& file, std::string& content,
                              bool& present, std::string* error = nullptr);

// How WriteWorkFile writes.
enum class WorkFileMode {
    Replace,        // the file holds exactly the bytes afterwards
    Append,         // the bytes are added at the end
    AppendAndSync,  // added at the end and on the disk before the call returns
};

// Writes a file of the working folders User and Log, which the program owns.  The file is
// created when missing, and so is its folder (not the folders above it); an existing entry must be
// a regular file, and a symbolic link at the last component is refused rather than followed, so
// nothing planted there can make the program write outside its folders.  False when the bytes were
// not written completely; error (when given) says why, naming the file.  A failed Replace leaves
// the file empty (or removes it), never holding old bytes; a failed append cuts the file back to
// its length before the call, so no part of the bytes stays for later ones to be joined to.
bool WriteWorkFile(const std::filesystem::path& file, std::string_view bytes, WorkFileMode mode,
                   std::string* error = nullptr);

}  // namespace tav
