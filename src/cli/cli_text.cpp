/*
 * Escapes a text onto one line so each message stays a single line of the error stream.
 */
#include "cli/cli_text.h"

namespace tav::cli {

std::string EscapeLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            // Without doubling, a literal backslash-n in the text would read like an escaped line
            // feed.
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace tav::cli
