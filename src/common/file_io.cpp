#include "common/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tav {
namespace {

bool Fail(std::string* error, const std::string& what, const std::filesystem::path& file,
          int code) {
    if (error) *error = what + " " + file.string() + ": " + std::strerror(code);
    return false;
}

bool FailBecause(std::string* error, const std::string& what, const std::filesystem::path& file,
                 const char* reason) {
    if (error) *error = what + " " + file.string() + ": " + reason;
    return false;
}

constexpr char kNotRegular[] = "not a regular file";
constexpr char kSymbolicLink[] = "a symbolic link, which is not followed";

// Closes a descriptor when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    // Closes now; false when the close reports a failed write.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

void SyncFolder(const std::filesystem::path& file) {
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::string* error) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // A unique name in the same folder, so the rename stays on one file system.
    // Appended piece by piece: GCC 12 at -O3 mistakes "." + name for an overlapping copy.
    std::string name = ".";
    name += target.filename().string();
    name += ".XXXXXX";
    std::string pattern = (folder / name).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return Fail(error, "Cannot create a file beside", target, errno);
    const std::filesystem::path temp = pattern;
    // mkstemp creates the file for the owner only; give it the usual mode of a new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);

    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail(error, "Cannot write", target, code);
    }
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        return Fail(error, "Cannot write", target, code);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        return Fail(error, "Cannot replace", target, code);
    }
    // The rename itself is durable only once the folder is synced.
    SyncFolder(target);
    return true;
}

bool ReadRegularFile(const std::filesystem::path& file, std::string& content, std::string* error) {
    constexpr char kWhat[] = "Cannot read";
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return Fail(error, kWhat, file, errno);
    if (!S_ISREG(info.st_mode)) return FailBecause(error, kWhat, file, kNotRegular);
    // Not blocking, in case the name was replaced by a FIFO since the look above; the file
    // opened is checked once more.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) return Fail(error, kWhat, file, errno);
    if (::fstat(fd.Get(), &info) != 0) return Fail(error, kWhat, file, errno);
    if (!S_ISREG(info.st_mode)) return FailBecause(error, kWhat, file, kNotRegular);

    content.clear();
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(error, kWhat, file, errno);
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

bool WriteWorkFile(const std::filesystem::path& file, std::string_view bytes, WorkFileMode mode,
                   std::string* error) {
    constexpr char kWhat[] = "Cannot write";
    // O_NOFOLLOW refuses a symbolic link at the last component; O_NONBLOCK keeps a FIFO from
    // holding the open until a reader comes.
    int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (mode != WorkFileMode::Replace) flags |= O_APPEND;
    bool created = false;
    int raw = ::open(file.c_str(), flags);
    if (raw < 0 && errno == ENOENT) {
        raw = ::open(file.c_str(), flags | O_CREAT | O_EXCL, 0666);
        created = raw >= 0;
        // Created by someone else in between: open what is there now, by the same rules.
        if (raw < 0 && errno == EEXIST) raw = ::open(file.c_str(), flags);
    }
    if (raw < 0) {
        if (errno == ELOOP) return FailBecause(error, kWhat, file, kSymbolicLink);
        // A FIFO without a reader, or a device without its driver.
        if (errno == ENXIO || errno == EISDIR) return FailBecause(error, kWhat, file, kNotRegular);
        return Fail(error, kWhat, file, errno);
    }
    Descriptor fd(raw);
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return Fail(error, kWhat, file, errno);
    if (!S_ISREG(info.st_mode)) return FailBecause(error, kWhat, file, kNotRegular);
    // Replace writes over the old bytes and then cuts the file to the new length.  A file
    // emptied first and written again makes the file system wait for the write-back of the old
    // bytes (ext4 flushes such a file on close), some milliseconds for each file of a load.
    if (!WriteAll(fd.Get(), bytes)) {
        const int code = errno;
        // Nothing of the old content is left behind the new bytes; the failed write is what
        // is reported.
        if (mode == WorkFileMode::Replace && ::ftruncate(fd.Get(), 0) != 0) {
        }
        return Fail(error, kWhat, file, code);
    }
    if (mode == WorkFileMode::Replace &&
        ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0)
        return Fail(error, kWhat, file, errno);
    if (mode == WorkFileMode::AppendAndSync) {
        if (::fdatasync(fd.Get()) != 0) return Fail(error, kWhat, file, errno);
        // A new file's name is on the disk only once its folder is synced.
        if (created) SyncFolder(file);
    }
    if (!fd.Close()) return Fail(error, kWhat, file, errno);
    return true;
}

}  // namespace tav
