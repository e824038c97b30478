/*
 * Builds the options dialog, fills it from the main window's session settings on Open, and writes
 * the operator's choices back into those same settings, which it edits in place. Open snapshots
 * the user data fields so that Cancel can put them back. OK parses the delay, packs the switches
 * into the configuration byte, saves the update choice, checks the user data file against its area
 * and resets the main window for the next load. The user data box fills the area edits through
 * SetEditText, whose change notices recompute the area unless the pages-echo flag absorbs one.
 */
#include "options/option_dialog.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "app/service_settings.h"
#include "app/session_settings.h"
#include "app/texts.h"
#include "common/cformat.h"
#include "common/crc16.h"
#include "common/file_io.h"
#include "image/type_groups.h"
#include "image/user_data_texts.h"
#include "link/update_check.h"
#include "options/update_setting.h"

namespace tav {

using namespace option_ids;

namespace {

// Only this chip has a user data area, and its area is fixed.
constexpr char kUserDataModel[] = "VT8302";
// Sixteen pages of 512 bytes from 0x2000 end at 0x3FFF, so the three fixed texts pass the checks
// of CheckUserData.
constexpr char kFixedPages[] = "16";
constexpr char kFixedStart[] = "2000";
constexpr char kFixedEnd[] = "3FFF";
// What the area fields show while the box is cleared.
constexpr char kClearedPages[] = "4";
// Four pages from 0xF600 end at 0xFDFF: 0xF600 + 4 * 512 - 1.
constexpr char kClearedStart[] = "F600";
constexpr char kClearedEnd[] = "FDFF";
constexpr std::uint32_t kPageSize = 512;
constexpr unsigned kMaxDelay = 255;

Control Make(int id, ControlKind kind, std::string caption, DialogRect rect) {
    Control c = MakeControl(id, kind, std::move(caption), rect);
    c.colour = 0x0000A0;
    return c;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The delay text read as C reads an unsigned number: decimal, hexadecimal after "0x", octal
// after a leading 0; blanks around it are allowed and an empty text is 0.  Nothing when the
// text is not such a number as a whole.  Values above the limit read as limit + 1.
std::optional<unsigned> ParseDelay(std::string text) {
    while (!text.empty() && IsBlank(text.back())) text.pop_back();
    const auto first = std::find_if_not(text.begin(), text.end(), IsBlank);
    text.erase(text.begin(), first);
    if (text.empty()) return 0u;
    unsigned base = 10;
    std::size_t i = 0;
    // A leading "0x" or "0X" picks base 16; a lone "0" takes the octal branch and still reads as
    // 0.
    if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
        // A bare prefix has no digits, so it is not a number.
        if (text.size() == 2) return std::nullopt;
    } else if (text[0] == '0') {
        base = 8;
    }
    unsigned value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // 16 is a digit in no base used here, so any other character fails the test below; "08"
        // fails too, since 8 is no octal digit.
        unsigned digit = 16;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        if (digit >= base) return std::nullopt;
        // Capping at each step keeps value at most 256, so value * base + digit stays small and
        // cannot overflow; "300" climbs 3, 30, then 256.
        value = std::min(value * base + digit, kMaxDelay + 1);
    }
    return value;
}

// The leading number of a text, as strtoul reads it in the given base (0 when none).
std::uint32_t LeadingNumber(const std::string& text, int base) {
    // Without an end pointer, trailing characters are ignored: "2G00" in base 16 gives 2.
    return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, base));
}

}  // namespace

std::filesystem::path UpdaterProgramPath(const std::filesystem::path& baseFolder) {
    std::string setting = ServiceSetting(baseFolder, kUpdaterProgramKey, kDefaultUpdaterProgram);
    // The setting may have been written on Windows.
    std::replace(setting.begin(), setting.end(), '\\', '/');
    const std::filesystem::path program(setting);
    // A relative setting is taken under baseFolder and normalised: "res\Kavrel.exe" under /opt/tav
    // becomes /opt/tav/res/Kavrel.exe.
    return (program.is_absolute() ? program : baseFolder / program).lexically_normal();
}

