/*
 * Builds the read-back viewer and fills its one list from the files Read IC left in the User
 * folder, either as 16-byte code rows or as decoded chip facts. Each build rewrites columns_ and
 * rows_, then Publish copies them into the list control; a build that cannot read a file still
 * publishes, so the list empties. The parameter view stores the decoded items and protection
 * window in the shared settings, which the code view and Save's report read back.
 */
#include "readback/read_dlg.h"

#include "common/cformat.h"
#include "common/file_io.h"
#include "common/hex_text.h"
#include "readback/chip_facts.h"
#include "readback/read_report.h"
#include "readback/readback_texts.h"

namespace tav {

namespace {

using namespace read_ids;
using namespace read_colours;

constexpr char kCodeSpaceWarning[] =
    "The code space may not available \nfor new download code Blank Check !!!";
constexpr char kReportFilter[] = "txt Files (*.txt)|*.txt|All Files (*.*)|*.*||";
constexpr char kOkPicture[] = "res/iwter_Ok.bmp";  // a check mark

// Joins cells with tabs for the list's entries and caption: {"a","b"} gives "a\tb", and an empty
// vector gives an empty string.
std::string Join(const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i) line += '\t';
        line += cells[i];
    }
    return line;
}

}  // namespace

CReadDlg::CReadDlg(SessionSettings& settings, Operator& op, std::filesystem::path userFolder)
    : WindowModel(kTemplate, "Read IC", 420, 262),
      s_(settings),
      op_(op),
      userFolder_(std::move(userFolder)) {
    Add(MakeControl(kList, ControlKind::Custom, "", {7, 7, 406, 220}));
    Control code = MakeControl(kCodeMemory, ControlKind::Radio, "Code Memory", {10, 236, 70, 12});
    code.group = 1;
    code.colour = kCaption;
    Add(code);
    Control user =
        MakeControl(kUserParameter, ControlKind::Radio, "User Parameter", {84, 236, 80, 12});
    user.group = 1;
    user.colour = kCaption;
    Add(user);
    Add(MakeControl(kSave, ControlKind::Button, "Save", {270, 234, 60, 18}));
    Control ok = MakeControl(kIdOk, ControlKind::Button, "OK", {343, 234, 70, 18});
    ok.picture = kOkPicture;
    ok.tooltip = "Close the viewer";
    Add(ok);
    Control cancel = MakeControl(kIdCancel, ControlKind::Button, "Cancel", {343, 210, 70, 18});
    cancel.visible = false;
    Add(cancel);
    // The viewer's own artwork, stretched over it (its colour where the picture is missing).
    SetBackground(0xE4EBE1, "res/Read back.bmp");
}

// The parameter view is built first because decoding stores ProtectStart and ProtectSize, which
// the code view's colouring and addresses use; both radio checks are set here by hand to match.
void CReadDlg::Open() {
    BuildParameterView();
    SetChecked(kCodeMemory, false);
    SetChecked(kUserParameter, true);
}

void CReadDlg::OnCommand(int id) {
    switch (id) {
        case kCodeMemory:
            BuildCodeView();
            break;
        case kUserParameter:
            BuildParameterView();
            break;
        case kSave:
            Save();
            break;
        case kIdOk:
            EndDialog(kIdOk);
            break;
        case kIdCancel:
            EndDialog(kIdCancel);
            break;
        default:
            break;
    }
}

