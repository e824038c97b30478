#pragma once
// The project dialog behind the main window's Project button: Tav Save, Tav Load, and OK,
// which hands a loaded project to the main window.  Its file-name edit and a hidden password
// edit also take the access codes and service passwords that show or hide the main window's
// engineering controls.
#include <string>

#include "app/window_model.h"

namespace tav {

class CMainDlg;
struct SessionSettings;

namespace project_ids {
constexpr int kTemplate = 145;
constexpr int kTavLoad = 1087;
constexpr int kTavSave = 1081;
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kProjectPath = 1088;
constexpr int kProgramPath = 1104;
constexpr int kDevice = 1095;
constexpr int kChecksum = 1096;
constexpr int kPassword = 1048;
// Labels (not numbered in the template).
constexpr int kProjectPathLabel = 2101;
constexpr int kProgramPathLabel = 2102;
constexpr int kDeviceLabel = 2103;
constexpr int kChecksumLabel = 2104;
}  // namespace project_ids

namespace project_texts {
inline constexpr char kFilter[] = "Tav Files (*.Tav)|*.Tav|All Files (*.*)|*.*||";
inline constexpr char kCodeSize[] = "Code Size is %d KB";
}  // namespace project_texts

// The access codes and service passwords, read from the service settings (the values every
// Writer has answered to).  Compared exactly, never shown or logged.  An empty code matches
// nothing, and when the settings file cannot be read every code is empty.
struct ServiceCodes {
    bool unreadable = false;   // the settings file is there but cannot be read
    std::string showPassword;  // typed as the file name, then Tav Load: shows the password edit
    std::string hidePassword;  // ... hides it
    std::string showAll;       // typed as the password, then OK: every engineering control
    std::string hideTools;     // hides the tools and CONFIGURATION
    std::string showTools;     // every tool but CONFIGURATION and Convert
    std::string showConfiguration;
    static ServiceCodes Read(const std::string& baseFolder);
    // Whether `typed` is this code.
    static bool Matches(const std::string& typed, const std::string& code) {
        return !code.empty() && typed == code;
    }
};

class CPrj : public WindowModel {
  public:
    explicit CPrj(CMainDlg& main);

    void Open() override;
    // A project was loaded while the dialog was open.
    bool Loaded() const { return loaded_; }
    // The project file was written by Tav Save.
    bool Saved() const { return saved_; }
    // The service settings could not be read: no code unlocks anything (the operator is told
    // when the dialog opens).
    bool ServiceCodesOff() const { return codes_.unreadable; }

  protected:
    void OnCommand(int id) override;

  private:
    void AddControls();
    void OnTavSave();
    void OnTavLoad();
    void OnOk();
    void ApplyServicePassword();
    void ApplyLoadedProject();

    CMainDlg& main_;
    SessionSettings& s_;
    ServiceCodes codes_;
    bool loaded_ = false;
    bool saved_ = false;
};

}  // namespace tav
