#pragma once
// The update check at start: when writer.cfg asks for it, the release revision text is read
// from the maker's server and the operator is told when a newer release exists.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/ports.h"
#include "app/session_settings.h"

namespace tav {

// The writer.cfg line that turns the check on; it must match the whole line exactly.
inline constexpr char kUpdateCheckOnLine[] = "CheckForUpdates = 1";
inline constexpr char kWriterCfgName[] = "writer.cfg";
inline constexpr char kRevisionMarker[] = "Tav Writer 244 V";
// The revision file's address is a service setting; this is the maker's published file.
inline constexpr char kRevisionAddressKey[] = "RevisionAddress";
inline constexpr char kDefaultRevisionAddress[] =
    "https://www.tavwriter.example/download/Velmora_rev.txt";
inline constexpr std::size_t kRevisionTextMaxBytes = 400;

// True when the file holds a line that is exactly "CheckForUpdates = 1".  Lines end with LF
// or CR LF; any other blank makes the line a different one.  No file means false.
bool ReadUpdateCheckFlag(const std::filesystem::path& writerCfg);

// The newer-release message for a revision text, or nothing when the text names no release
// newer than this program's.
std::optional<std::string> NewerReleaseMessage(std::string_view revisionText);

// Asks the source for the revision text and shows the newer-release message when the text
// names a newer release; true when it was shown.  Every failure returns false without a word.
bool CheckForNewerRelease(const std::filesystem::path& baseFolder, Operator& op,
                          RevisionSource* source);

// Reads writer.cfg below the settings' base folder into CheckForUpdates and, when it is set,
// asks the source for the revision text.  Shows the message and returns true when a newer
// release exists; every failure on the way returns false without a word.
bool UpdateCheck(SessionSettings& settings, Operator& op, RevisionSource* source);

}  // namespace tav
