#pragma once
// Writer locks as files in one folder, each held with the system's file lock (flock() on
// POSIX, LockFileEx on Windows): the system lets go of a lock when its holder ends, however it
// ends, so a crashed station leaves no stale lock.  The files themselves stay; an unlocked
// file is free.
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/ports.h"

namespace tav::platform {

// An open lock file as the system names it (a descriptor, a handle); kNoLock for none.
using LockHandle = std::intptr_t;
inline constexpr LockHandle kNoLock = -1;

class LockFiles : public WriterLocks {
  public:
    explicit LockFiles(std::filesystem::path folder);
    ~LockFiles() override;
    LockFiles(const LockFiles&) = delete;
    LockFiles& operator=(const LockFiles&) = delete;

    LockResult Hold(const std::string& key, std::string& reason) override;
    void Release() override;

    const std::filesystem::path& Folder() const { return folder_; }
    // The lock file's name for a key.  Keys come from devices and command lines, so every
    // byte but letters, digits, '-', '_' and '.' is written as %XX: the name never leaves
    // the folder, and two keys never share a file.
    static std::string FileName(const std::string& key);

  private:
    std::filesystem::path folder_;
    std::string key_;
    LockHandle lock_ = kNoLock;
};

// The lock of a working folder, held until the object goes (for a station: until it ends).
// The lock file stands in the folder itself, so that every path to the folder finds it.
class WorkFolderLockFile : public WorkFolderLock {
  public:
    static constexpr char kFileName[] = "tavwriter.lock";

    WorkFolderLockFile() = default;
    ~WorkFolderLockFile() override;
    WorkFolderLockFile(const WorkFolderLockFile&) = delete;
    WorkFolderLockFile& operator=(const WorkFolderLockFile&) = delete;

    LockResult Hold(const std::string& folder, std::string& reason) override;

  private:
    LockHandle lock_ = kNoLock;
};

// Each system's adapter (posix_lock_files.cpp, windows_lock_files.cpp) defines these.

// Takes the lock of the file at path, made when missing.  A link at the name is not
// followed, and anything but a regular file there is refused at once, never waited on.
// Held: lock is what holds it, until UnlockFile.
LockResult LockFile(const std::filesystem::path& path, LockHandle& lock, std::string& reason);
void UnlockFile(LockHandle lock);

// The system's folder for device locks: on POSIX /run/lock where this user may write, else the
// user's run-time folder ($XDG_RUNTIME_DIR); on Windows a folder in the user's local
// application data.  Empty when there is none.
std::filesystem::path DefaultLockFolder();
// Why there is no default folder, and how to name one.
extern const char kNoLockFolder[];

}  // namespace tav::platform
