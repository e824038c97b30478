#pragma once
// Files that hold secrets (passwords and keys given to the command line): read only when no
// other user can read or change them.
#include <filesystem>
#include <string>

namespace tav::platform {

// Reads a whole file that holds secrets.  It must be a regular file (a link at its name is not
// followed, and nothing that could block is opened for long) that neither its group nor
// other users may read, write or run.  False with `error` naming the file and saying why.
bool ReadPrivateFile(const std::filesystem::path& file, std::string& content, std::string& error);

}  // namespace tav::platform