bool LaunchFirmwareUpdater(const std::filesystem::path& baseFolder, Operator& op) {
    const std::filesystem::path program = UpdaterProgramPath(baseFolder);
    std::error_code ec;
    // The error_code overload turns an unreachable path into false instead of an exception, and
    // anything but a regular file is reported as missing.
    if (!std::filesystem::is_regular_file(program, ec)) {
        op.ShowMessage(option_texts::kUpdaterMissing + ShortText(program.string()), {},
                       MessageKind::Warning);
        return false;
    }
    if (!op.Launch(program.string())) {
        op.ShowMessage(option_texts::kUpdaterNotStarted + ShortText(program.string()), {},
                       MessageKind::Warning);
        return false;
    }
    return true;
}

// s_ refers to the main window's settings, so each change the dialog makes takes effect at once;
// Open therefore keeps a copy for Cancel.
COption::COption(CMainDlg& main)
    : WindowModel(kTemplate, "Option", 252, 194), s_(main.Settings()), main_(main) {
    AddControls();
    // The dialog's artwork, stretched over the whole window.
    SetBackground(0xE8EEF6, "res/Option back.bmp");
}

void COption::AddControls() {
    Add(Make(kBuzzer, ControlKind::CheckBox, "Buzzer", {12, 10, 140, 10}));
    Add(Make(kResetFloating, ControlKind::CheckBox, "Set RESET pin to floating after programming",
             {12, 24, 170, 10}));
    Control debounce = Make(kDebounce, ControlKind::CheckBox, "Debounce (ms)", {12, 38, 64, 10});
    debounce.visible = false;
    Add(debounce);
    Control debounceTime = Make(kDebounceTime, ControlKind::Edit, "", {80, 37, 24, 12});
    debounceTime.visible = false;
    debounceTime.accessibleName = "Debounce time";
    Add(debounceTime);
    Control delayLabel =
        Make(kDelayLabel, ControlKind::Static, "Power on delay time (s)", {12, 54, 90, 10});
    delayLabel.labelFor = kDelay;
    Add(delayLabel);
    Add(Make(kDelay, ControlKind::Edit, "", {104, 52, 36, 12}));
    Control updates = Make(kCheckUpdates, ControlKind::CheckBox, "Check for updates automatically",
                           {12, 68, 140, 10});
    updates.visible = false;
    Add(updates);
    Add(Make(kUpdateFirmware, ControlKind::Button, "Update Firmware", {176, 8, 68, 16}));

    Add(Make(kUserDataGroup, ControlKind::GroupBox, "User Data", {8, 82, 236, 78}));
    // The switch says what it switches, beside the group's caption.
    Control userData = Make(kUserData, ControlKind::CheckBox, "Add", {16, 96, 30, 10});
    userData.accessibleName = "User Data";
    userData.tooltip = "Program the user data file with the program";
    Add(userData);
    Add(Make(kOnlyUserData, ControlKind::CheckBox, "Only Program User Data", {52, 96, 120, 10}));
    Control pagesLabel = Make(kPagesLabel, ControlKind::Static, "pages :", {16, 114, 26, 10});
    pagesLabel.labelFor = kPages;
    Add(pagesLabel);
    Add(Make(kPages, ControlKind::Edit, kClearedPages, {42, 112, 20, 12}));
    Add(Make(kStartLabel, ControlKind::Static, "0x", {70, 114, 10, 10}));
    Control start = Make(kStart, ControlKind::Edit, kClearedStart, {80, 112, 30, 12});
    start.accessibleName = "User data start";
    Add(start);
    Add(Make(kTildeLabel, ControlKind::Static, "~", {114, 114, 8, 10}));
    Add(Make(kEndLabel, ControlKind::Static, "0x", {124, 114, 10, 10}));
    Control end = Make(kEnd, ControlKind::Edit, kClearedEnd, {134, 112, 30, 12});
    end.readOnly = true;
    end.accessibleName = "User data end";
    Add(end);
    Control file = Make(kFile, ControlKind::Edit, "", {16, 132, 170, 12});
    file.accessibleName = "User data file";
    Add(file);
    Add(Make(kLoadData, ControlKind::Button, "Load Data", {190, 131, 48, 14}));
    // The edits start with the texts of the cleared box.
    for (int id : {kPages, kStart, kEnd}) Ctl(id).text = Ctl(id).caption;

    Control ok = Make(kIdOk, ControlKind::Button, "OK", {194, 168, 50, 20});
    ok.picture = texts::kOkPicture;
    ok.tooltip = "Keep these options and close";
    Add(ok);
    Control cancel = Make(kIdCancel, ControlKind::Button, "Cancel", {140, 168, 50, 20});
    cancel.visible = false;
    Add(cancel);

    // The user data controls start disabled; OnUserDataBox enables only the only-user-data box,
    // the file edit and Load Data, so pages, start and end are never editable.
    for (int id : {kOnlyUserData, kPagesLabel, kPages, kStartLabel, kStart, kTildeLabel, kEndLabel,
                   kEnd, kFile, kLoadData})
        Ctl(id).enabled = false;
}

