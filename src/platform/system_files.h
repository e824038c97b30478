#pragma once
// The file system of the operating system the program was built for; each system's adapter
// (posix_files.cpp, windows_files.cpp) defines it.
#include "common/file_system.h"

namespace tav::platform {

// The program's file system, installed by each program's main before anything is read or
// written.
FileSystem& SystemFiles();

}  // namespace tav::platform
