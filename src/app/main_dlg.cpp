/*
 * Builds the main window's controls and deals with what belongs to the window as a whole:
 * start-up, the message list, the program file field, the station title, the Writer's state and
 * the command dispatch. OnCommand wraps Dispatch and compares a set-up signature taken before and
 * after a command, so the result picture is reset only when the set-up really changed. The message
 * list keeps four vectors side by side (entries, row colours, details and lineInfos_), and
 * AppendLine keeps them the same length. SetWriterState, EnableProduction and ShowReady share
 * productionOff_ to turn production off and on. Initialize registers the bridge's event listener;
 * Exit removes it and closes the Writer handle.
 */
#include "app/main_dlg.h"

#include <system_error>

#include "app/about_dlg.h"
#include "app/control_ids.h"
#include "app/texts.h"
#include "common/cformat.h"

namespace tav {

using namespace main_ids;

namespace {

// A button with an optional tooltip and skin picture; an empty picture leaves it a plain button.
Control Button(int id, std::string caption, DialogRect rect, std::string tooltip = {},
               std::string picture = {}) {
    Control c = MakeControl(id, ControlKind::Button, std::move(caption), rect);
    c.tooltip = std::move(tooltip);
    c.picture = std::move(picture);
    return c;
}

}  // namespace

// Every control is added here, so Ctl() lookups in Initialize and the handlers find their ids.
CMainDlg::CMainDlg(SessionSettings& settings, Ports ports)
    : WindowModel(kTemplate, texts::kProgramCaption, 454, 246), settings_(settings), ports_(ports) {
    AddControls();
}

CMainDlg::~CMainDlg() = default;

void CMainDlg::AddControls() {
    // Two areas: data and messages on the left, the process column on the right.  The order
    // of the table is the order of the controls on the screen, top to bottom.
    //
    // The fourteen skinned buttons.  Their pictures are drawn by the front end; the picture
    // name tells it which artwork to use.
    // The steps of a job have keys of their own, told in their tooltips.
    const auto withKey = [](Control c, const char* key) {
        c.keys = {key};
        return c;
    };
    // withKey replaces the key list with a single key; the AUTO button sets two keys directly.
    Add(withKey(Button(kType, "Type", {7, 42, 50, 40}, "IC Type", "type"), "Ctrl+T"));
    Add(withKey(Button(kLoad, "Load", {61, 42, 50, 40}, "Load H16 File", "load"), "Ctrl+L"));
    Add(withKey(Button(kRead, "Read", {115, 42, 50, 40}, "Read IC", "read"), "Ctrl+R"));
    Add(withKey(Button(kDownload, "Download to Buffer", {332, 70, 115, 20}, "Download to Buffer",
                       "download"),
                "Ctrl+D"));
    Add(Button(kErase, "Erase", {333, 94, 26, 26}, "Erase", "erase"));
    Add(Button(kBlank, "Blank", {362, 94, 26, 26}, "Blank Check", "blank"));
    Add(Button(kProgram, "Program", {391, 94, 26, 26}, "Program", "program"));
    Add(Button(kVerify, "Verify", {420, 94, 26, 26}, "Verify", "verify"));
    Control autoButton = Button(kAuto, "AUTO", {332, 158, 115, 30}, "AUTO", "auto");
    // A foot switch that sends a key works with these.
    autoButton.keys = {"F5", "Space"};
    Add(autoButton);
    Add(withKey(Button(kProject, "Project", {332, 192, 37, 16}, "Project File", "project"),
                "Ctrl+P"));
    Add(Button(kSecurity, "Security", {371, 192, 37, 16}, "Security", "security"));
    Add(Button(kOption, "Option", {410, 192, 37, 16}, "Option", "option"));
    Add(Button(kAbout, "About", {332, 211, 56, 16}, "About", "about"));
    Add(Button(kExit, "Exit", {391, 211, 56, 16}, "Exit", "exit"));

    // The bar starts in the good colour; ShowReady puts that colour back after a run.
    Control progress = MakeControl(kProgress, ControlKind::Progress, "", {7, 214, 318, 8});
    progress.colour = texts::kProgressGood;
    progress.accessibleName = "Progress";
    Add(progress);

    Control fileName = MakeControl(kFileName, ControlKind::Edit, "", {7, 86, 318, 12});
    fileName.readOnly = true;
    fileName.accessibleName = "Program file";
    Add(fileName);
    // Invisible, but it holds text the engineering functions use.
    Control hidden = MakeControl(kHiddenEdit, ControlKind::Edit, "", {7, 226, 30, 10});
    hidden.visible = false;
    hidden.accessibleName = "Engineering text";
    Add(hidden);
    Add(MakeControl(kTavChecksumLabel, ControlKind::Static, "Tav CheckSum :", {170, 32, 100, 9}));
    // The Tav checksum is drawn large and bold; the detail field under it takes several lines.
    Control total = MakeControl(kTavChecksum, ControlKind::Static, "", {170, 42, 155, 18});
    total.fontScale = 1.6;
    total.bold = true;
    total.colour = 0x1D3F7A;
    total.accessibleName = "Tav checksum";
    Add(total);
    Control detail = MakeControl(kChecksumDetail, ControlKind::Static, "", {170, 62, 155, 20});
    detail.multiline = true;
    Add(detail);

    // Process check boxes under the four process buttons, with what they choose above them,
    // then the options.
    Control inAuto = MakeControl(kInAutoLabel, ControlKind::Static, "in AUTO:", {332, 122, 115, 9});
    // Ties the label to the first process box, so "in AUTO:" names the row of boxes.
    inAuto.labelFor = kChkErase;
    Add(inAuto);
    // The boxes sit 29 units apart, one under each of the four process buttons.
    const struct {
        int id, x;
        const char* tooltip;
    } processBoxes[] = {{kChkErase, 340, "Run Erase in AUTO"},
                        {kChkBlank, 369, "Run Blank Check in AUTO"},
                        {kChkProgram, 398, "Run Program in AUTO"},
                        {kChkVerify, 427, "Run Verify in AUTO"}};
    for (const auto& b : processBoxes) {
        Control box = MakeControl(b.id, ControlKind::CheckBox, "", {b.x, 131, 12, 10});
        box.tooltip = b.tooltip;
        Add(box);
    }
    Add(MakeControl(kChkRolling, ControlKind::CheckBox, "Rolling", {332, 144, 55, 10}));
    Add(MakeControl(kChkProtect, ControlKind::CheckBox, "Protect", {392, 144, 55, 10}));
    Control runCont = MakeControl(kRunCont, ControlKind::CheckBox, "Run Cont", {332, 230, 60, 10});
    runCont.visible = false;
    Add(runCont);

    // Engineering controls, hidden until a service password shows them.
    const struct {
        int id;
        const char* caption;
    } engineering[] = {{kSwReset, "Sw Reset"}, {kTestMode, "TestM"},   {kTxInfo, "TxInfo"},
                       {kTxBoard, "Tx Board"}, {kRxBoard, "Rx Board"}, {kReadOtp, "Read\nOTP"},
                       {kRxInfo, "RxInfo"},    {kTrial, "Trial"},      {kConvert, "Convert"}};
    // Nine buttons, each 33 wide, at a 35-unit pitch: the first at x 7, the ninth at 7 + 8 × 35 =
    // 287.
    int x = 7;
    for (const auto& e : engineering) {
        Control c = Button(e.id, e.caption, {x, 226, 33, 16});
        c.visible = false;
        c.fontScale = 0.85;
        Add(c);
        x += 35;
    }
    Control config = Button(kConfiguration, "CONFIGURATION", {250, 4, 72, 27}, "Trim and tester",
                            "res/Config 108x48.bmp");
    config.visible = false;
    Add(config);
    // Shown beside the Writer photo when there is more than one Writer to choose from, with
    // its label above it.
    Control devicesLabel =
        MakeControl(kDeviceListLabel, ControlKind::Static, "Writer:", {155, 4, 88, 9});
    devicesLabel.labelFor = kDeviceList;
    Add(devicesLabel);
    Control devices = MakeControl(kDeviceList, ControlKind::ComboBox, "", {155, 14, 88, 12});
    devices.visible = false;
    devices.accessibleName = "Writer";
    Add(devices);

    // The list fills the space between the file field and the progress bar.
    Control messages = MakeControl(kMessageList, ControlKind::ListBox, "", {7, 102, 318, 108});
    // The pin log and the checksum lines are aligned with blanks.
    messages.fixedPitch = true;
    messages.fontScale = 0.88;
    messages.accessibleName = "Messages";
    Add(messages);
    // Large enough to read at arm's length; the front end shows the two counts on two lines.
    Control counter = MakeControl(kCounter, ControlKind::Static, "", {332, 40, 115, 26});
    counter.bold = true;
    counter.fontScale = 1.4;
    counter.accessibleName = "Counter";
    Add(counter);
    Add(MakeControl(kLogo, ControlKind::Picture, "", {7, 4, 80, 34}));
    Control result = MakeControl(kResultPicture, ControlKind::Picture, "", {332, 4, 115, 34});
    result.accessibleName = "Result";
    Add(result);
    Control photo = MakeControl(kWriterPhoto, ControlKind::Picture, "", {92, 4, 60, 34});
    Add(photo);
    Control eng = MakeControl(kEngVersion, ControlKind::Static, "ENG. version", {170, 30, 72, 10});
    eng.visible = false;
    Add(eng);
}

void CMainDlg::Initialize() {
    // The working folder, and the two folders the program writes into.  A missing Log folder
    // would silently lose the production logs, so both are made when missing.
    if (settings_.BaseFolder.empty()) {
        std::error_code ec;
        // Errors are ignored here and when the folders are made; the error codes keep these calls
        // from throwing.
        settings_.BaseFolder = std::filesystem::current_path(ec).string();
    }
    std::error_code ec;
    std::filesystem::create_directories(UserPath(), ec);
    std::filesystem::create_directories(LogPath(), ec);

    Control& progress = Ctl(kProgress);
    progress.position = 0;

    // All four processes start selected, so AUTO runs each of them until the operator clears a
    // box.
    for (int id : {kChkBlank, kChkErase, kChkProgram, kChkVerify}) Ctl(id).checked = true;
    // Hidden again even though AddControls created most of them hidden, so start-up always leaves
    // the engineering controls out of sight.
    for (int id : {kConfiguration, kTxBoard, kRxBoard, kReadOtp, kEngVersion, kConvert, kTrial,
                   kTxInfo, kRxInfo, kTestMode})
        Ctl(id).visible = false;

    Ctl(kLogo).picture = "res/Tav logo 120x50.bmp";
    Ctl(kResultPicture).picture = texts::kReadyPicture;
    Ctl(kConfiguration).picture = "res/Config 108x48.bmp";

    // The device notification: the bridge hands plug and unplug events to this window.
    ports_.bridge.SetEventListener([this](DeviceEvent event) { OnDeviceChange(event); });
    NotificationRegistered = true;

    // No Writer is open between operations; each operation opens and closes its own handle.
    WriterHandle = kInvalidBridgeHandle;
    Ctl(kWriterPhoto).visible = false;
    NotifyChanged();

    // The Writers are listed before the update check, so the check runs with the device list
    // already filled.
    ListWriters();
    RunUpdateCheck();

    settings_.ReadBackActive = 0;
    settings_.WriterReady = 1;
}

// The line goes to the listener too; AddWindowLine differs only in leaving the listener out.
void CMainDlg::AddMessageLine(const std::string& line) {
    AppendLine(line, {});
    if (lineListener_) lineListener_(line);
    NotifyChanged();
}

void CMainDlg::AddFailureLine(const std::string& line) {
    // The piece number and time come from lastPiece_ and lastPieceTime_, so this is called after
    // the failed piece has been logged.
    AppendLine(line, {LineKind::Failure, lastPiece_, lastPieceTime_});
    if (lineListener_) lineListener_(line);
    NotifyChanged();
}

void CMainDlg::AppendLine(const std::string& line, MessageLineInfo info) {
    Control& list = Ctl(kMessageList);
    // The list shows each line's kind: a failure line in red (the list's row colours), its
    // piece and time in front of it (the list's details, one per line, empty for none).
    const auto lines = list.entries.size();
    // The three side vectors are padded to the length of the entries before each append, so they
    // stay in step even when entries were filled elsewhere. For example, 5 entries and 3 colours
    // become 5 zero-padded colours, and then each vector grows to 6.
    list.rowColours.resize(lines, 0);
    list.details.resize(lines);
    lineInfos_.resize(lines);
    list.entries.push_back(line);
    list.rowColours.push_back(info.kind == LineKind::Failure ? texts::kFailureLineColour : 0);
    list.details.push_back(info.kind == LineKind::Failure
                               ? Format(texts::kFailureLineNote, info.piece, info.time.c_str())
                               : std::string());
    lineInfos_.push_back(std::move(info));
    // Selecting the newest line makes the list show it.
    list.selection = static_cast<int>(list.entries.size()) - 1;
}

void CMainDlg::SetProgramFile(const std::string& path, const std::string& madeFrom) {
    // The real path is kept for the project whatever the field shows.
    projectProgramPath_ = path;
    // A file the program wrote into User for itself is not the operator's: the field shows
    // the operator's file it was made from.
    std::error_code ec;
    const std::filesystem::path file(path);
    // A file counts as internal when its absolute, normalised folder is User itself; a bare file
    // name with no folder never does, and files in sub-folders of User are not internal.
    const bool internal = file.has_parent_path() &&
                          std::filesystem::absolute(file, ec).parent_path().lexically_normal() ==
                              std::filesystem::absolute(UserPath(), ec).lexically_normal();
    std::string shown = path;
    if (internal && !madeFrom.empty())
        shown = madeFrom;
    else if (internal)
        shown = settings_.gHaveUserData ? settings_.gUserDataName : std::string();
    SetText(kFileName, shown);
}

void CMainDlg::ClearShownProgramFile() {
    SetText(kFileName, std::string());
}

void CMainDlg::AddWindowLine(const std::string& line) {
    AppendLine(line, {});
    NotifyChanged();
}

std::string CMainDlg::StationTitle() const {
    std::string title = texts::kProgramCaption;
    if (const ListedWriter* writer = SelectedWriter()) {
        const std::string& key =
            writer->key.serial.empty() ? writer->key.place : writer->key.serial;
        if (!key.empty()) title += " - " + key;
    }
    // The end of a long folder tells stations apart; its start is the same on every one.
    constexpr std::size_t kFolderShown = 48;
    std::string folder = settings_.BaseFolder;
    // A 60-character folder becomes "..." plus its last 45 characters, which is 48 in all.
    if (folder.size() > kFolderShown)
        folder = "..." + folder.substr(folder.size() - (kFolderShown - 3));
    if (!folder.empty()) title += " - " + folder;
    return title;
}

std::string CMainDlg::WriterStatusText() const {
    switch (writerState_) {
        case WriterState::Connected:
            return Format(texts::kStatusConnected, writerModel_.c_str(), writerFirmware_.c_str());
        case WriterState::NoPermission:
            return texts::kStatusNoPermission;
        case WriterState::InUse:
            return texts::kStatusInUse;
        case WriterState::NotReserved:
            return texts::kStatusNotReserved;
        case WriterState::NotConnected:
            break;
    }
    // NotConnected ends here, and so does any value the switch does not list.
    return texts::kStatusNotConnected;
}

void CMainDlg::SetWriterState(WriterState state) {
    writerState_ = state;
    NotifyChanged();
    // Only the three refusals turn production off. NotConnected leaves it as it is, and Connected
    // turns it back on only when a refusal had turned it off.
    const bool refused = state == WriterState::NoPermission || state == WriterState::InUse ||
                         state == WriterState::NotReserved;
    if (refused) {
        const ListedWriter* writer = SelectedWriter();
        std::string status = WriterStatusText();
        // Lowercased so the status reads as part of the refusal sentence.
        for (char& c : status) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        AddWindowLine(
            Format(texts::kRefusedLine, writer ? writer->key.place.c_str() : "", status.c_str()));
        productionOff_ = true;
        EnableProduction(false);
        ShowReady();
    } else if (state == WriterState::Connected && productionOff_) {
        productionOff_ = false;
        EnableProduction(true);
        ShowReady();
    }
}

void CMainDlg::NoteOpenRefused(BridgeStatus status) {
    // Only an access denial changes the state; any other status leaves it as it was.
    if (status == Bridge::kAccessDenied) SetWriterState(WriterState::NoPermission);
}

void CMainDlg::EnableProduction(bool enabled) {
    // Security, Option, About, Exit and the engineering buttons stay usable while production is
    // off.
    for (int id :
         {kType, kLoad, kRead, kDownload, kErase, kBlank, kProgram, kVerify, kAuto, kProject})
        Ctl(id).enabled = enabled;
    NotifyChanged();
}

void CMainDlg::ShowReady() {
    // An empty picture while production is off, so no "ready" shows for a Writer the station
    // cannot use.
    Ctl(kResultPicture).picture = productionOff_ ? "" : texts::kReadyPicture;
    Ctl(kProgress).colour = texts::kProgressGood;
    NotifyChanged();
}

std::string CMainDlg::SetUpSignature() const {
    const SessionSettings& s = settings_;
    // The parts are joined with line breaks. A change to the step, device type, product, package,
    // program path, either checksum text or the project flag gives a different signature.
    return std::to_string(s.StepState) + '\n' + std::to_string(s.gDeviceType) + '\n' +
           s.ProductName + '\n' + s.PackageName + '\n' + ProgramPath + '\n' + Text(kTavChecksum) +
           '\n' + Text(kChecksumDetail) + '\n' + std::to_string(s.ProjectLoaded);
}

const std::vector<std::string>& CMainDlg::MessageLines() const {
    return Ctl(kMessageList).entries;
}

bool CMainDlg::PromptForMissingStep() {
    // Steps 0 to 2 each have a prompt; any other value, including 3 and above, lets the processes
    // run.
    switch (settings_.StepState) {
        case 0:
            ports_.op.ShowMessage(texts::kPromptAssignType);
            return true;
        case 1:
            ports_.op.ShowMessage(texts::kPromptPressLoad);
            return true;
        case 2:
            ports_.op.ShowMessage(texts::kPromptDownload);
            return true;
        default:
            return false;
    }
}

bool CMainDlg::RefuseWhenWriterNotReady(bool alsoShowBox) {
    // Any non-zero WriterReady means ready.
    if (settings_.WriterReady) return false;
    AddMessageLine(texts::kResetWriter);
    if (alsoShowBox) ports_.op.ShowMessage(texts::kResetWriter, {}, MessageKind::Critical);
    return true;
}

void CMainDlg::Exit() {
    // Every intermediate file in User goes; folders below it are left alone, and so is a
    // User that is a link (start-up refuses one): its files are not the program's.
    std::error_code ec;
    // If is_symlink fails, the check gives false; an iterator that cannot open the folder then
    // yields nothing, so nothing is removed.
    if (!std::filesystem::is_symlink(UserPath(), ec)) {
        for (const auto& entry : std::filesystem::directory_iterator(UserPath(), ec)) {
            // Each file has its own error code, so one file that cannot be removed does not stop
            // the rest.
            std::error_code fileError;
            if (entry.is_regular_file(fileError)) std::filesystem::remove(entry.path(), fileError);
        }
    }
    // Closed only when an operation left a handle open, so the handle is never closed twice.
    if (WriterHandle != kInvalidBridgeHandle) {
        ports_.bridge.Close(WriterHandle);
        WriterHandle = kInvalidBridgeHandle;
    }
    if (NotificationRegistered) {
        ports_.bridge.SetEventListener({});
        NotificationRegistered = false;
    }
    // The window ends last, after User is emptied, the handle closed and the listener removed.
    EndDialog(kIdCancel);
}

void CMainDlg::OnAbout() {
    CAboutDlg about(componentVersions_, BasePath().string());
    ports_.op.RunModal(about);
}

void CMainDlg::OnCommand(int id) {
    // A new type, program, project or download makes the last result one of another set-up.
    const bool setsUp =
        id == kType || id == kLoad || id == kProject || id == kChkRolling || id == kChkProtect;
    const std::string before = setsUp ? SetUpSignature() : std::string();
    Dispatch(id);
    // Loading the same file again leaves the signature unchanged, so the last result stays;
    // another file resets it, and a download always does.
    if ((setsUp && SetUpSignature() != before) || id == kDownload) ShowReady();
}

void CMainDlg::Dispatch(int id) {
    // Ids that are not listed are ignored.
    switch (id) {
        case kExit:
            Exit();
            break;
        case kProject:
            OnProject();
            break;
        case kSecurity:
            OnSecurity();
            break;
        case kOption:
            OnOption();
            break;
        case kAbout:
            OnAbout();
            break;
        case kConfiguration:
            OnConfiguration();
            break;
        case kType:
            OnType();
            break;
        case kLoad:
            OnLoad();
            break;
        case kRead:
            OnRead();
            break;
        case kDownload:
            OnDownload();
            break;
        case kAuto:
            OnAuto();
            break;
        case kErase:
        case kBlank:
        case kProgram:
        case kVerify:
            OnProcessButton(id);
            break;
        case kChkErase:
        case kChkBlank:
        case kChkProgram:
        case kChkVerify:
        case kChkRolling:
        case kChkProtect:
        case kRunCont:
            OnProcessCheck(id);
            break;
        case kSwReset:
            OnSwReset();
            break;
        case kTestMode:
            OnTestMode();
            break;
        case kTxInfo:
            OnTxInfo();
            break;
        case kTxBoard:
            OnTxBoard();
            break;
        case kRxBoard:
            OnRxBoard();
            break;
        case kReadOtp:
            OnReadOtp();
            break;
        case kRxInfo:
            OnRxInfo();
            break;
        case kTrial:
            OnTrial();
            break;
        case kConvert:
            OnConvert();
            break;
        case kRelist:
            // The relist command runs the same listing as start-up and the plug and unplug events.
            ListWriters();
            break;
        default:
            break;
    }
}

}  // namespace tav
