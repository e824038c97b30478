#pragma once
// The few POSIX calls the tests make to plant files (FIFOs, access bits) and to judge a
// program's exit, in a form every build compiles.  On Windows, which has neither FIFOs nor
// access bits, they fail (-1); scripts/windows-test.sh names the tests that need them.
#include <cstdint>
#include <filesystem>

namespace tav::test {

// mkfifo: 0 when made.
int MakeFifo(const std::filesystem::path& path, std::uint32_t mode);

enum class FifoEnd { ReadNow, WriteNow, WriteWaiting };
// Opens an end of a FIFO (Now: without waiting for the other end); the descriptor, or -1.
int OpenFifo(const std::filesystem::path& path, FifoEnd end);
void CloseFd(int fd);

// chmod: 0 when changed.
int ChangeMode(const std::filesystem::path& path, std::uint32_t mode);
// The access bits (0777) of a file, following links; 0 when it cannot be seen.
std::uint32_t ModeOf(const std::filesystem::path& path);

// While it lives, a file cannot grow past the given size (RLIMIT_FSIZE): a write beyond
// fails as on a full disk.  Set is false where the system has no such limit.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(std::uint64_t bytes) : bytes_(bytes) {}
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Set();

  private:
    std::uint64_t bytes_;
    bool set_ = false;
    std::uint64_t before_ = 0;
    void (*handler_)(int) = nullptr;
};

// Sets an environment variable (an empty value on Windows, which cannot keep one), or
// removes it.
void SetEnvironment(const char* name, const char* value);
void UnsetEnvironment(const char* name);

// The exit status of a program that std::system ran; -1 when it did not exit (a signal
// ended it).
int ExitStatus(int systemResult);

}  // namespace tav::test
