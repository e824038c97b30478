/*
 * Maps Windows error codes onto std::errc conditions so callers compare them as they do on POSIX;
 * LastWindowsError feeds GetLastError through the same table.
 */
#include "platform/windows_error.h"

#include <windows.h>

namespace tav::platform {

std::error_code WindowsError(unsigned long code) {
    const auto as = [](std::errc e) { return std::make_error_code(e); };
    switch (code) {
        // An empty error_code tests false, so callers see success.
        case ERROR_SUCCESS:
            return {};
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return as(std::errc::no_such_file_or_directory);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return as(std::errc::file_exists);
        case ERROR_ACCESS_DENIED:
            return as(std::errc::permission_denied);
        // A sharing violation, a lock violation and a busy pipe all become
        // device_or_resource_busy, which PosixFiles::Lock also returns for a held lock.
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_PIPE_BUSY:
            return as(std::errc::device_or_resource_busy);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return as(std::errc::no_space_on_device);
        case ERROR_DIRECTORY:
            return as(std::errc::not_a_directory);
        case ERROR_DIR_NOT_EMPTY:
            return as(std::errc::directory_not_empty);
        case ERROR_FILENAME_EXCED_RANGE:
            return as(std::errc::filename_too_long);
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_PARAMETER:
            return as(std::errc::invalid_argument);
        case ERROR_WRITE_PROTECT:
            return as(std::errc::read_only_file_system);
        case ERROR_CANT_RESOLVE_FILENAME:
            return as(std::errc::too_many_symbolic_link_levels);
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return as(std::errc::function_not_supported);
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return as(std::errc::not_enough_memory);
        // Any other code keeps its number under system_category, so its message is the system's
        // own.
        default:
            return {static_cast<int>(code), std::system_category()};
    }
}

// Must follow the failing call directly, before another call overwrites the thread's last error.
std::error_code LastWindowsError() {
    return WindowsError(::GetLastError());
}

}  // namespace tav::platform
