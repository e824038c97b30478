#include "common/file_io.h"

#include <cstdint>
#include <string>

#include "common/cformat.h"
#include "common/file_system.h"

namespace tav {
namespace {

bool Fail(std::string* error, const std::string& what, const std::filesystem::path& file,
          std::error_code code) {
    if (error) *error = what + " " + file.string() + ": " + code.message();
    return false;
}

bool FailBecause(std::string* error, const std::string& what, const std::filesystem::path& file,
                 const char* reason) {
    if (error) *error = what + " " + file.string() + ": " + reason;
    return false;
}

constexpr char kNotRegular[] = "not a regular file";
constexpr char kSymbolicLink[] = "a symbolic link, which is not followed";
constexpr char kSaveUnderWay[] = "another save of this file is under way";
// Links followed from a save target before it counts as a loop.
constexpr int kMostLinks = 40;

// An open file of the installed file system, closed when it goes out of scope.
class OpenFile {
  public:
    OpenFile() = default;
    ~OpenFile() {
        if (open_) Files().Close(handle_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    std::error_code Open(const std::filesystem::path& file, const OpenRequest& request) {
        if (open_) Close();
        const std::error_code ec = Files().Open(file, request, handle_);
        open_ = !ec;
        return ec;
    }
    FileSystem::Handle Get() const { return handle_; }
    // Closes now; an error tells of a write that failed late.
    std::error_code Close() {
        open_ = false;
        return Files().Close(handle_);
    }

  private:
    FileSystem::Handle handle_ = -1;
    bool open_ = false;
};

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

std::error_code WriteAll(FileSystem::Handle file, std::string_view bytes) {
    while (!bytes.empty()) {
        std::size_t written = 0;
        if (const std::error_code ec = Files().Write(file, bytes, written)) return ec;
        if (written == 0) return std::make_error_code(std::errc::io_error);
        bytes.remove_prefix(written);
    }
    return {};
}

// The temporary file of a save: short, so that a target name as long as the file system
// allows still leaves room, and the same for every save of one target, so that the file a
// killed save left behind is taken over by the next one.
std::string TemporaryName(const std::filesystem::path& target) {
    std::uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a
    for (unsigned char c : target.filename().string()) {
        hash ^= c;
        hash *= 0x100000001b3u;
    }
    return Format(".tav-%08X%08X.tmp", static_cast<unsigned>(hash >> 32),
                  static_cast<unsigned>(hash & 0xFFFFFFFFu));
}

// Follows symbolic links from target to the file they lead to (which may not exist yet).
std::error_code ResolveLinks(std::filesystem::path& file, FileFacts& facts, bool& exists) {
    for (int links = 0; links <= kMostLinks; ++links) {
        const std::error_code ec = Files().PathFacts(file, facts);
        if (ec == std::errc::no_such_file_or_directory) {
            exists = false;
            return {};
        }
        if (ec) return ec;
        if (facts.kind != FileKind::SymbolicLink) {
            exists = true;
            return {};
        }
        std::filesystem::path next;
        if (const std::error_code linkError = Files().ReadLink(file, next)) return linkError;
        file = next.is_absolute() ? next : FolderOf(file) / next;
    }
    return std::make_error_code(std::errc::too_many_symbolic_link_levels);
}

// Opens the temporary file of a save and locks it.  A file of that name that no save holds is
// the leftover of one that was cut short: it is taken over.
std::error_code OpenTemporary(const std::filesystem::path& temp, OpenFile& file, bool& busy) {
    OpenRequest request;
    request.access = FileAccess::Write;
    request.createIfMissing = true;
    request.followLink = false;
    request.permissions = 0600;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (const std::error_code ec = file.Open(temp, request)) return ec;
        // A file system without locks leaves the save unguarded against one of the same
        // file at the same moment, but the save goes on.
        if (const std::error_code ec = Files().Lock(file.Get());
            ec == std::errc::device_or_resource_busy) {
            busy = true;
            return ec;
        }
        // The save that held the lock may have renamed its file away meanwhile: the file
        // locked must still be the one under the temporary name.
        FileFacts opened, named;
        if (const std::error_code ec = Files().Facts(file.Get(), opened)) return ec;
        if (opened.kind != FileKind::Regular)
            return std::make_error_code(std::errc::invalid_argument);
        const std::error_code ec = Files().PathFacts(temp, named);
        if (!ec && named.kind == FileKind::Regular && named.device == opened.device &&
            named.node == opened.node)
            return {};
        file.Close();
    }
    busy = true;
    return std::make_error_code(std::errc::device_or_resource_busy);
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::string* error, NewFileAccess access) {
    constexpr char kWhat[] = "Cannot write";
    FileSystem& files = Files();
    std::filesystem::path file = target;
    FileFacts facts;
    bool exists = false;
    if (const std::error_code ec = ResolveLinks(file, facts, exists))
        return Fail(error, kWhat, target, ec);
    if (exists && facts.kind != FileKind::Regular)
        return FailBecause(error, kWhat, target, kNotRegular);
    // Saving a file keeps who may read it; a new file holding secrets is the owner's alone.
    const std::uint32_t permissions = exists ? facts.permissions
                                      : access == NewFileAccess::OwnerOnly
                                          ? 0600u
                                          : files.NewFilePermissions();

    // In the same folder as the file, so the rename stays on one file system.
    const std::filesystem::path folder = FolderOf(file);
    const std::filesystem::path temp = folder / TemporaryName(file);
    OpenFile out;
    bool busy = false;
    if (const std::error_code ec = OpenTemporary(temp, out, busy)) {
        if (busy) return FailBecause(error, kWhat, target, kSaveUnderWay);
        return Fail(error, "Cannot create a file beside", target, ec);
    }
    std::error_code ec = files.Resize(out.Get(), 0);
    if (!ec) ec = WriteAll(out.Get(), bytes);
    if (!ec) ec = files.SetPermissions(out.Get(), permissions);
    // The bytes are on the disk before the new name points at them.
    if (!ec) ec = files.Sync(out.Get());
    if (ec) {
        files.Remove(temp);
        return Fail(error, kWhat, target, ec);
    }
    if (const std::error_code renameError = files.Rename(temp, file)) {
        files.Remove(temp);
        return Fail(error, "Cannot replace", target, renameError);
    }
    // The rename itself is durable only once the folder is synced.
    if (const std::error_code syncError = files.SyncFolder(folder))
        return Fail(error, kWhat, target, syncError);
    // The lock is let go only now, after the temporary name is gone.
    out.Close();
    return true;
}

bool ReadRegularFile(const std::filesystem::path& file, std::string& content, std::string* error) {
    bool present = false;
    if (!ReadRegularFileIfPresent(file, content, present, error)) return false;
    if (!present)
        return Fail(error, "Cannot read", file,
                    std::make_error_code(std::errc::no_such_file_or_directory));
    return true;
}

bool ReadRegularFileIfPresent(const std::filesystem::path& file, std::string& content,
                              bool& present, std::string* error) {
    constexpr char kWhat[] = "Cannot read";
    FileSystem& files = Files();
    content.clear();
    present = false;
    // The kind is judged on the file opened, not on a look at the name before: the name may
    // be swapped for a FIFO in between.  The open does not wait for a FIFO's writer.
    OpenFile in;
    if (const std::error_code ec = in.Open(file, OpenRequest{})) {
        if (ec == std::errc::no_such_file_or_directory) return true;
        return Fail(error, kWhat, file, ec);
    }
    present = true;
    FileFacts facts;
    if (const std::error_code ec = files.Facts(in.Get(), facts))
        return Fail(error, kWhat, file, ec);
    if (facts.kind != FileKind::Regular) return FailBecause(error, kWhat, file, kNotRegular);

    content.reserve(static_cast<std::size_t>(facts.size));
    char buffer[65536];
    for (;;) {
        std::size_t n = 0;
        if (const std::error_code ec = files.Read(in.Get(), buffer, sizeof buffer, n))
            return Fail(error, kWhat, file, ec);
        if (n == 0) break;
        content.append(buffer, n);
    }
    return true;
}

bool WriteWorkFile(const std::filesystem::path& file, std::string_view bytes, WorkFileMode mode,
                   std::string* error) {
    constexpr char kWhat[] = "Cannot write";
    FileSystem& files = Files();
    // A symbolic link at the last component is refused; a FIFO is not waited for.
    OpenRequest request;
    request.access = mode == WorkFileMode::Replace ? FileAccess::Write : FileAccess::Append;
    request.followLink = false;
    request.permissions = 0666;
    bool created = false;
    OpenFile out;
    std::error_code ec = out.Open(file, request);
    if (ec == std::errc::no_such_file_or_directory) {
        request.createNew = true;
        ec = out.Open(file, request);
        if (ec == std::errc::no_such_file_or_directory) {
            // The folder is missing (User and Log are made at start, and may have been
            // refused or removed since): it is made now, and when it cannot be, the reason it
            // cannot is the reason the file cannot be written.
            const std::error_code folderError = files.MakeFolder(FolderOf(file));
            if (folderError && folderError != std::errc::file_exists)
                return Fail(error, kWhat, file, folderError);
            ec = out.Open(file, request);
        }
        created = !ec;
        // Created by someone else in between: open what is there now, by the same rules.
        if (ec == std::errc::file_exists) {
            request.createNew = false;
            ec = out.Open(file, request);
        }
    }
    if (ec) {
        if (ec == std::errc::too_many_symbolic_link_levels)
            return FailBecause(error, kWhat, file, kSymbolicLink);
        // A FIFO without a reader, or a device without its driver.
        if (ec == std::errc::no_such_device_or_address || ec == std::errc::is_a_directory)
            return FailBecause(error, kWhat, file, kNotRegular);
        return Fail(error, kWhat, file, ec);
    }
    FileFacts facts;
    if (const std::error_code factsError = files.Facts(out.Get(), facts))
        return Fail(error, kWhat, file, factsError);
    if (facts.kind != FileKind::Regular) return FailBecause(error, kWhat, file, kNotRegular);

    // What a failure leaves: a replaced file holds nothing rather than old or half-new bytes
    // (removed when even the cut fails); an appended file is cut back to where it ended, so a
    // torn line never has the next one joined to it.
    const auto undo = [&] {
        if (mode == WorkFileMode::Replace) {
            if (files.Resize(out.Get(), 0)) files.Remove(file);
        } else {
            files.Resize(out.Get(), facts.size);
        }
    };
    // Replace writes over the old bytes and then cuts the file to the new length.  A file
    // emptied first and written again makes the file system wait for the write-back of the old
    // bytes (ext4 flushes such a file on close), some milliseconds for each file of a load.
    ec = WriteAll(out.Get(), bytes);
    if (!ec && mode == WorkFileMode::Replace) ec = files.Resize(out.Get(), bytes.size());
    if (!ec && mode == WorkFileMode::AppendAndSync) ec = files.SyncData(out.Get());
    if (ec) {
        undo();
        return Fail(error, kWhat, file, ec);
    }
    // A new file's name is on the disk only once its folder is synced.
    if (mode == WorkFileMode::AppendAndSync && created) {
        if (const std::error_code syncError = files.SyncFolder(FolderOf(file))) {
            undo();
            return Fail(error, kWhat, file, syncError);
        }
    }
    if (const std::error_code closeError = out.Close()) return Fail(error, kWhat, file, closeError);
    return true;
}

}  // namespace tav
