/*
 * Implements the test helpers for both kinds of build. On Windows the FIFO, access-bit and
 * file-size calls report failure (-1, 0 or false) and the environment goes through _putenv_s.
 * Elsewhere each helper is a thin wrapper over mkfifo, open, chmod, stat, setrlimit and the wait
 * macros. FileSizeLimit takes effect only once Set succeeds, and only then does its destructor put
 * back the soft limit and the SIGXFSZ handler.
 */
#include "support/posix_bits.h"

#ifdef _WIN32

#include <cstdlib>

namespace tav::test {

int MakeFifo(const std::filesystem::path&, std::uint32_t) {
    return -1;
}
int OpenFifo(const std::filesystem::path&, FifoEnd) {
    return -1;
}
void CloseFd(int) {}
int ChangeMode(const std::filesystem::path&, std::uint32_t) {
    return -1;
}
std::uint32_t ModeOf(const std::filesystem::path&) {
    return 0;
}
int ExitStatus(int systemResult) {
    return systemResult;
}
void SetEnvironment(const char* name, const char* value) {
    _putenv_s(name, value);
}
void UnsetEnvironment(const char* name) {
    // For _putenv_s, an empty value removes the variable, which is also why SetEnvironment cannot
    // keep an empty one.
    _putenv_s(name, "");
}
FileSizeLimit::~FileSizeLimit() = default;
bool FileSizeLimit::Set() {
    return false;
}

}  // namespace tav::test

#else

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace tav::test {

void SetEnvironment(const char* name, const char* value) {
    // The last argument, 1, replaces any value already set.
    setenv(name, value, 1);
}
void UnsetEnvironment(const char* name) {
    unsetenv(name);
}

int MakeFifo(const std::filesystem::path& path, std::uint32_t mode) {
    return ::mkfifo(path.c_str(), static_cast<mode_t>(mode));
}

// A read end opened with O_NONBLOCK returns at once, even with no writer. A write end opened with
// O_NONBLOCK fails when no reader has the FIFO open. WriteWaiting blocks until a reader arrives.
int OpenFifo(const std::filesystem::path& path, FifoEnd end) {
    switch (end) {
        case FifoEnd::ReadNow:
            return ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        case FifoEnd::WriteNow:
            return ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        case FifoEnd::WriteWaiting:
            return ::open(path.c_str(), O_WRONLY);
    }
    // Reached only for a value outside the enum.
    return -1;
}

void CloseFd(int fd) {
    if (fd >= 0) ::close(fd);
}

int ChangeMode(const std::filesystem::path& path, std::uint32_t mode) {
    return ::chmod(path.c_str(), static_cast<mode_t>(mode));
}

std::uint32_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    // The mask keeps the rwx bits only, dropping the file type and the setuid, setgid and sticky
    // bits.
    return info.st_mode & 0777;
}

int ExitStatus(int systemResult) {
    // Also returns -1 for results that do not mark a normal exit, such as a stop.
    return WIFEXITED(systemResult) ? WEXITSTATUS(systemResult) : -1;
}

bool FileSizeLimit::Set() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    before_ = limit.rlim_cur;
    // The signal would end the test program; the write fails with EFBIG instead.
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit changes, so the hard limit is kept and the old soft value can be put
    // back later. If setrlimit fails, the old handler is restored at once and the destructor does
    // nothing.
    limit.rlim_cur = static_cast<rlim_t>(bytes_);
    set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!set_) std::signal(SIGXFSZ, handler_);
    return set_;
}

FileSizeLimit::~FileSizeLimit() {
    if (!set_) return;
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(before_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, handler_);
}

}  // namespace tav::test

#endif
