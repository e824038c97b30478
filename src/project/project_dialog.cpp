/*
 * Runs the Project dialog over the main window's shared session settings: Open copies the main
 * window's program, device and checksum texts into its fields, Tav Save writes the project, and
 * Tav Load reads one and shows its texts. Access codes typed into the file-name edit show or hide
 * the password edit, and OK applies any service password there before handing a loaded project to
 * the main window. Codes are read once, when the dialog is built. After the modal run,
 * CMainDlg::OnProject decides whether the session's ProjectLoaded flag survives.
 */
#include "project/project_dialog.h"

#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "app/service_settings.h"
#include "app/texts.h"
#include "common/cformat.h"
#include "image/program_checksums.h"
#include "image/type_groups.h"
#include "production/process_selection.h"
#include "project/project_file.h"

namespace tav {

using namespace project_ids;

namespace {

// The engineering controls of the main window, and which of them each service password shows
// or hides.
namespace m = main_ids;
// The show-all password shows these eleven controls; the hide password hides the seven below,
// leaving Trial, Run Cont, SW Reset and Convert as they are; the tools password shows the nine
// after, which leave out Configuration and Convert.
constexpr int kAllTools[] = {m::kConfiguration, m::kTxBoard, m::kRxBoard, m::kTestMode,
                             m::kTxInfo,        m::kRxInfo,  m::kReadOtp, m::kTrial,
                             m::kRunCont,       m::kSwReset, m::kConvert};
constexpr int kHiddenTools[] = {m::kConfiguration, m::kTxBoard, m::kRxBoard, m::kTestMode,
                                m::kTxInfo,        m::kRxInfo,  m::kReadOtp};
constexpr int kServiceTools[] = {m::kTxBoard, m::kRxBoard, m::kTestMode, m::kTxInfo, m::kRxInfo,
                                 m::kReadOtp, m::kTrial,   m::kRunCont,  m::kSwReset};

// The code size line shows the code memory size for the record-image types (type 29 aside, as
// it always has) and the stored code size for every other type.
bool UsesRomSizeForCodeSize(std::uint8_t type) {
    // Example: a record-image type other than 29 reports gRomSize, while type 29 and every
    // non-record-image type report gCodeSize.
    return IsRecordImageGroup(type) && type != 29;
}

}  // namespace

// When the settings cannot be read, every code stays empty, so Matches refuses any typed text; the
// unreadable flag is what makes Open warn the operator.
ServiceCodes ServiceCodes::Read(const std::string& baseFolder) {
    ServiceCodes c;
    if (ServiceSettingsUnreadable(baseFolder)) {
        c.unreadable = true;
        return c;
    }
    c.showPassword = ServiceSetting(baseFolder, "PasswordEditShowCode", "4943");
    c.hidePassword = ServiceSetting(baseFolder, "PasswordEditHideCode", "9073");
    c.showAll = ServiceSetting(baseFolder, "ServicePasswordShowAll", "Tav530417");
    c.hideTools = ServiceSetting(baseFolder, "ServicePasswordHide", "Tav530492");
    c.showTools = ServiceSetting(baseFolder, "ServicePasswordTools", "Tav@275");
    c.showConfiguration = ServiceSetting(baseFolder, "ServicePasswordConfiguration", "Tav@6043");
    return c;
}

// s_ refers to the main window's own settings, so whatever a load or OK writes there is the
// session's state; the codes are read once per dialog.
CPrj::CPrj(CMainDlg& main)
    : WindowModel(kTemplate, "Project", 300, 122),
      main_(main),
      s_(main.Settings()),
      codes_(ServiceCodes::Read(main.Settings().BaseFolder)) {
    AddControls();
    // The dialog's own artwork, stretched over it (its colour where the picture is missing).
    SetBackground(0xE1E7F1, "res/Project back.bmp");
}

void CPrj::AddControls() {
    Control projectLabel =
        MakeControl(kProjectPathLabel, ControlKind::Static, "Tav File Name  :", {10, 12, 62, 10});
    projectLabel.labelFor = kProjectPath;
    Add(projectLabel);
    Control project = MakeControl(kProjectPath, ControlKind::Edit, "", {74, 10, 216, 13});
    project.selectAll = true;
    Add(project);
    Control programLabel =
        MakeControl(kProgramPathLabel, ControlKind::Static, "File :", {10, 30, 62, 10});
    programLabel.labelFor = kProgramPath;
    Add(programLabel);
    Control program = MakeControl(kProgramPath, ControlKind::Edit, "", {74, 28, 216, 13});
    program.readOnly = true;
    // The end of a long path shows: the whole text selected, the cursor at its end.
    program.selectAll = true;
    Add(program);
    Add(MakeControl(kDeviceLabel, ControlKind::Static, "Device :", {10, 48, 62, 10}));
    Add(MakeControl(kDevice, ControlKind::Static, "", {74, 48, 216, 10}));
    Add(MakeControl(kChecksumLabel, ControlKind::Static, "Tav CheckSum :", {10, 64, 62, 10}));
    Control checksum = MakeControl(kChecksum, ControlKind::Static, "", {74, 64, 216, 10});
    checksum.bold = true;
    Add(checksum);
    Control password = MakeControl(kPassword, ControlKind::Edit, "", {74, 80, 100, 13});
    password.password = true;
    password.visible = false;
    password.accessibleName = "Password";
    Add(password);

    Add(MakeControl(kTavLoad, ControlKind::Button, "Tav Load", {10, 100, 60, 16}));
    Add(MakeControl(kTavSave, ControlKind::Button, "Tav Save", {76, 100, 60, 16}));
    Control ok = MakeControl(kOk, ControlKind::Button, "OK", {236, 97, 54, 21});
    ok.picture = texts::kOkPicture;
    ok.tooltip = "Use this project and close";
    Add(ok);
    Control cancel = MakeControl(kCancel, ControlKind::Button, "CANCEL", {180, 100, 50, 16});
    cancel.visible = false;
    Add(cancel);
}

// Both flags are reset each time the dialog opens, so Loaded and Saved speak only of this run.
void CPrj::Open() {
    loaded_ = false;
    saved_ = false;
    SetText(kProgramPath, main_.ProjectProgramPath());
    SetText(kDevice, main_.Text(main_ids::kChecksumDetail));
    SetText(kChecksum, main_.Text(main_ids::kTavChecksum));
    // Tav Save is hidden only when the session has user data and OnlyProgramUserData is set; every
    // other case shows it.
    Show(kTavSave, !(s_.gHaveUserData && s_.OnlyProgramUserData));
    // The warning repeats on every open while the settings stay unreadable.
    if (codes_.unreadable) {
        const std::string file = (main_.BasePath() / kServiceSettingsFile).string();
        main_.Op().ShowMessage(Format(kServiceSettingsUnreadable, file.c_str()), {},
                               MessageKind::Warning);
    }
}

void CPrj::OnCommand(int id) {
    switch (id) {
        case kTavSave:
            OnTavSave();
            break;
        case kTavLoad:
            OnTavLoad();
            break;
        case kOk:
            OnOk();
            break;
        case kCancel:
            // The Cancel button is added hidden, but its command still closes the dialog with the
            // cancel result; unknown ids are ignored.
            EndDialog(kIdCancel);
            break;
        default:
            break;
    }
}

void CPrj::OnTavSave() {
    FileDialogRequest request;
    request.open = false;
    request.filter = project_texts::kFilter;
    request.defaultExtension = "Tav";
    request.initialName = "*.Tav";
    request.overwritePrompt = true;
    const std::optional<std::string> path = main_.Op().ChooseFile(request);
    if (!path) return;
    // A save that did not reach the disk leaves the dialog open for another try.
    if (!SaveProject(main_, *path)) return;
    saved_ = true;
    // Closes without the OK handling: no password is read and no project applied.
    EndDialog(kIdOk);
}

void CPrj::OnTavLoad() {
    const std::string& typed = Text(kProjectPath);
    // The codes are checked before any file dialog, so a matching code is consumed here and never
    // opens a file chooser; text that matches no code falls through to a normal load.
    if (ServiceCodes::Matches(typed, codes_.showPassword)) {
        Show(kPassword, true);
        return;
    }
    if (ServiceCodes::Matches(typed, codes_.hidePassword)) {
        Show(kPassword, false);
        return;
    }
    FileDialogRequest request;
    request.open = true;
    request.filter = project_texts::kFilter;
    request.defaultExtension = "Tav";
    request.initialName = "*.Tav";
    request.mustExist = true;
    const std::optional<std::string> path = main_.Op().ChooseFile(request);
    if (!path) return;
    const std::optional<ProjectTexts> texts = LoadProject(main_, *path);
    // A failed or refused load returns with the fields and loaded_ unchanged.
    if (!texts) return;
    loaded_ = true;
    for (int id : {kProjectPath, kProgramPath, kDevice, kChecksum}) SetText(id, "");
    SetText(kProjectPath, texts->projectPath);
    SetText(kProgramPath, texts->programPath);
    SetText(kDevice, texts->device);
    SetText(kChecksum, texts->checksum);
}

void CPrj::OnOk() {
    // The password is applied first and on its own, so it takes effect even when no project was
    // loaded; the session's ProjectLoaded flag, not loaded_, decides whether the project is handed
    // over.
    ApplyServicePassword();
    if (s_.ProjectLoaded) ApplyLoadedProject();
    EndDialog(kIdOk);
}

void CPrj::ApplyServicePassword() {
    const std::string& typed = Text(kPassword);
    const auto show = [this](const auto& ids, bool visible) {
        for (int id : ids) main_.Show(id, visible);
    };
    // Each code is tested separately and in this order, so if two codes held the same text, both
    // would act and the later one would win for the controls they share.
    if (ServiceCodes::Matches(typed, codes_.showAll)) show(kAllTools, true);
    if (ServiceCodes::Matches(typed, codes_.hideTools)) show(kHiddenTools, false);
    if (ServiceCodes::Matches(typed, codes_.showTools)) show(kServiceTools, true);
    if (ServiceCodes::Matches(typed, codes_.showConfiguration))
        main_.Show(main_ids::kConfiguration, true);
}

void CPrj::ApplyLoadedProject() {
    using namespace main_ids;
    const int boxes[] = {kChkErase, kChkBlank, kChkProgram, kChkVerify, kChkRolling, kChkProtect};
    // All six boxes are cleared first, so a box whose bit is absent from gChkProcess ends
    // unchecked whatever it showed before.
    for (int id : boxes) main_.SetChecked(id, false);
    for (int id : boxes) {
        if (!(s_.gChkProcess & ProcessBitOfBox(id))) continue;
        // Type 0 has no blank check.
        if (id == kChkBlank && s_.gDeviceType == 0) continue;
        // Only the Erase box is re-enabled here; the enabled state of the other boxes is left as
        // it was.
        if (id == kChkErase) main_.Enable(kChkErase, true);
        main_.SetChecked(id, true);
    }

    main_.SetProgramFile(std::string(47, ' '));
    main_.SetText(kChecksumDetail, std::string(15, ' '));
    main_.SetText(kTavChecksum, std::string(14, ' '));
    // The main window gets the dialog's texts, which after a load are the project's and otherwise
    // the ones Open copied from the main window.
    main_.SetProgramFile(Text(kProgramPath), Text(kProjectPath));
    main_.SetText(kChecksumDetail, Text(kDevice));
    main_.SetText(kTavChecksum, Text(kChecksum));
    main_.ProgramPath = Text(kProgramPath);

    const std::uint32_t size = UsesRomSizeForCodeSize(s_.gDeviceType) ? s_.gRomSize : s_.gCodeSize;
    // The size is whole kilobytes, rounded down: 12288 bytes gives 12 KB, 1500 bytes gives 1 KB.
    main_.AddMessageLine(Format(project_texts::kCodeSize, static_cast<int>(size / 1024)));
    for (const std::string& line : ChecksumLines(s_)) main_.AddMessageLine(line);
    main_.AddMessageLine(texts::kStep3);
    s_.StepState = 2;
    s_.TypeDialogMark = 0xEE;
}

void CMainDlg::OnProject() {
    if (RefuseWhenWriterNotReady()) return;
    {
        CPrj dialog(*this);
        Op().RunModal(dialog);
    }
    SessionSettings& s = Settings();
    // ProjectLoaded survives only when rolling codes are on, with a warning to the operator; in
    // every other case it is cleared after the dialog, even once a project has been applied.
    if (s.gRollingEnable == 1 && s.ProjectLoaded)
        Op().ShowMessage(texts::kProjectRollingAlarm, {}, MessageKind::Warning);
    else
        s.ProjectLoaded = 0;
}

}  // namespace tav
