/*
 * Implements FileSystem on POSIX as thin wrappers over system calls, each failure becoming a
 * generic-category error_code built from errno. A Handle is a file descriptor; Open, Read and
 * Write retry when a signal interrupts the call, and Facts and PathFacts share Describe.
 */
#include "platform/posix_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

namespace tav::platform {

namespace {

// Reads errno, so it must run right after the failing call, before anything else can change it.
std::error_code LastError() {
    return {errno, std::generic_category()};
}

std::error_code Result(int status) {
    return status == 0 ? std::error_code() : LastError();
}

int Fd(FileSystem::Handle handle) {
    return static_cast<int>(handle);
}

// Shared by Facts (fstat) and PathFacts (lstat); only lstat can report a symbolic link, since it
// describes the name itself.
void Describe(const struct stat& info, FileFacts& facts) {
    if (S_ISREG(info.st_mode))
        facts.kind = FileKind::Regular;
    else if (S_ISDIR(info.st_mode))
        facts.kind = FileKind::Folder;
    else if (S_ISLNK(info.st_mode))
        facts.kind = FileKind::SymbolicLink;
    else
        facts.kind = FileKind::Other;
    // The mask keeps the nine access bits and drops the file type and the setuid, setgid and
    // sticky bits.
    facts.permissions = static_cast<std::uint32_t>(info.st_mode & 0777);
    facts.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    facts.device = static_cast<std::uint64_t>(info.st_dev);
    facts.node = static_cast<std::uint64_t>(info.st_ino);
}

}  // namespace

std::error_code PosixFiles::Open(const std::filesystem::path& file, const OpenRequest& request,
                                 Handle& handle) {
    // O_NONBLOCK: a FIFO without a peer is opened (or refused) at once, never waited for.
    int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    switch (request.access) {
        case FileAccess::Read:
            flags |= O_RDONLY;
            break;
        case FileAccess::Write:
            flags |= O_WRONLY;
            break;
        case FileAccess::Append:
            flags |= O_WRONLY | O_APPEND;
            break;
    }
    // createNew wins over createIfMissing; with O_EXCL the open fails with EEXIST when anything at
    // all stands at the name.
    if (request.createNew)
        flags |= O_CREAT | O_EXCL;
    else if (request.createIfMissing)
        flags |= O_CREAT;
    // With O_NOFOLLOW a link at the final name makes open fail with ELOOP; links in the folders
    // above are still followed.
    if (!request.followLink) flags |= O_NOFOLLOW;
    int fd;
    do {
        // The mode is used only when the file is made, and the process umask is taken from it.
        fd = ::open(file.c_str(), flags, static_cast<mode_t>(request.permissions));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return LastError();
    handle = fd;
    return {};
}

std::error_code PosixFiles::Facts(Handle handle, FileFacts& facts) {
    struct stat info {};
    if (::fstat(Fd(handle), &info) != 0) return LastError();
    Describe(info, facts);
    return {};
}

// One read call: read may come back smaller than size, and 0 means end of file, so callers loop.
std::error_code PosixFiles::Read(Handle handle, char* buffer, std::size_t size, std::size_t& read) {
    for (;;) {
        const ssize_t n = ::read(Fd(handle), buffer, size);
        if (n >= 0) {
            read = static_cast<std::size_t>(n);
            return {};
        }
        if (errno != EINTR) return LastError();
    }
}

std::error_code PosixFiles::Write(Handle handle, std::string_view bytes, std::size_t& written) {
    for (;;) {
        const ssize_t n = ::write(Fd(handle), bytes.data(), bytes.size());
        if (n >= 0) {
            written = static_cast<std::size_t>(n);
            return {};
        }
        if (errno != EINTR) return LastError();
    }
}

std::error_code PosixFiles::Resize(Handle handle, std::uint64_t size) {
    return Result(::ftruncate(Fd(handle), static_cast<off_t>(size)));
}

std::error_code PosixFiles::SetPermissions(Handle handle, std::uint32_t permissions) {
    return Result(::fchmod(Fd(handle), static_cast<mode_t>(permissions & 0777)));
}

std::error_code PosixFiles::Lock(Handle handle) {
    // LOCK_NB never waits; a lock held through another open file gives EWOULDBLOCK, reported as
    // device_or_resource_busy.
    if (::flock(Fd(handle), LOCK_EX | LOCK_NB) == 0) return {};
    if (errno == EWOULDBLOCK) return std::make_error_code(std::errc::device_or_resource_busy);
    return LastError();
}

std::error_code PosixFiles::SyncData(Handle handle) {
    return Result(::fdatasync(Fd(handle)));
}

std::error_code PosixFiles::Sync(Handle handle) {
    return Result(::fsync(Fd(handle)));
}

std::error_code PosixFiles::Close(Handle handle) {
    // Not retried on EINTR: the descriptor is gone either way on Linux.
    return Result(::close(Fd(handle)));
}

std::error_code PosixFiles::PathFacts(const std::filesystem::path& file, FileFacts& facts) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) return LastError();
    Describe(info, facts);
    return {};
}

std::error_code PosixFiles::ReadLink(const std::filesystem::path& link,
                                     std::filesystem::path& target) {
    // readlink adds no terminating NUL; a result filling the whole buffer may be cut short, so it
    // counts as too long.
    std::string buffer(PATH_MAX, '\0');
    const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (n < 0) return LastError();
    if (static_cast<std::size_t>(n) >= buffer.size())
        return std::make_error_code(std::errc::filename_too_long);
    buffer.resize(static_cast<std::size_t>(n));
    target = buffer;
    return {};
}

std::error_code PosixFiles::Rename(const std::filesystem::path& from,
                                   const std::filesystem::path& to) {
    return Result(::rename(from.c_str(), to.c_str()));
}

std::error_code PosixFiles::Remove(const std::filesystem::path& file) {
    return Result(::unlink(file.c_str()));
}

std::error_code PosixFiles::MakeFolder(const std::filesystem::path& folder) {
    return Result(::mkdir(folder.c_str(), 0777));
}

std::error_code PosixFiles::SyncFolder(const std::filesystem::path& folder) {
    // O_DIRECTORY refuses a name that is not a folder; fsync on the folder puts its entries, such
    // as a renamed file, on the disk.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return LastError();
    const std::error_code result = Result(::fsync(fd));
    ::close(fd);
    return result;
}

std::uint32_t PosixFiles::NewFilePermissions() {
    // The mask can only be read by setting it; the program has one thread that writes files.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 this gives 0666 & ~022 = 0644, the mode open gives a file made with
    // 0666.
    return static_cast<std::uint32_t>(0666 & ~mask);
}

FileSystem& SystemFiles() {
    static PosixFiles files;
    return files;
}

}  // namespace tav::platform