// ---------------------------------------------------------------------------------------
// Opening.

void COption::Open() {
    // Taken before anything below changes the settings, so OnCancel restores the user data as it
    // was when the dialog opened.
    opened_ = {s_.gHaveUserData,       s_.OnlyProgramUserData,  s_.UserDataPagesEcho,
               s_.gUserDataName,       s_.UserDataStartText,    s_.UserDataEndText,
               s_.UserDataPagesText,   s_.gUserDataFileSize,    s_.gUserDataAddressStart,
               s_.gUserDataAddressEnd, s_.gUserDataFileChecksum};

    // The switches are active-low in gOptionCfg: a cleared bit means on. With 0xFE the buzzer is
    // on, and debounce and RESET floating are off.
    SetChecked(kBuzzer, !(s_.gOptionCfg & 0x01));
    SetChecked(kDebounce, !(s_.gOptionCfg & 0x02));
    SetChecked(kResetFloating, !(s_.gOptionCfg & 0x04));
    SetChecked(kCheckUpdates, s_.CheckForUpdates != 0);
    SetText(kDebounceTime, "20");
    Enable(kDebounceTime, false);

    // Only the first six characters are compared, so any product name starting with the model
    // counts.
    userDataSupported_ = s_.ProductName.compare(0, 6, kUserDataModel) == 0;
    Enable(kUserData, userDataSupported_);
    // OnUserDataBox fills the fixed area and enables the controls; it also sends a step of 2 or
    // more back to 1, so opening with user data on asks for a new load.
    if (s_.gHaveUserData) {
        SetChecked(kUserData, true);
        SetChecked(kOnlyUserData, s_.OnlyProgramUserData != 0);
        OnUserDataBox();
    }
    // The delay edit always opens empty, which ParseDelay reads as 0, so OK without a typed delay
    // stores 0 seconds.
    SetText(kDelay, "");
}

