// The Writer locks of Windows: LockFileEx on a lock file opened for reading.  The system lets
// go of the lock when the handle is closed or the process ends, however it ends.
#include <windows.h>

#include <cstdlib>

#include "platform/lock_files.h"
#include "platform/windows_error.h"

namespace tav::platform {

namespace {

std::string SystemError(const std::string& what, DWORD error) {
    return what + ": " + WindowsError(error).message();
}

}  // namespace

const char kNoLockFolder[] =
    "there is no folder for Writer locks (%LOCALAPPDATA%); name one with --lock-dir";

LockResult LockFile(const std::filesystem::path& path, LockHandle& lock, std::string& reason) {
    lock = kNoLock;
    // Made when missing; a link at the name is opened as itself and refused below.  Nothing
    // that could block (a pipe, a device) is a disk file, and it is refused before use.
    HANDLE opened = ::CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            reason = path.string() + " is not a regular file";
            return LockResult::Failed;
        }
        reason = SystemError(path.string(), error);
        return LockResult::Failed;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(opened) != FILE_TYPE_DISK || !::GetFileInformationByHandle(opened, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        ::CloseHandle(opened);
        reason = path.string() + " is not a regular file";
        return LockResult::Failed;
    }
    // Byte 0: lock files stay empty, so the lock covers no byte anybody reads.
    OVERLAPPED at{};
    if (!::LockFileEx(opened, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(opened);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return LockResult::InUse;
        reason = SystemError(path.string(), error);
        return LockResult::Failed;
    }
    lock = reinterpret_cast<LockHandle>(opened);
    return LockResult::Held;
}

void UnlockFile(LockHandle lock) {
    ::CloseHandle(reinterpret_cast<HANDLE>(lock));
}

std::filesystem::path DefaultLockFolder() {
    const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
    if (!local || !*local) return {};
    const std::filesystem::path folder(local);
    if (!folder.is_absolute()) return {};
    return folder / L"TavWriter" / L"Locks";
}

}  // namespace tav::platform
