#pragma once
// The platform's file operations, as the file helpers (file_io.h) use them.  The helpers
// decide the order of every open, write, sync and rename; an adapter per operating system
// (platform/) only carries each one out.  A program installs its adapter once at start-up;
// tests put one in front of it that records the calls and fails a chosen one.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace tav {

enum class FileKind { Regular, Folder, SymbolicLink, Other };

struct FileFacts {
    FileKind kind = FileKind::Other;
    std::uint32_t permissions = 0;  // the access bits, 0777
    std::uint64_t size = 0;
    // Together they name the file itself, whatever names lead to it.
    std::uint64_t device = 0;
    std::uint64_t node = 0;
};

enum class FileAccess { Read, Write, Append };

struct OpenRequest {
    FileAccess access = FileAccess::Read;
    // Create the file, and fail when the name is taken.
    bool createNew = false;
    // Create the file when missing; an existing one is opened as it is.
    bool createIfMissing = false;
    // False: a symbolic link at the last component is refused (the error is
    // std::errc::too_many_symbolic_link_levels).
    bool followLink = true;
    // The access bits of a created file (the system's mask applies).
    std::uint32_t permissions = 0600;
};

// An open never waits for a peer: a FIFO without a reader or writer, or a device, is
// opened without blocking or refused; what was opened is told by Facts on the open file.
class FileSystem {
  public:
    using Handle = std::intptr_t;

    virtual ~FileSystem() = default;

    virtual std::error_code Open(const std::filesystem::path& file, const OpenRequest& request,
                                 Handle& handle) = 0;
    virtual std::error_code Facts(Handle handle, FileFacts& facts) = 0;
    // Reads at most size bytes; read is 0 at the end of the file.
    virtual std::error_code Read(Handle handle, char* buffer, std::size_t size,
                                 std::size_t& read) = 0;
    // May write fewer bytes than given; written says how many.
    virtual std::error_code Write(Handle handle, std::string_view bytes, std::size_t& written) = 0;
    virtual std::error_code Resize(Handle handle, std::uint64_t size) = 0;
    virtual std::error_code SetPermissions(Handle handle, std::uint32_t permissions) = 0;
    // An exclusive lock on the file, held until it is closed; refused at once
    // (std::errc::device_or_resource_busy) while another open file holds it.
    virtual std::error_code Lock(Handle handle) = 0;
    // The file's bytes on the disk (not its times).
    virtual std::error_code SyncData(Handle handle) = 0;
    // The file's bytes and facts on the disk.
    virtual std::error_code Sync(Handle handle) = 0;
    // Closes in every case; an error tells of a write that failed late.
    virtual std::error_code Close(Handle handle) = 0;

    // Facts of the name itself: a symbolic link is not followed.
    virtual std::error_code PathFacts(const std::filesystem::path& file, FileFacts& facts) = 0;
    virtual std::error_code ReadLink(const std::filesystem::path& link,
                                     std::filesystem::path& target) = 0;
    // Moves from over to in one step: to is the old file or the new one, never neither.
    virtual std::error_code Rename(const std::filesystem::path& from,
                                   const std::filesystem::path& to) = 0;
    virtual std::error_code Remove(const std::filesystem::path& file) = 0;
    // Makes one folder (its parent must exist), with the access bits the system gives.
    virtual std::error_code MakeFolder(const std::filesystem::path& folder) = 0;
    // The folder's entries (a created, renamed or removed name) on the disk.
    virtual std::error_code SyncFolder(const std::filesystem::path& folder) = 0;
    // The access bits the system gives a new file that asks for 0666.
    virtual std::uint32_t NewFilePermissions() = 0;
};

// The installed file system; until one is installed every operation fails
// (std::errc::function_not_supported).
FileSystem& Files();
// Installs the program's file system and returns the one installed before (nullptr: none).
// The object must outlive its use.
FileSystem* InstallFileSystem(FileSystem* files);

}  // namespace tav