void COption::OnCommand(int id) {
    switch (id) {
        case kUserData:
            OnUserDataBox();
            break;
        case kOnlyUserData:
            s_.OnlyProgramUserData = Checked(kOnlyUserData) ? 1 : 0;
            break;
        case kCheckUpdates:
            // Asked for now: the release is looked up at once, whatever writer.cfg says yet.
            if (Checked(kCheckUpdates))
                CheckForNewerRelease(main_.BasePath(), main_.Op(), main_.Revisions());
            break;
        case kUpdateFirmware:
            LaunchFirmwareUpdater(main_.BasePath(), main_.Op());
            break;
        case kLoadData:
            OnLoadData();
            break;
        case kIdOk:
            OnOk();
            break;
        case kIdCancel:
            OnCancel();
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------
// The user data area.

void COption::OnUserDataBox() {
    // An unsupported product gets a warning and the box cleared; the step reset at the end still
    // runs.
    if (!userDataSupported_) {
        main_.Op().ShowMessage(option_texts::kNotSupported, {}, MessageKind::Warning);
        SetChecked(kUserData, false);
    } else {
        const bool checked = Checked(kUserData);
        // The echo makes the pages notice return early, so the area is computed once, by the start
        // notice, with both fixed texts present: 16 * 512 + 0x2000 - 1 gives 3FFF. Cleared,
        // RecomputeArea returns at once because the box is off.
        s_.UserDataPagesEcho = checked ? 1 : 0;
        if (checked) {
            SetChecked(kOnlyUserData, s_.OnlyProgramUserData != 0);
            SetText(kFile, s_.gUserDataName);
            SetEditText(kPages, kFixedPages);
            SetEditText(kStart, kFixedStart);
            SetEditText(kEnd, kFixedEnd);
            s_.UserDataPagesText = kFixedPages;
            s_.UserDataStartText = kFixedStart;
            s_.UserDataEndText = kFixedEnd;
        } else {
            SetChecked(kOnlyUserData, false);
            SetEditText(kPages, kClearedPages);
            SetEditText(kStart, kClearedStart);
            SetEditText(kEnd, kClearedEnd);
            SetText(kFile, "");
        }
        // The area of this chip is fixed: its edits and labels stay disabled.
        for (int id : {kOnlyUserData, kFile, kLoadData}) Enable(id, checked);
    }
    // The program must be loaded again with the new choice.
    if (s_.StepState >= 2) {
        s_.StepState = 1;
        main_.AddMessageLine(texts::kStep2);
    }
}

void COption::SetEditText(int id, const std::string& text) {
    SetText(id, text);
    OnEditChange(id);
}

void COption::OnEditChange(int id) {
    if (id == kPages) {
        // A digits-only edit.
        std::string digits = Text(kPages);
        // Characters outside 0-9 are dropped, and the text is written back only when something was
        // dropped.
        std::erase_if(digits, [](char c) { return c < '0' || c > '9'; });
        if (digits != Text(kPages)) SetText(kPages, digits);
        if (s_.UserDataPagesEcho) {
            // The dialog wrote this text itself.
            s_.UserDataPagesEcho = 0;
            return;
        }
        RecomputeArea();
    } else if (id == kStart) {
        // An upper-case edit.
        std::string upper = Text(kStart);
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
        if (upper != Text(kStart)) SetText(kStart, upper);
        RecomputeArea();
    }
}

void COption::RecomputeArea() {
    if (!Checked(kUserData)) return;
    const std::string start = Text(kStart);
    const std::string pages = Text(kPages);
    // Only a four-character start and a non-empty page count are used, so a half-typed start
    // leaves the stored area unchanged.
    if (start.size() != 4 || pages.empty()) return;
    s_.UserDataStartText = start;
    s_.UserDataPagesText = pages;
    s_.gUserDataAddressStart = LeadingNumber(start, 16);
    // The end is the area's last byte: 4 pages from F600 give 4 * 512 + 0xF600 - 1 = 0xFDFF. The
    // sum is 32-bit, and %.4X pads to at least four digits.
    const std::uint32_t end = LeadingNumber(pages, 10) * kPageSize + s_.gUserDataAddressStart - 1;
    s_.UserDataEndText = Format("%.4X", end);
    SetText(kEnd, s_.UserDataEndText);
    main_.AddMessageLine(texts::UserDataAreaLine(start, s_.UserDataEndText));
}

void COption::OnLoadData() {
    FileDialogRequest request;
    request.open = true;
    request.filter = option_texts::kBinFilter;
    request.defaultExtension = "BIN";
    request.initialName = "*.bin";
    request.mustExist = true;
    if (const auto chosen = main_.Op().ChooseFile(request)) s_.gUserDataName = *chosen;
    SetText(kFile, s_.gUserDataName);
    CheckUserData(false);
}

bool COption::CheckUserData(bool withInformation) {
    Operator& op = main_.Op();
    // The edits' texts are stored first, so the settings follow the dialog even when the checks
    // below fail.
    s_.gUserDataName = Text(kFile);
    s_.UserDataPagesText = Text(kPages);
    s_.UserDataStartText = Text(kStart);
    s_.UserDataEndText = Text(kEnd);
    s_.gUserDataFileSize = 0;
    bool ok = true;

    // The file is read whole for its size and its checksum.  Only a regular file is read: a
    // folder or a FIFO under the name is refused without waiting, as is a read that fails.
    std::string content;
    const bool read = ReadRegularFile(s_.gUserDataName, content);
    // An unreadable file counts as 0 bytes, so the size check also fails unless the page count is
    // 0 or empty.
    const std::uint64_t size = read ? content.size() : 0;
    const std::uint16_t crc =
        read ? Crc16Xmodem(reinterpret_cast<const std::uint8_t*>(content.data()), content.size(), 0)
             : 0;
    if (read) {
        s_.gUserDataFileSize =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFFu));
        // Only for this device type is the computed CRC kept; the checksum line prints the stored
        // value, six hex digits, either way.
        if (s_.gDeviceType == kCompressedUserDataType) s_.gUserDataFileChecksum = crc;
        if (withInformation) {
            main_.AddMessageLine(texts::kUserDataTitle);
            main_.AddMessageLine(texts::UserDataAreaLine(s_.UserDataStartText, s_.UserDataEndText));
        }
        main_.AddMessageLine(texts::UserDataChecksumLine(Format("%.6X", s_.gUserDataFileChecksum)));
    } else {
        op.ShowMessage(option_texts::kCheckPath, {}, MessageKind::Warning);
        ok = false;
    }

    // 64-bit, so a large page count cannot wrap: 16 pages need a file of exactly 8192 bytes.
    const std::uint64_t areaBytes =
        static_cast<std::uint64_t>(LeadingNumber(s_.UserDataPagesText, 10)) * kPageSize;
    if (areaBytes != size) {
        op.ShowMessage(option_texts::kWrongSize, {}, MessageKind::Warning);
        ok = false;
    }

    s_.gUserDataAddressStart = LeadingNumber(s_.UserDataStartText, 16);
    s_.gUserDataAddressEnd = LeadingNumber(s_.UserDataEndText, 16);
    const std::uint64_t start = s_.gUserDataAddressStart;
    const std::uint64_t end = s_.gUserDataAddressEnd;
    // Every test runs, so each failure shows its own message. For the fixed area, 0x2000 and
    // 0x3FFF + 1 are multiples of 512, and 0x4000 - 0x2000 is 16 pages.
    if (start % kPageSize) {
        op.ShowMessage(option_texts::kWrongStart, {}, MessageKind::Warning);
        ok = false;
    }
    if ((end + 1) % kPageSize) {
        op.ShowMessage(option_texts::kWrongEnd, {}, MessageKind::Warning);
        ok = false;
    }
    if (end + 1 - start != areaBytes) {
        op.ShowMessage(option_texts::kWrongAreaSize, {}, MessageKind::Warning);
        ok = false;
    }
    return ok;
}

