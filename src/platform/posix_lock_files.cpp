// The Writer locks of a POSIX system: flock() on a file opened read-only.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/lock_files.h"

namespace tav::platform {

namespace {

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

LockResult LockFile(const std::filesystem::path& path, LockHandle& lock, std::string& reason) {
    lock = kNoLock;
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
    lock = opened;
    return LockResult::Held;
}

void UnlockFile(LockHandle lock) {
    ::close(static_cast<int>(lock));
}

const char kNoLockFolder[] =
    "there is no folder for Writer locks (/run/lock or $XDG_RUNTIME_DIR); name one with "
    "--lock-dir";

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
