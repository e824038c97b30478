#include "platform/lock_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/cformat.h"

namespace tav::platform {

namespace {

// Names longer than this could pass the file system's limit once the key is escaped.
constexpr std::size_t kLongestName = 200;

std::string SystemError(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// Opens the lock file without following a link at its name; made when missing, readable by
// every user, since a read-only descriptor is all flock() needs.  The lock folders are open
// to every user, so anything may stand under the name: the open never waits (a FIFO would
// block a plain open until someone writes to it), and the caller checks the type before use.
int OpenLockFile(const std::filesystem::path& path, int& error) {
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(path.c_str(), kFlags);
        if (fd >= 0 || errno != ENOENT) {
            error = errno;
            return fd;
        }
        fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            // The umask must not keep other users' stations from locking it too.
            ::fchmod(fd, 0644);
            return fd;
        }
        error = errno;
        if (error != EEXIST) return -1;  // EEXIST: another made it just now; open that one
    }
    return -1;
}

}  // namespace

LockResult LockFile(const std::filesystem::path& path, int& fd, std::string& reason) {
    fd = -1;
    int error = 0;
    const int opened = OpenLockFile(path, error);
    if (opened < 0) {
        reason = SystemError(path.string(), error);
        return LockResult::Failed;
    }
    struct stat info {};
    if (::fstat(opened, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(opened);
        reason = path.string() + " is not a regular file";
        return LockResult::Failed;
    }
    int locked = 0;
    do {
        locked = ::flock(opened, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int lockError = errno;
        ::close(opened);
        if (lockError == EWOULDBLOCK) return LockResult::InUse;
        reason = SystemError(path.string(), lockError);
        return LockResult::Failed;
    }
    fd = opened;
    return LockResult::Held;
}

LockFiles::LockFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

LockFiles::~LockFiles() {
    Release();
}

std::string LockFiles::FileName(const std::string& key) {
    std::string name = "tavwriter-";
    for (unsigned char c : key) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        name += plain ? std::string(1, static_cast<char>(c))
                      : Format("%%%02X", static_cast<unsigned>(c));
    }
    return name + ".lock";
}

LockResult LockFiles::Hold(const std::string& key, std::string& reason) {
    reason.clear();
    if (fd_ >= 0 && key == key_) return LockResult::Held;
    Release();
    const std::string name = FileName(key);
    if (name.size() > kLongestName) {
        reason = "the Writer's key is too long for a lock file name";
        return LockResult::Failed;
    }
    if (folder_.empty()) {
        reason =
            "there is no folder for Writer locks (/run/lock or $XDG_RUNTIME_DIR); name one "
            "with --lock-dir";
        return LockResult::Failed;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (!std::filesystem::is_directory(folder_, ec)) {
        reason = "the lock folder " + folder_.string() + " cannot be made";
        return LockResult::Failed;
    }
    const std::filesystem::path path = folder_ / name;
    int fd = -1;
    const LockResult result = LockFile(path, fd, reason);
    if (result != LockResult::Held) return result;
    fd_ = fd;
    key_ = key;
    return LockResult::Held;
}

void LockFiles::Release() {
    if (fd_ < 0) return;
    // Closing the only descriptor of the open file lets go of the lock.
    ::close(fd_);
    fd_ = -1;
    key_.clear();
}

WorkFolderLockFile::~WorkFolderLockFile() {
    if (fd_ >= 0) ::close(fd_);
}

LockResult WorkFolderLockFile::Hold(const std::string& folder, std::string& reason) {
    reason.clear();
    if (fd_ >= 0) return LockResult::Held;
    int fd = -1;
    const LockResult result = LockFile(std::filesystem::path(folder) / kFileName, fd, reason);
    if (result == LockResult::Held) fd_ = fd;
    return result;
}

std::filesystem::path DefaultLockFolder() {
    std::error_code ec;
    const std::filesystem::path system = "/run/lock";
    if (std::filesystem::is_directory(system, ec) && ::access(system.c_str(), W_OK | X_OK) == 0)
        return system;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        const std::filesystem::path user = runtime;
        if (user.is_absolute() && std::filesystem::is_directory(user, ec)) return user;
    }
    return {};
}

}  // namespace tav::platform
