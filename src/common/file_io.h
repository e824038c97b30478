#pragma once
// Writing whole files so that a crash or a full disk never leaves half of one.
#include <filesystem>
#include <string>
#include <string_view>

namespace tav {

// Writes bytes to a temporary file beside target, syncs it, and renames it over target (then
// syncs the folder).  Either the old file or the complete new one is there afterwards.  On
// failure nothing is left under target's name that was not there before, the temporary file
// is removed, and error (when given) says what failed, naming the file.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::string* error = nullptr);

}  // namespace tav