// ---------------------------------------------------------------------------------------
// OK and Cancel.

void COption::OnOk() {
    // Nothing is stored while the delay is not a number: the operator corrects it first.
    const std::optional<unsigned> delay = ParseDelay(Text(kDelay));
    if (!delay) {
        main_.Op().ShowMessage(option_texts::kDelayNotNumber, {}, MessageKind::Warning);
        return;
    }

    // Start from all ones and clear the bit of each switch that is on; the other five bits stay
    // set.
    std::uint8_t cfg = 0xFF;
    if (Checked(kBuzzer)) cfg &= ~0x01;
    if (Checked(kDebounce)) cfg &= ~0x02;
    if (Checked(kResetFloating)) cfg &= ~0x04;
    s_.gOptionCfg = cfg;

    // ParseDelay caps at 256, so any typed value above 255 lands here: 1000 is stored as 255, the
    // edit shows 255, and OK goes on.
    if (*delay > kMaxDelay) {
        main_.Op().ShowMessage(option_texts::kDelayTooLarge, {}, MessageKind::Warning);
        s_.PowerOnDelay = kMaxDelay;
        SetText(kDelay, "255");
    } else {
        s_.PowerOnDelay = static_cast<std::int16_t>(*delay);
    }

    s_.CheckForUpdates = Checked(kCheckUpdates) ? 1 : 0;
    // A file that cannot be written keeps its old setting; the check at start reads it.
    SaveUpdateCheckSetting(main_.BasePath(), s_.CheckForUpdates != 0);

    s_.UserDataPagesEcho = 1;
    if (Checked(kUserData)) {
        // A failed check keeps the dialog open, but the switches, delay and update choice are
        // already stored and the user data already counts as on.
        const bool accepted = CheckUserData(true);
        s_.gHaveUserData = 1;
        if (!accepted) return;
    } else {
        s_.gHaveUserData = 0;
        s_.gUserDataFileChecksum = 0;
        // Without user data there is no user-data-only mode either; left set, it would zero
        // the program checksum in the configuration block and the AUTO command.
        s_.OnlyProgramUserData = 0;
    }
    UpdateMainWindow();
    EndDialog(kIdOk);
}

