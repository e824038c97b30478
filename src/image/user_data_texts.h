#pragma once
// The message-list lines that describe the user data area; the options dialog shows them when
// it checks the file and Download to Buffer repeats them in user-data-only mode.
#include <cstdint>
#include <string>

namespace tav::texts {

inline constexpr char kUserDataTitle[] = "The information of user data :";

// "The area of user data is between  0xSTART and 0xEND." (two blanks after "between"); the
// texts are the options dialog's start and end edits as they stand.
inline std::string UserDataAreaLine(const std::string& startText, const std::string& endText) {
    return "The area of user data is between  0x" + startText + " and 0x" + endText + ".";
}

// "The checksum of user data is 0x" + the six hexadecimal digits given + ".".
inline std::string UserDataChecksumLine(const std::string& sixDigits) {
    return "The checksum of user data is 0x" + sixDigits + ".";
}

}  // namespace tav::texts
