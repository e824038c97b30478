#pragma once
// The update-check line of writer.cfg.  The options dialog writes it; the start-up reads it.
// The file also holds the model lines of the configuration dialog, which are kept as they are.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tav {

inline constexpr char kUpdateCheckOffLine[] = "CheckForUpdates = 0";

// The new text of writer.cfg: every line that is exactly one of the two update-check lines
// becomes the new line, every other line stays, each ending in CR LF; a file with no lines
// becomes the new line alone.  Without a current file the text is the new line with no line
// end.
std::string WithUpdateCheckLine(const std::optional<std::string_view>& current, bool on);

// Writes the update-check line into writer.cfg below baseFolder, through a temporary file
// renamed over it, so the file is never left empty or half written.  A file that exists but
// cannot be read is left alone.  False when nothing was written.
bool SaveUpdateCheckSetting(const std::filesystem::path& baseFolder, bool on);

}  // namespace tav
