#include "options/update_setting.h"

#include "common/file_io.h"
#include "link/update_check.h"

namespace tav {

std::string WithUpdateCheckLine(const std::optional<std::string_view>& current, bool on) {
    const std::string newLine = on ? kUpdateCheckOnLine : kUpdateCheckOffLine;
    if (!current) return newLine;
    std::string text;
    std::string_view rest = *current;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line == kUpdateCheckOnLine || line == kUpdateCheckOffLine) line = newLine;
        text.append(line);
        text += "\r\n";
    }
    if (text.empty()) text = newLine + "\r\n";
    return text;
}

bool SaveUpdateCheckSetting(const std::filesystem::path& baseFolder, bool on) {
    const std::filesystem::path file = baseFolder / kWriterCfgName;
    // A file that is there but cannot be read (a folder, a FIFO, a failed read) is not replaced
    // by the update line alone.
    std::string current;
    bool present = false;
    if (!ReadRegularFileIfPresent(file, current, present)) return false;
    return WriteFileAtomically(
        file,
        WithUpdateCheckLine(present ? std::optional<std::string_view>(current) : std::nullopt, on));
}

}  // namespace tav
