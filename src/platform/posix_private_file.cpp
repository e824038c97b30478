/*
 * Reads a secrets file on POSIX, checking the opened descriptor with fstat rather than the name,
 * so the checks and the read concern the same file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/private_file.h"

namespace tav::platform {

namespace {

// A settings file of a few keys; anything larger is not one.
constexpr std::size_t kLargest = 64 * 1024;

}  // namespace

bool ReadPrivateFile(const std::filesystem::path& file, std::string& content, std::string& error) {
    const std::string name = file.string();
    // O_NOFOLLOW makes a link at the name fail with ELOOP, which becomes the link message.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = errno == ELOOP ? name + " is a symbolic link, not a regular file"
                               : name + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = false;
    if (::fstat(fd, &info) != 0) {
        error = name + ": " + std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        error = name + " is not a regular file";
    } else if (info.st_mode & (S_IRWXG | S_IRWXO)) {
        error = name + " may be read or changed by other users; allow its owner only (chmod 600)";
    } else if (static_cast<std::size_t>(info.st_size) > kLargest) {
        error = name + " is too large for a secrets file";
    } else {
        content.clear();
        char buffer[4096];
        ssize_t n = 0;
        // Reading stops once content passes kLargest, so a file grown since fstat fails as too
        // large; success needs read to reach end of file (0).
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && content.size() <= kLargest)
            content.append(buffer, static_cast<std::size_t>(n));
        ok = n == 0;
        if (!ok) error = name + ": " + (n < 0 ? std::strerror(errno) : "too large");
    }
    ::close(fd);
    return ok;
}

}  // namespace tav::platform
