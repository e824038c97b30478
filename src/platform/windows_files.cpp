#include "platform/windows_files.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/windows_error.h"

namespace tav::platform {

namespace {

// What a Handle stands for: the system's handle, and whether every write goes to the end.
struct OpenFile {
    HANDLE handle;
    bool append;
};

OpenFile& Of(FileSystem::Handle handle) {
    return *reinterpret_cast<OpenFile*>(handle);
}

// Every open lets other programs read, write, rename and delete the file, as POSIX does: a
// save renames its temporary file while it is still open, and an open log file must not keep
// the next save from replacing it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// One write or read asks for at most this many bytes (the calls take a DWORD).
constexpr std::size_t kLargestTransfer = 1u << 30;

void Describe(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info, FileFacts& facts) {
    if (::GetFileType(handle) != FILE_TYPE_DISK)
        facts.kind = FileKind::Other;  // a console, a pipe, a device
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        facts.kind = FileKind::SymbolicLink;  // seen only where the open did not follow it
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        facts.kind = FileKind::Folder;
    else
        facts.kind = FileKind::Regular;
    // Windows keeps no access bits: a read-only file is one nobody may write.
    facts.permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444u : 0666u;
    facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    facts.device = info.dwVolumeSerialNumber;
    facts.node = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

std::error_code DescribeHandle(HANDLE handle, FileFacts& facts) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        // Consoles and pipes have no such information: they are simply not files.
        if (::GetFileType(handle) == FILE_TYPE_DISK) return LastWindowsError();
        facts = FileFacts{};
        facts.kind = FileKind::Other;
        return {};
    }
    Describe(handle, info, facts);
    return {};
}

bool IsReparsePoint(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
           (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsFolder(const std::filesystem::path& file) {
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Windows says "path not found" where a folder of the path is a file; POSIX says "not a
// directory", and the callers tell the two apart (a missing folder is made, a file in its
// place is an error).
std::error_code PathError(const std::filesystem::path& file, DWORD error) {
    if (error == ERROR_PATH_NOT_FOUND) {
        for (std::filesystem::path folder = file.parent_path();
             !folder.empty() && folder != folder.parent_path(); folder = folder.parent_path()) {
            const DWORD attributes = ::GetFileAttributesW(folder.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES) continue;
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return std::make_error_code(std::errc::not_a_directory);
            break;
        }
    }
    return WindowsError(error);
}

}  // namespace

std::error_code WindowsFiles::Open(const std::filesystem::path& file, const OpenRequest& request,
                                   Handle& handle) {
    DWORD access = 0;
    switch (request.access) {
        case FileAccess::Read:
            access = GENERIC_READ;
            break;
        case FileAccess::Write:
        case FileAccess::Append:
            // Reading the attributes and setting the read-only one go with writing.
            access = GENERIC_WRITE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
            break;
    }
    const DWORD disposition = request.createNew         ? CREATE_NEW
                              : request.createIfMissing ? OPEN_ALWAYS
                                                        : OPEN_EXISTING;
    // Backup semantics let a folder be opened, so that Facts can tell it is one, as on POSIX.
    DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS;
    if (!request.followLink) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    // A file made without any write bit is made read-only; who may read it is its folder's
    // access list, which a new file inherits.
    if ((request.permissions & 0222) == 0 && (request.createNew || request.createIfMissing))
        flags |= FILE_ATTRIBUTE_READONLY;
    HANDLE opened =
        ::CreateFileW(file.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_ACCESS_DENIED && request.access != FileAccess::Read && IsFolder(file))
            return std::make_error_code(std::errc::is_a_directory);
        return PathError(file, error);
    }
    // A link (symbolic link, junction or any other reparse point) is refused as on POSIX.
    if (!request.followLink && IsReparsePoint(opened)) {
        ::CloseHandle(opened);
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    }
    handle = reinterpret_cast<Handle>(new OpenFile{opened, request.access == FileAccess::Append});
    return {};
}

std::error_code WindowsFiles::Facts(Handle handle, FileFacts& facts) {
    return DescribeHandle(Of(handle).handle, facts);
}

std::error_code WindowsFiles::Read(Handle handle, char* buffer, std::size_t size,
                                   std::size_t& read) {
    DWORD n = 0;
    if (!::ReadFile(Of(handle).handle, buffer, static_cast<DWORD>(std::min(size, kLargestTransfer)),
                    &n, nullptr)) {
        const DWORD error = ::GetLastError();
        // The end of a pipe's data is its writer going away.
        if (error != ERROR_HANDLE_EOF && error != ERROR_BROKEN_PIPE) return WindowsError(error);
        n = 0;
    }
    read = n;
    return {};
}

std::error_code WindowsFiles::Write(Handle handle, std::string_view bytes, std::size_t& written) {
    const OpenFile& file = Of(handle);
    DWORD n = 0;
    const DWORD size = static_cast<DWORD>(std::min(bytes.size(), kLargestTransfer));
    BOOL ok;
    if (file.append) {
        // Offset all ones: at the end of the file as it is at the moment of the write, as
        // O_APPEND does, even when another program appends too.
        OVERLAPPED end{};
        end.Offset = 0xFFFFFFFF;
        end.OffsetHigh = 0xFFFFFFFF;
        ok = ::WriteFile(file.handle, bytes.data(), size, &n, &end);
    } else {
        ok = ::WriteFile(file.handle, bytes.data(), size, &n, nullptr);
    }
    if (!ok) return LastWindowsError();
    written = n;
    return {};
}

std::error_code WindowsFiles::Resize(Handle handle, std::uint64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFileInformationByHandle(Of(handle).handle, FileEndOfFileInfo, &end, sizeof end))
        return LastWindowsError();
    return {};
}

std::error_code WindowsFiles::SetPermissions(Handle handle, std::uint32_t permissions) {
    // Of the access bits only "nobody may write" has a counterpart: the read-only attribute.
    HANDLE file = Of(handle).handle;
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return LastWindowsError();
    DWORD attributes = basic.FileAttributes;
    if (permissions & 0222)
        attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    else
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (attributes == basic.FileAttributes) return {};
    FILE_BASIC_INFO change{};  // times of 0 stay as they are
    change.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(file, FileBasicInfo, &change, sizeof change))
        return LastWindowsError();
    return {};
}

