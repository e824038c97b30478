// Secrets files on Windows: the file's access list may let nobody but its owner, the system
// and the administrators in.
// windows.h before the headers that build on it.
#include <windows.h>
//
#include <aclapi.h>

#include "platform/private_file.h"
#include "platform/windows_error.h"

namespace tav::platform {

namespace {

// A settings file of a few keys; anything larger is not one.
constexpr std::size_t kLargest = 64 * 1024;

// Builds the machine-wide SID of the given kind in a buffer of the largest SID size, then compares
// it; when the build fails the answer is false.
bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof buffer;
    return ::CreateWellKnownSid(type, nullptr, buffer, &size) && ::EqualSid(sid, buffer);
}

// True when an entry of the access list lets anyone else read, change or run the file.
bool OthersMayUse(HANDLE file, std::string& why) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // owner and dacl point into descriptor's memory, so they stay usable only until descriptor is
    // freed after the loop.
    const DWORD status = ::GetSecurityInfo(file, SE_FILE_OBJECT,
                                           OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                           &owner, nullptr, &dacl, nullptr, &descriptor);
    // When the list cannot be read, the file counts as open to others; why carries the system
    // message so the caller reports it instead of the generic one.
    if (status != ERROR_SUCCESS) {
        why = WindowsError(status).message();
        return true;
    }
    // No list at all lets everyone in.
    bool others = dacl == nullptr;
    // !others also keeps a missing list from being walked, and the loop ends at the first entry
    // that grants someone else.
    for (DWORD i = 0; !others && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        // An entry that cannot be read counts as a grant to others; why stays empty, so the caller
        // gives the generic message.
        if (!::GetAce(dacl, i, &entry)) {
            others = true;
            break;
        }
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;  // denials take nothing away
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        // The trustee's SID is stored inline, starting at SidStart.
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        // An allow entry with no rights grants nothing.
        if (allowed->Mask == 0) continue;
        // The owner, the local system, the administrators and the creator-owner placeholder may
        // hold rights; anyone else makes the file shared.
        if ((owner && ::EqualSid(sid, owner)) || IsWellKnown(sid, WinLocalSystemSid) ||
            IsWellKnown(sid, WinBuiltinAdministratorsSid) || IsWellKnown(sid, WinCreatorOwnerSid))
            continue;
        others = true;
    }
    ::LocalFree(descriptor);
    return others;
}

}  // namespace

bool ReadPrivateFile(const std::filesystem::path& file, std::string& content, std::string& error) {
    const std::string name = file.string();
    // READ_CONTROL lets GetSecurityInfo read the owner and the list through this handle; opening
    // the reparse point itself lets the attribute check below see a link.
    HANDLE opened = ::CreateFileW(file.c_str(), GENERIC_READ | READ_CONTROL,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        error = name + ": " + LastWindowsError().message();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    std::string why;
    bool ok = false;
    if (::GetFileType(opened) != FILE_TYPE_DISK || !::GetFileInformationByHandle(opened, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = name + " is not a regular file";
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        error = name + " is a symbolic link, not a regular file";
    } else if (OthersMayUse(opened, why)) {
        error = why.empty() ? name +
                                  " may be read or changed by other users; allow its owner only "
                                  "(its security settings)"
                            : name + ": " + why;
    } else if (info.nFileSizeHigh != 0 || info.nFileSizeLow > kLargest) {
        // A nonzero high word means 4 GiB or more.
        error = name + " is too large for a secrets file";
    } else {
        content.clear();
        char buffer[4096];
        DWORD n = 0;
        BOOL read = TRUE;
        // The limit is checked again while reading, because the file can grow after its size was
        // taken; content may pass 64 KiB by up to one 4096-byte block before the loop stops and
        // the read is refused as too large.
        while ((read = ::ReadFile(opened, buffer, sizeof buffer, &n, nullptr)) && n > 0 &&
               content.size() <= kLargest)
            content.append(buffer, n);
        ok = read && content.size() <= kLargest;
        if (!ok) error = name + ": " + (read ? "too large" : LastWindowsError().message());
    }
    ::CloseHandle(opened);
    return ok;
}

}  // namespace tav::platform
