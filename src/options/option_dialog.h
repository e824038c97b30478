#pragma once
// The options dialog: the Writer's run-time switches (buzzer, RESET pin, power-on delay), the
// update check, the user data area of the VT8302 and the firmware updater.  OK stores the
// switches and the delay, writes the update-check line of writer.cfg, checks the user data
// file and tells the main window what must be loaded again.
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/window_model.h"

namespace tav {

class CMainDlg;
class Operator;
struct SessionSettings;

namespace option_ids {
constexpr int kTemplate = 137;
constexpr int kBuzzer = 1042;
constexpr int kResetFloating = 1043;
constexpr int kDebounce = 1070;
constexpr int kDebounceTime = 1048;
constexpr int kDelay = 1052;
constexpr int kCheckUpdates = 1044;
constexpr int kUpdateFirmware = 1098;
constexpr int kUserDataGroup = 1139;
constexpr int kUserData = 1045;
constexpr int kOnlyUserData = 1046;
constexpr int kPages = 1054;
constexpr int kStart = 1053;
constexpr int kEnd = 1055;
constexpr int kFile = 1142;
constexpr int kLoadData = 1140;
// Labels; the template gives them no identifiers of their own.
constexpr int kDelayLabel = 2101;
constexpr int kPagesLabel = 2102;
constexpr int kStartLabel = 2103;
constexpr int kTildeLabel = 2104;
constexpr int kEndLabel = 2105;
}  // namespace option_ids

namespace option_texts {
inline constexpr char kDelayTooLarge[] = "The maximum value of power-on delay time is 255 !! ";
inline constexpr char kDelayNotNumber[] =
    "The power-on delay time must be a number of seconds from 0 to 255 !! ";
inline constexpr char kNotSupported[] = "Not Support This Product !! ";
inline constexpr char kCheckPath[] = "Please Check User Data Path !! ";
inline constexpr char kWrongSize[] = "Wrong Size of User Data !! ";
inline constexpr char kWrongStart[] = "Wrong User Data Start Address !! ";
inline constexpr char kWrongEnd[] = "Wrong User Data End Address !! ";
inline constexpr char kWrongAreaSize[] = "Wrong Size of User Data Address !! ";
// The main window's own prompt after OK; unlike the one of the user-data box it has a capital P.
inline constexpr char kStep2[] = "Step 2 --- Please press [Load] ";
inline constexpr char kBinFilter[] = "BIN Files (*.bin)|*.bin|All Files (*.*)|*.*||";
inline constexpr char kUpdaterMissing[] = "The firmware updater was not found:\n";
inline constexpr char kUpdaterNotStarted[] = "The firmware updater could not be started:\n";
}  // namespace option_texts

// The firmware updater is a setting ("UpdaterProgram" of the service settings), relative to
// the working folder unless it is absolute.
inline constexpr char kUpdaterProgramKey[] = "UpdaterProgram";
inline constexpr char kDefaultUpdaterProgram[] = "res/Kavrel.exe";
std::filesystem::path UpdaterProgramPath(const std::filesystem::path& baseFolder);

// Starts the firmware updater on its own, without arguments, and returns at once.  When it is
// missing or cannot be started the operator is told, with its path.  True when it started.
bool LaunchFirmwareUpdater(const std::filesystem::path& baseFolder, Operator& op);

class COption : public WindowModel {
  public:
    explicit COption(CMainDlg& main);

    void Open() override;
    // Escape (the hidden Cancel): nothing the dialog changed in the user data stays.
    void CloseByFrame() override { OnCancel(); }

  protected:
    void OnCommand(int id) override;
    void OnEditChange(int id) override;

  private:
    void AddControls();
    void OnUserDataBox();
    // Sets an edit's text as the program does, with the edit's change notice.
    void SetEditText(int id, const std::string& text);
    void RecomputeArea();
    void OnLoadData();
    // Reads the user data file and checks it against the area; every failed test has shown
    // its message.  With information the two description lines come first.
    bool CheckUserData(bool withInformation);
    void OnOk();
    void OnCancel();
    void UpdateMainWindow();

    SessionSettings& s_;
    CMainDlg& main_;
    bool userDataSupported_ = false;

    // The user data as the dialog found it, put back by Cancel.
    struct UserDataFields {
        std::uint8_t haveUserData, onlyProgramUserData, pagesEcho;
        std::string name, startText, endText, pagesText;
        std::uint32_t fileSize, addressStart, addressEnd, fileChecksum;
    };
    UserDataFields opened_{};
};

}  // namespace tav