std::error_code WindowsFiles::Lock(Handle handle) {
    // One byte far past any end the file will have: Windows locks keep other handles from
    // the bytes they cover, and the file's own bytes stay free for everyone.
    OVERLAPPED at{};
    at.Offset = 0;
    at.OffsetHigh = 0x7FFFFFFF;
    if (::LockFileEx(Of(handle).handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                     0, &at))
        return {};
    return LastWindowsError();  // held elsewhere: ERROR_LOCK_VIOLATION, device_or_resource_busy
}

std::error_code WindowsFiles::SyncData(Handle handle) {
    return Sync(handle);
}

std::error_code WindowsFiles::Sync(Handle handle) {
    if (!::FlushFileBuffers(Of(handle).handle)) return LastWindowsError();
    return {};
}

std::error_code WindowsFiles::Close(Handle handle) {
    OpenFile* file = &Of(handle);
    const BOOL ok = ::CloseHandle(file->handle);
    const DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
    delete file;
    return WindowsError(error);
}

std::error_code WindowsFiles::PathFacts(const std::filesystem::path& file, FileFacts& facts) {
    // The name itself: a link is opened, not what it leads to.
    HANDLE opened =
        ::CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return LastWindowsError();
    const std::error_code ec = DescribeHandle(opened, facts);
    ::CloseHandle(opened);
    return ec;
}

std::error_code WindowsFiles::ReadLink(const std::filesystem::path& link,
                                       std::filesystem::path& target) {
    // The file the link finally leads to, as the system resolves it.
    HANDLE opened = ::CreateFileW(link.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return LastWindowsError();
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(opened, buffer.data(), static_cast<DWORD>(buffer.size()),
                                          FILE_NAME_NORMALIZED);
    if (n >= buffer.size()) {
        buffer.resize(n + 1);
        n = ::GetFinalPathNameByHandleW(opened, buffer.data(), static_cast<DWORD>(buffer.size()),
                                        FILE_NAME_NORMALIZED);
    }
    const DWORD error = n == 0 || n >= buffer.size() ? ::GetLastError() : ERROR_SUCCESS;
    ::CloseHandle(opened);
    if (error != ERROR_SUCCESS) return WindowsError(error);
    buffer.resize(n);
    // The answer comes as \\?\C:\...; the plain form is the same file.
    const std::wstring kLong = L"\\\\?\\";
    if (buffer.compare(0, kLong.size(), kLong) == 0 && buffer.size() > kLong.size() + 1 &&
        buffer[kLong.size() + 1] == L':')
        buffer.erase(0, kLong.size());
    target = buffer;
    return {};
}

std::error_code WindowsFiles::Rename(const std::filesystem::path& from,
                                     const std::filesystem::path& to) {
    // Write-through: the call returns once the new name is on the disk, which is what the
    // folder sync after a rename gives on POSIX.
    if (!::MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return LastWindowsError();
    return {};
}

std::error_code WindowsFiles::Remove(const std::filesystem::path& file) {
    if (!::DeleteFileW(file.c_str())) return LastWindowsError();
    return {};
}

std::error_code WindowsFiles::MakeFolder(const std::filesystem::path& folder) {
    if (!::CreateDirectoryW(folder.c_str(), nullptr)) return LastWindowsError();
    return {};
}

std::error_code WindowsFiles::SyncFolder(const std::filesystem::path& folder) {
    // Windows has no call that syncs a folder's entries: its file systems log every change of
    // a name, a rename is made write-through and a file's sync carries its own entry.  The
    // folder must still be there.
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastWindowsError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::make_error_code(std::errc::not_a_directory);
    return {};
}

std::uint32_t WindowsFiles::NewFilePermissions() {
    return 0666;
}

FileSystem& SystemFiles() {
    static WindowsFiles files;
    return files;
}

}  // namespace tav::platform
