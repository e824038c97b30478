#pragma once
// Project files (".Tav"): a whole production set-up in one INI file, the chip and its
// configuration, the process selection, the checksums, the VT passwords, the identifiers, the
// program as text lines (enciphered for a VT chip with "e16 Prog.") and the user data.
// The text is built and read in memory; SaveProject and LoadProject do the files around it.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/session_settings.h"

namespace tav {

class CMainDlg;

// A project file that cannot be written or read; the text is for the operator.
class ProjectError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What a save stores besides the settings record.
struct ProjectSource {
    std::string device;       // the main window's device display
    std::string programPath;  // the main window's file edit
    // The program file's text; none when it could not be opened (no program lines are stored).
    std::optional<std::string> program;
    // VT chip with user data: the user data file (at least gUserDataFileSize bytes).
    std::optional<std::string> userData;
};

// The project file's text, CR LF line ends.  Throws ProjectError when the user data are
// missing or short, when a program line cannot be enciphered, or when a text would break the
// file's lines; RecordError for a program line too short for its record.
std::string ProjectFileText(const SessionSettings& settings, const ProjectSource& source);

// What a load takes from a project file besides the settings.
struct ProjectContent {
    std::string device;                     // "Device" followed by one blank
    std::string checksum;                   // "TavCheckSum" (or "CheckSum") followed by one blank
    std::string fileName;                   // "FileName" as stored
    bool enciphered = false;                // "E" lines: one enciphered record each
    std::vector<std::string> programLines;  // the stored lines before the end record
    std::vector<std::uint8_t> userData;     // gUserDataFileSize bytes when gHaveUserData
    // The first stored record that is damaged, named by its key ("L3: record checksum is
    // 0x3A, ..."); empty when every record is sound.  The load asks before it takes it.
    std::string damagedRecord;
};

// Asked at the first damaged record of a project, as a program load asks: the project's
// path, then what is wrong.  No is the default.
inline constexpr char kProjectBadRecordQuestion[] =
    "The project file %s has a damaged record:\r\n%s\r\nLoad it anyway?";

// A project file larger than any set-up can make is refused before it is read.
inline constexpr std::uintmax_t kProjectFileLimit = 16u * 1024 * 1024;

// Reads a project file's text onto `settings`: "Config" and "User Data Information" with the
// defaults of missing keys, the VT passwords and their keys, ProductName.  Every value must be
// one the dialogs could have set, every number whole, every stored record readable, and the
// program must hold code for the chip.  Nothing when the file names no IC type; noTypeReason
// then gets what is wrong with the file, as a sentence.  Throws ProjectError naming the key
// of what is refused.  `settings` is changed even then: the load reads onto a copy.
std::optional<ProjectContent> ReadProjectFile(std::string_view text, SessionSettings& settings,
                                              std::string* noTypeReason = nullptr);

// The last component of a stored path (split at '\' and '/'), when a file of that name may be
// created in User: not empty, not "." or "..", no character a file name may not hold.
std::optional<std::string> StoredFileName(std::string_view stored);

// Tav Save: writes the project file at path from the settings, the program file of the main
// window's file edit and the user data file; adds "<path> saved" once the file is on disk.
// False, with the operator told why, when no file was written.
bool SaveProject(CMainDlg& main, const std::string& path);

// The four texts the project dialog shows after a load.
struct ProjectTexts {
    std::string projectPath;
    std::string programPath;
    std::string device;
    std::string checksum;
};

// Tav Load: reads the project file into the settings, recreates the program and user data
// files in User and rebuilds every image, so that Download to Buffer can run at once.  Sets
// ProjectLoaded and StepState 2.  Nothing, with the operator told why, when it failed.
std::optional<ProjectTexts> LoadProject(CMainDlg& main, const std::string& path);

}  // namespace tav
