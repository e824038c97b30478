/*
 * Declares PosixFiles, the FileSystem whose methods wrap POSIX calls on a file descriptor kept in
 * Handle; SystemFiles returns a static instance of it.
 */
#pragma once
// The file system of a POSIX system: each operation is one system call.
#include "common/file_system.h"
#include "platform/system_files.h"

namespace tav::platform {

class PosixFiles final : public FileSystem {
  public:
    std::error_code Open(const std::filesystem::path& file, const OpenRequest& request,
                         Handle& handle) override;
    std::error_code Facts(Handle handle, FileFacts& facts) override;
    // read is 0 at end of file.
    std::error_code Read(Handle handle, char* buffer, std::size_t size, std::size_t& read) override;
    std::error_code Write(Handle handle, std::string_view bytes, std::size_t& written) override;
    std::error_code Resize(Handle handle, std::uint64_t size) override;
    std::error_code SetPermissions(Handle handle, std::uint32_t permissions) override;
    // Takes a non-blocking exclusive flock; held elsewhere gives device_or_resource_busy.
    std::error_code Lock(Handle handle) override;
    std::error_code SyncData(Handle handle) override;
    std::error_code Sync(Handle handle) override;
    std::error_code Close(Handle handle) override;
    // Describes the name itself, so a symbolic link is reported as one, not followed.
    std::error_code PathFacts(const std::filesystem::path& file, FileFacts& facts) override;
    std::error_code ReadLink(const std::filesystem::path& link,
                             std::filesystem::path& target) override;
    std::error_code Rename(const std::filesystem::path& from,
                           const std::filesystem::path& to) override;
    std::error_code Remove(const std::filesystem::path& file) override;
    std::error_code MakeFolder(const std::filesystem::path& folder) override;
    // Makes a rename in the folder durable.
    std::error_code SyncFolder(const std::filesystem::path& folder) override;
    // The mode a new file made with 0666 gets under the process umask.
    std::uint32_t NewFilePermissions() override;
};

}  // namespace tav::platform