void COption::UpdateMainWindow() {
    using namespace main_ids;
    const std::string blanks(21, ' ');
    // Blanked first, so that a user-data-only load below shows its checksum.
    main_.SetText(kTavChecksum, blanks);
    // User-data-only: the main window's Load runs at once, Load is hidden, the file name disabled,
    // and erase and blank check cleared and locked; the step reset below is skipped.
    if (s_.gHaveUserData && s_.OnlyProgramUserData) {
        main_.Command(kLoad);
        main_.Show(kLoad, false);
        main_.Enable(kFileName, false);
        for (int id : {kChkErase, kChkBlank}) {
            main_.SetChecked(id, false);
            main_.Enable(id, false);
        }
        return;
    }
    // A program already loaded or downloaded carries the old switches, delay and user data:
    // it must be loaded and downloaded again.
    if (s_.StepState >= 2) {
        s_.StepState = 1;
        main_.AddMessageLine(option_texts::kStep2);
    }
    // Otherwise the main window returns to a normal load: blank file name, Load shown, erase and
    // blank check set and enabled.
    main_.SetProgramFile(blanks);
    main_.Show(kLoad, true);
    main_.Enable(kFileName, true);
    for (int id : {kChkErase, kChkBlank}) {
        main_.SetChecked(id, true);
        main_.Enable(id, true);
    }
}

void COption::OnCancel() {
    // Only the user data fields are put back; the switches, delay and update choice are changed
    // only by OK.
    s_.gHaveUserData = opened_.haveUserData;
    s_.OnlyProgramUserData = opened_.onlyProgramUserData;
    s_.UserDataPagesEcho = opened_.pagesEcho;
    s_.gUserDataName = opened_.name;
    s_.UserDataStartText = opened_.startText;
    s_.UserDataEndText = opened_.endText;
    s_.UserDataPagesText = opened_.pagesText;
    s_.gUserDataFileSize = opened_.fileSize;
    s_.gUserDataAddressStart = opened_.addressStart;
    s_.gUserDataAddressEnd = opened_.addressEnd;
    s_.gUserDataFileChecksum = opened_.fileChecksum;
    EndDialog(kIdCancel);
}

void CMainDlg::OnOption() {
    COption dialog(*this);
    Op().RunModal(dialog);
}

}  // namespace tav
