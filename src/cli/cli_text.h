#pragma once
#include <string>

namespace tav::cli {

// Writes a message-box text on one line: CR as "\r", LF as "\n", a backslash as "\\".
std::string EscapeLine(const std::string& text);

}  // namespace tav::cli
