/*
 * Keeps writer locks and working-folder locks as files locked through the adapter's LockFile and
 * UnlockFile. LockFiles holds at most one key at a time in its folder, under the name FileName
 * builds, and gives it up on Release or destruction; WorkFolderLockFile takes one lock file inside
 * a working folder and keeps it until destroyed.
 */
#include "platform/lock_files.h"

#include "common/cformat.h"

namespace tav::platform {

namespace {

// Names longer than this could pass the file system's limit once the key is escaped.
constexpr std::size_t kLongestName = 200;

}  // namespace

LockFiles::LockFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

LockFiles::~LockFiles() {
    Release();
}

std::string LockFiles::FileName(const std::string& key) {
    std::string name = "tavwriter-";
    for (unsigned char c : key) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        // Every other byte becomes a percent sign and two upper-case hex digits, so the key "a/b"
        // gives "tavwriter-a%2Fb.lock".
        name += plain ? std::string(1, static_cast<char>(c))
                      : Format("%%%02X", static_cast<unsigned>(c));
    }
    return name + ".lock";
}

LockResult LockFiles::Hold(const std::string& key, std::string& reason) {
    reason.clear();
    // Asking again for the key already held keeps the open lock; any other key first gives up the
    // current one, so at most one key is held.
    if (lock_ != kNoLock && key == key_) return LockResult::Held;
    Release();
    const std::string name = FileName(key);
    // Checked on the escaped name, which can be up to three times the key's length, before the
    // folder is touched.
    if (name.size() > kLongestName) {
        reason = "the Writer's key is too long for a lock file name";
        return LockResult::Failed;
    }
    if (folder_.empty()) {
        reason = kNoLockFolder;
        return LockResult::Failed;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (!std::filesystem::is_directory(folder_, ec)) {
        reason = "the lock folder " + folder_.string() + " cannot be made";
        return LockResult::Failed;
    }
    const std::filesystem::path path = folder_ / name;
    LockHandle lock = kNoLock;
    const LockResult result = LockFile(path, lock, reason);
    if (result != LockResult::Held) return result;
    lock_ = lock;
    key_ = key;
    return LockResult::Held;
}

void LockFiles::Release() {
    if (lock_ == kNoLock) return;
    // Closing the only open file of the lock lets go of it.
    UnlockFile(lock_);
    lock_ = kNoLock;
    key_.clear();
}

WorkFolderLockFile::~WorkFolderLockFile() {
    if (lock_ != kNoLock) UnlockFile(lock_);
}

LockResult WorkFolderLockFile::Hold(const std::string& folder, std::string& reason) {
    reason.clear();
    // Once held, a further call reports Held without opening anything.
    if (lock_ != kNoLock) return LockResult::Held;
    LockHandle lock = kNoLock;
    const LockResult result = LockFile(std::filesystem::path(folder) / kFileName, lock, reason);
    if (result == LockResult::Held) lock_ = lock;
    return result;
}

}  // namespace tav::platform
