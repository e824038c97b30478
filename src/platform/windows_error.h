#pragma once
// Windows error codes as the portable conditions the callers compare with (a missing file, a
// name taken, a lock held, a full disk), so that the core judges them as on POSIX.
#include <system_error>

namespace tav::platform {

// code is a Windows error (GetLastError); the common ones become std::errc values, any other
// stays a system error with the system's own message.
std::error_code WindowsError(unsigned long code);
// WindowsError(GetLastError()).
std::error_code LastWindowsError();

}  // namespace tav::platform