// A missing file still succeeds with content left empty, so the caller builds an empty view; only
// a failed read gives nullopt, after the shortened error is shown.
std::optional<std::vector<std::uint8_t>> CReadDlg::ReadUserFile(const char* name) const {
    std::string content, error;
    bool present = false;
    if (!ReadRegularFileIfPresent(userFolder_ / name, content, present, &error)) {
        op_.ShowMessage(ShortText(error));
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(content.begin(), content.end());
}

// The 17 columns stay even when the file cannot be read, so the list then shows only its headers.
void CReadDlg::BuildCodeView() {
    s_.ViewMode = 1;
    columns_.clear();
    rows_.clear();
    columns_.push_back({" ", 50});
    for (int i = 0; i < 16; ++i) columns_.push_back({Format("0x%.2X", i), 38});

    const std::optional<std::vector<std::uint8_t>> read = ReadUserFile(readback::texts::kCodeFile);
    if (!read) {
        Publish();
        return;
    }
    const std::vector<std::uint8_t>& code = *read;
    const std::uint8_t t = s_.gDeviceType;
    // Only types 0, 1, 3 and 4 are coloured by the protection window; every row of the other types
    // is blue on light blue.
    const bool windowed = t == 0 || t == 1 || t == 3 || t == 4;
    // Window rows count whole 16-byte rows from the file start: with ProtectStart 0x100 and
    // ProtectSize 0x200, rows 16 to 47 are blue, earlier rows grey and later rows black.
    const std::size_t windowFirst = s_.ProtectStart / 16;
    const std::size_t windowEnd = (s_.ProtectStart + s_.ProtectSize) / 16;
    // CodeRows yields only full 16-byte rows inside the file, so the sixteen reads below stay
    // within code.
    for (const readback::CodeRow& r : readback::CodeRows(s_, code.size(), true)) {
        Row row;
        row.cells.push_back(Format("0x%.4X", r.address));
        for (std::size_t i = 0; i < 16; ++i) row.cells.push_back(HexText(&code[r.offset + i], 1));
        // The colour follows the row's offset in the file, not the shown address, so rows remapped
        // for types 1 and 3 stay in the window.
        const std::size_t k = r.offset / 16;
        if (windowed && k < windowFirst) {
            row.text = kGrey;
        } else if (windowed && k >= windowEnd) {
            row.text = kBlack;
        } else {
            row.text = kBlue;
            row.back = kLightBlue;
        }
        rows_.push_back(std::move(row));
    }
    Publish();
}

void CReadDlg::BuildParameterView() {
    s_.ViewMode = 0;
    columns_.clear();
    rows_.clear();
    // Nothing is decoded from a file that could not be read: the view stays empty.
    const std::optional<std::vector<std::uint8_t>> code = ReadUserFile(readback::texts::kCodeFile);
    const std::optional<std::vector<std::uint8_t>> info =
        code ? ReadUserFile(readback::texts::kInfoFile) : std::nullopt;
    if (!code || !info) {
        Publish();
        return;
    }
    const readback::ChipFacts facts = readback::DecodeChip(s_, *code, *info);

    // Save's report lists these ItemNames and ItemValues, so a report reflects the last build of
    // this view.
    s_.ItemCount = static_cast<int>(facts.items.size());
    s_.ItemNames.clear();
    s_.ItemValues.clear();
    for (const readback::ChipItem& item : facts.items) {
        s_.ItemNames.push_back(item.name);
        s_.ItemValues.push_back(item.value);
    }
    s_.ItemOthers = {facts.others};
    s_.InfoBase = facts.infoBase;
    s_.ProtectStart = facts.protectStart;
    s_.ProtectSize = facts.protectSize;
    // The warning comes again on every build of this view, including each click of User Parameter.
    if (facts.codeSpaceWarning) op_.ShowMessage(kCodeSpaceWarning, {}, MessageKind::Warning);

    columns_ = {{"Item ", 200}, {"Value", 100}, {"Others", 300}};
    for (std::size_t i = 0; i < facts.items.size(); ++i) {
        Row row;
        // Only row 1 carries the Others text; every other row leaves that cell empty.
        row.cells = {facts.items[i].name, facts.items[i].value, i == 1 ? facts.others : ""};
        rows_.push_back(std::move(row));
    }
    Publish();
}

// The caption is the column headers joined by tabs, and listVersion_ grows on every publish, empty
// ones included.
void CReadDlg::Publish() {
    Control& list = Ctl(kList);
    list.entries.clear();
    list.rowColours.clear();
    for (const Row& row : rows_) {
        list.entries.push_back(Join(row.cells));
        list.rowColours.push_back(row.text);
    }
    std::vector<std::string> headers;
    for (const Column& c : columns_) headers.push_back(c.header);
    list.caption = Join(headers);
    ++listVersion_;
    NotifyChanged();
}

// Both files are read again at save time, while the items come from the settings. A cancelled
// dialog, failed read or failed write leaves savedReport_ unchanged.
void CReadDlg::Save() {
    FileDialogRequest request;
    request.open = false;
    request.filter = kReportFilter;
    request.defaultExtension = "txt";
    request.initialName = "*.txt";
    request.overwritePrompt = true;
    const std::optional<std::string> path = op_.ChooseFile(request);
    if (!path) return;
    // A report is written only from files that could be read.
    const std::optional<std::vector<std::uint8_t>> code = ReadUserFile(readback::texts::kCodeFile);
    if (!code) return;
    const std::optional<std::vector<std::uint8_t>> info = ReadUserFile(readback::texts::kInfoFile);
    if (!info) return;
    const std::string report = readback::ReadReport(s_, *code, *info);
    std::string error;
    if (!WriteFileAtomically(*path, report, &error)) {
        op_.ShowMessage(ShortText(error), {}, MessageKind::Warning);
        return;
    }
    savedReport_ = *path;
    NotifyChanged();
}

}  // namespace tav
