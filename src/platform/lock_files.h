#pragma once
// Writer locks as files in one folder, each held with flock(): the kernel lets go of a lock
// when its holder ends, however it ends, so a crashed station leaves no stale lock.  The
// files themselves stay; an unlocked file is free.
#include <filesystem>
#include <string>

#include "app/ports.h"

namespace tav::platform {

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
    int fd_ = -1;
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
    int fd_ = -1;
};

// Takes the flock() of the file at path, made when missing.  Anything but a regular file
// there is refused at once, never waited on.  Held: fd is the descriptor that holds it.
LockResult LockFile(const std::filesystem::path& path, int& fd, std::string& reason);

// The system's folder for device locks: /run/lock where this user may write, else the
// user's run-time folder ($XDG_RUNTIME_DIR); empty when neither is there.
std::filesystem::path DefaultLockFolder();

}  // namespace tav::platform
