#pragma once
// What a station settles before its window opens, the same for the window and the command
// line: the working folder is this station's alone, and User is a folder of its own.
#include <filesystem>
#include <string>

#include "app/ports.h"

namespace tav {

namespace start_texts {
inline constexpr char kFolderInUse[] =
    "The working folder %s is in use by another Tav Writer station.\n"
    "Give each station a working folder of its own.";
inline constexpr char kFolderNotLocked[] = "The working folder %s cannot be locked: %s";
inline constexpr char kUserIsLink[] =
    "The User folder %s is a symbolic link.\n"
    "The program empties User when it closes; make User a folder of its own.";
}  // namespace start_texts

// Takes the working folder's lock (held as long as `lock` lives) and checks User.  Empty when
// the station may start; otherwise the message that tells the operator why it may not.  A
// linked Log (a share) is allowed: the program only appends to its logs.
std::string StartStation(const std::filesystem::path& baseFolder, WorkFolderLock& lock);

}  // namespace tav
