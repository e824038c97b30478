/*
 * Builds and drives a dialog where the operator picks a serial family, IC type, package, pin
 * functions, option boxes and a rolling-code range, all kept in the SessionSettings that the main
 * window also reads and writes. Open calls OnSerial, which fills the type list through SerialFill.
 * A chosen type runs OnTypeChosen, which rebuilds the package list and always ends in
 * OnPackageChosen and ChoosePackage; these show the boxes and pin rows named by the type's dialog
 * data and restore the stored pin selections. OnCommand, OnSelectionChange and OnEditChange route
 * control events to these handlers. While TypeDialogMark is not 0xFF, stored package and pin
 * indexes are restored; SerialFill sets it to 0xFF at its end, so later choices start from
 * defaults.
 */
#include "config/type_dialog.h"

#include <cerrno>
#include <cstdlib>

#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "app/session_settings.h"
#include "app/texts.h"
#include "common/cformat.h"
#include "config/product_table.h"

namespace tav {

using namespace type_ids;

namespace {

// Highest rolling end that OnRollingBox accepts; ShowRollingValues also clamps decimal display to
// it.
constexpr std::uint32_t kRollingLimit = 0xFFFFFFF0u;
constexpr std::uint32_t kDarkBlue = 0x0000A0;  // static texts
constexpr std::uint32_t kYellow = 0xFFFF00;    // button texts

// Wraps MakeControl and adds visibility, so a control that starts hidden can be built in one
// expression.
Control Make(int id, ControlKind kind, std::string caption, DialogRect rect, bool visible = true) {
    Control c = MakeControl(id, kind, std::move(caption), rect);
    c.visible = visible;
    return c;
}

// Every option checkbox id; HideTypeControls hides them together before ChoosePackage shows the
// current type's own set.
const std::array<int, 14> kOptionBoxes{kProtect,        kExtLowOsc,  k16MHz,       kP80HighDriving,
                                       kP81HighDriving, kBlPassword, kOcdPassword, kDisableBl,
                                       kDisableOcd,     kIspSioProg, kDbgProg,     kE16Prog,
                                       kE16Key,         kAppKey};
// Painted and static pieces of the pin drawing; ChoosePackage shows all but kTypeName when the
// type has a pin map.
const std::array<int, 7> kDrawing{kChipFrame, kNotch,     kPinOneMark, kDivider8,
                                  kDivider14, kDivider20, kTypeName};

// Rows of the pin drawing: four, three and three rows, with a divider's gap after each group.
int PinRowY(int row) {
    // Each row is 17 apart, with 10 more after row 3 and after row 6: row 0 → 8, row 3 → 59, row 4
    // → 86, row 7 → 147, row 9 → 181.
    return 8 + 17 * row + (row >= 4 ? 10 : 0) + (row >= 7 ? 10 : 0);
}

int PinRowId(int index) {
    // Indexes 0–9 are left rows and 10–19 right rows; PinField uses the same split, so a row and
    // its stored value share one index.
    return index < 10 ? kPinLeft[index] : kPinRight[index - 10];
}

std::uint8_t& PinField(SessionSettings& s, int index) {
    // Returns a reference so callers can both read and overwrite the stored selection for a row.
    return index < 10 ? s.gPinL[index] : s.gPinR[index - 10];
}

bool IsSp020Group(const std::string& package) {
    // Both package names are handled as one group for the shared pin on right row 10.
    return package == "SP020" || package == "DP020";
}

}  // namespace

// Base 0 accepts decimal, 0x-prefixed hex and leading-zero octal; "0x10" gives 16, while empty or
// non-numeric text gives 0. The negative flag is set by a '-' anywhere in the text, and callers
// refuse the values on it.
RollingValue ParseRollingText(const std::string& text) {
    RollingValue result;
    result.negative = text.find('-') != std::string::npos;
    // Cleared so that ERANGE reflects only this call.
    errno = 0;
    // No end pointer is kept, so any text after the digits is ignored.
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 0);
    // A number beyond 32 bits reads as the largest value, as a 32-bit strtoul gives it, so
    // that the range checks refuse it instead of accepting a wrapped value.
    result.value = (errno == ERANGE || value > 0xFFFFFFFFull) ? 0xFFFFFFFFu
                                                              : static_cast<std::uint32_t>(value);
    return result;
}

// Binds to the main dialog's settings and adds every control once; Open later sets their contents
// and visibility.
CType::CType(CMainDlg& main)
    : WindowModel(kTemplate, "IC Type", 444, 208), s_(main.Settings()), main_(main) {
    AddControls();
}

void CType::AddControls() {
    // Three columns: serial, type, package and rolling code on the left; the pin drawing in
    // the middle; the option boxes and the buttons on the right.
    Control kr = Make(kKr, ControlKind::Radio, "KR", {10, 8, 30, 10});
    // Group 1 pairs the KR and VT radios; group 2 below pairs Dec and Hex.
    kr.group = 1;
    Add(kr);
    Control vt = Make(kVt, ControlKind::Radio, "VT", {48, 8, 30, 10});
    vt.group = 1;
    Add(vt);
    // Shares the VT radio's rectangle; Open swaps the two when WriterModel is 1.
    Control noVt = Make(kNoVtNote, ControlKind::Static, "(no VT here)", {48, 8, 62, 10});
    noVt.tooltip = "This Writer model programs KR chips only; VT chips need another Writer model.";
    noVt.visible = false;
    Add(noVt);
    Control icType = Make(kIcType, ControlKind::ComboBox, "", {10, 22, 100, 12});
    icType.accessibleName = "IC Type";
    Add(icType);
    Control package = Make(kPackage, ControlKind::ComboBox, "", {10, 38, 100, 12});
    package.accessibleName = "Package";
    Add(package);

    Add(Make(kRollingCode, ControlKind::CheckBox, "  Rolling Code", {10, 58, 100, 10}));
    Control dec = Make(kDec, ControlKind::Radio, "Dec", {10, 70, 34, 10});
    dec.group = 2;
    Add(dec);
    Control hex = Make(kHex, ControlKind::Radio, "Hex", {48, 70, 34, 10});
    hex.group = 2;
    Add(hex);
    // Each rolling edit gets a static label tied to it through labelFor, at the y given here.
    const struct {
        int id, label;
        const char* caption;
        const char* tooltip;
        int y;
    } rolling[] = {{kRollingStart, kRollingStartLabel, "Start", "Rolling Start", 82},
                   {kRollingStep, kRollingStepLabel, "Step", "Increase Step", 97},
                   {kRollingEnd, kRollingEndLabel, "End", "Rolling End", 112}};
    for (const auto& r : rolling) {
        Control label = Make(r.label, ControlKind::Static, r.caption, {10, r.y + 1, 26, 10});
        label.labelFor = r.id;
        Add(label);
        Control edit = Make(r.id, ControlKind::Edit, "", {38, r.y, 72, 12});
        edit.tooltip = r.tooltip;
        Add(edit);
    }
    // Starts hidden; ChoosePackage fills and shows it when the type's data has address text.
    Control note = Make(kAddressNote, ControlKind::Static, "", {10, 128, 100, 20}, false);
    note.multiline = true;
    Add(note);

    // The pin drawing: the chip outline (painted, behind the rows), then two columns of ten
    // rows around it, the notch, the pin-1 mark and the pin-count dividers, each divider in
    // the gap left for it under the last row of its pin count.
    Add(Make(kChipFrame, ControlKind::Custom, "", kPinArea, false));
    // Left rows sit at x=118 and right rows at x=250, with the chip outline between them.
    for (int i = 0; i < 10; ++i) {
        Control left =
            Make(kPinLeft[i], ControlKind::ComboBox, "", {118, PinRowY(i), 88, 12}, false);
        left.accessibleName = "Pin L" + std::to_string(i + 1);
        Add(left);
    }
    for (int i = 0; i < 10; ++i) {
        Control right =
            Make(kPinRight[i], ControlKind::ComboBox, "", {250, PinRowY(i), 88, 12}, false);
        right.accessibleName = "Pin R" + std::to_string(i + 1);
        Add(right);
    }
    Add(Make(kNotch, ControlKind::Custom, "\u222A", {222, 4, 12, 6}, false));
    Add(Make(kPinOneMark, ControlKind::Custom, "\u25CB ", {220, 11, 7, 7}, false));
    // Sits 14 below the fourth row, at 73, inside the extra gap PinRowY leaves before row 4 at 86.
    Add(Make(kDivider8, ControlKind::Static, "--------8 pins--------",
             {118, PinRowY(3) + 14, 88, 9}, false));
    Add(Make(kDivider14, ControlKind::Static, "--------14 pins-------",
             {118, PinRowY(6) + 14, 88, 9}, false));
    Add(Make(kDivider20, ControlKind::Static, "---------20 pins-------",
             {118, PinRowY(9) + 14, 88, 9}, false));
    // The model name, painted large where the drawing would be.
    Add(Make(kTypeName, ControlKind::Custom, "", kPinArea, false));

    // All boxes start hidden in one column at x=344; ChoosePackage shows the ones the type's
    // dialog data names.
    const struct {
        int id;
        const char* caption;
        int y;
    } boxes[] = {{kProtect, "Protect", 8},
                 {kExtLowOsc, "ext low OSC", 20},
                 {k16MHz, "16 MHz", 32},
                 {kP80HighDriving, "P80 High Driving", 32},
                 {kP81HighDriving, "P81 High Driving", 44},
                 {kBlPassword, "BL Password", 20},
                 {kOcdPassword, "OCD Password", 32},
                 {kDisableBl, "Disable BL", 44},
                 {kDisableOcd, "Disable OCD", 56},
                 {kIspSioProg, "ISP_SIO Prog.", 68},
                 {kDbgProg, "DBG Prog.", 80},
                 {kE16Prog, "e16 Prog.", 92},
                 {kE16Key, "e16 Key", 104},
                 {kAppKey, "App. Key", 116}};
    for (const auto& b : boxes)
        Add(Make(b.id, ControlKind::CheckBox, b.caption, {344, b.y, 94, 10}, false));

    Control loadCfg = Make(kLoadCfg, ControlKind::Button, "Load CFG", {344, 158, 46, 16});
    loadCfg.tooltip = "Load the setting from a CFG file";
    Add(loadCfg);
    Control saveCfg = Make(kSaveCfg, ControlKind::Button, "Save CFG", {392, 158, 46, 16});
    saveCfg.tooltip = "Save the setting to a CFG file";
    Add(saveCfg);
    Control ok = Make(kIdOk, ControlKind::Button, "OK", {344, 180, 46, 18});
    ok.picture = texts::kOkPicture;
    ok.tooltip = "Check the setting and keep it";
    Add(ok);
    Control cancel = Make(kIdCancel, ControlKind::Button, "CANCEL", {392, 180, 46, 18});
    cancel.tooltip = "Close without a type: assign it again";
    Add(cancel);

    // Runs after every Add: buttons get yellow text, combo boxes and edits keep their default, and
    // all other kinds get dark blue.
    for (const Control& c : Controls()) {
        Control& mutable_ = Ctl(c.id);
        if (c.kind == ControlKind::Button) {
            mutable_.colour = kYellow;
        } else if (c.kind != ControlKind::ComboBox && c.kind != ControlKind::Edit) {
            mutable_.colour = kDarkBlue;
        }
    }
}

// Returns an empty string for no selection (-1) or an index outside the entries, so callers can
// store the result directly.
std::string CType::ListText(int id) const {
    const Control& c = Ctl(id);
    if (c.selection < 0 || c.selection >= static_cast<int>(c.entries.size())) return {};
    return c.entries[c.selection];
}

// Selects the first exact match; when nothing matches it returns false and leaves the selection
// unchanged.
bool CType::SelectText(int id, const std::string& text) {
    const Control& c = Ctl(id);
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        if (c.entries[i] == text) {
            SetSelection(id, static_cast<int>(i));
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Opening.

void CType::Open() {
    // Writer model 1 hides the VT radio and shows the note in its place.
    if (s_.WriterModel == 1) {
        Show(kVt, false);
        Show(kNoVtNote, true);
    }
    // Passes the stored family, so with KR stored nothing is cleared, and with VT stored only a
    // name starting with "KR" is.
    OnSerial(s_.IsVtFamily());
}

void CType::OnSerial(bool vt) {
    // A model of the other serial no longer applies.
    const bool other = vt ? s_.ProductName.rfind("KR", 0) == 0 : s_.IsVtFamily();
    if (other) {
        s_.ProductName.clear();
        s_.PackageName.clear();
        // kNoType sends SerialFill down its no-type branch.
        s_.gDeviceType = kNoType;
    }
    SerialFill(vt);
}

void CType::SerialFill(bool vt) {
    // Both lists are emptied and deselected first, so no stale type or package survives a family
    // change.
    SetEntries(kIcType, {});
    SetSelection(kIcType, -1);
    SetEntries(kPackage, {});
    SetSelection(kPackage, -1);
    s_.ShowTypeName = 0;
    const bool useVt = s_.IsVtFamily() || vt;
    SetChecked(kVt, useVt);
    SetChecked(kKr, !useVt);

    if (useVt) {
        SetEntries(kIcType, product::VtTypeList());
    } else {
        SetEntries(kIcType, product::KrTypeList(product::ReadProductListFile(main_.BasePath())));
        // A step of 0 is taken as unset, and the range defaults to 1 to 10000 in steps of 1.
        if (s_.gRollingStep == 0) {
            s_.gRollingStart = 1;
            s_.gRollingStep = 1;
            s_.gRollingEnd = 10000;
        }
    }

    if (s_.gDeviceType == kNoType) {
        // Selects the last entry of the type list (index -1 when the list is empty) and hides
        // every type-specific control.
        SetSelection(kIcType, static_cast<int>(Ctl(kIcType).entries.size()) - 1);
        HideTypeControls();
        Show(kAddressNote, false);
        SetRollingControlsEnabled(false);
    } else {
        // A known type is selected by name, then OnTypeChosen rebuilds packages and pins.
        // SetBoxesFromTypeCfg runs after it so the stored option bits override defaults that
        // ChoosePackage set, such as checked high driving or DBG Prog.
        const ProductRow* row = product::Row(s_.gDeviceType);
        if (row) SelectText(kIcType, row->name);
        OnTypeChosen();
        SetBoxesFromTypeCfg();
    }

    // Values are shown in decimal, matching the Dec radio checked below.
    ShowRollingValues(false);
    SetChecked(kDec, true);
    SetChecked(kHex, false);

    SetChecked(kProtect, s_.ProtectEnable != 0);
    const bool rolling = s_.gRollingEnable != 0;
    SetChecked(kRollingCode, rolling);
    // The main window's rolling box mirrors the stored enable.
    main_.SetChecked(main_ids::kChkRolling, rolling);
    SetRollingControlsEnabled(rolling);
    // ShowTypeName was set by ChoosePackage when the type has no pin map.
    Show(kTypeName, s_.ShowTypeName != 0);
    SetText(kTypeName, s_.ProductName);
    // Marks the dialog as filled; from here on, OnTypeChosen and ChoosePackage start from defaults
    // instead of stored indexes.
    s_.TypeDialogMark = 0xFF;
}

void ForEachBoxFromTypeCfg(std::uint8_t code, bool vt, std::uint8_t typeCfg,
                           const std::function<void(int box, bool checked)>& set) {
    // Option bits are active low: a clear bit means checked, so a typeCfg of 0xF7 (bit 3 clear)
    // checks Protect.
    const auto on = [typeCfg](int bit) { return (typeCfg & (1u << bit)) == 0; };
    set(kProtect, on(3));
    switch (code) {
        case 0x02:
        case 0x0C:
            set(kExtLowOsc, on(5));
            set(k16MHz, on(6));
            break;
        case 0x07:
        case 0x14:
            set(kP80HighDriving, on(6));
            set(kP81HighDriving, on(7));
            // After setting high driving, codes 0x07 and 0x14 also take the ext-low-OSC bit like
            // 0x0D, 0x0E and 0x18.
            [[fallthrough]];
        case 0x0D:
        case 0x0E:
        case 0x18:
            set(kExtLowOsc, on(5));
            break;
        case 0x08:
        case 0x10:
        case 0x15:
        case 0x1A:
        case 0x21:
            set(kExtLowOsc, on(5));
            set(kP80HighDriving, on(6));
            set(kP81HighDriving, on(7));
            break;
        default:
            break;
    }
    // For VT types bit 7 picks between the pair: clear checks DBG Prog and unchecks ISP_SIO Prog,
    // set does the reverse.
    if (vt) {
        set(kE16Key, on(0));
        set(kE16Prog, on(1));
        set(kAppKey, on(2));
        set(kBlPassword, on(3));
        set(kDisableBl, on(4));
        set(kOcdPassword, on(5));
        set(kDisableOcd, on(6));
        set(kIspSioProg, !on(7));
        set(kDbgProg, on(7));
    }
}

std::uint8_t OpeningTypeCfg(std::uint8_t code, std::uint8_t configType, std::uint8_t typeCfg) {
    // Files of the older layouts had both high-driving options on.
    if ((code == 0x07 || code == 0x14) && configType < 3) return typeCfg & 0x3F;
    return typeCfg;
}

std::uint8_t OlderPackageIndex(std::uint8_t code, std::uint8_t stored) {
    static constexpr std::uint8_t k02[] = {4, 5, 2, 6};
    static constexpr std::uint8_t k07[] = {2, 0, 4, 4};
    static constexpr std::uint8_t k0A[] = {0, 2, 3, 3};
    // Any code other than 0x02 or 0x07 uses the third table; stored indexes of 3 or more map
    // through the last entry, and code 0x07 with stored 1 gives 0.
    const std::uint8_t* table = code == 0x02 ? k02 : code == 0x07 ? k07 : k0A;
    return table[stored < 3 ? stored : 3];
}

void CType::SetBoxesFromTypeCfg() {
    // The adjusted value is written back to the settings, so it is kept past this dialog.
    s_.gTypeCfg = OpeningTypeCfg(s_.gDeviceType, s_.gConfigType, s_.gTypeCfg);
    ForEachBoxFromTypeCfg(s_.gDeviceType, s_.IsVtFamily(), s_.gTypeCfg, [this](int box, bool on) {
        // The Protect box follows ProtectEnable, which the main window shares.
        if (box == kProtect)
            s_.ProtectEnable = on ? 1 : 0;
        else
            SetChecked(box, on);
    });
}

void CType::ShowRollingValues(bool hex) {
    const auto show = [&](int id, std::uint32_t value) {
        // Only decimal output is clamped: 0xFFFFFFFF shows as 4294967280 in decimal but in full in
        // hex.
        if (!hex && value > kRollingLimit) value = kRollingLimit;
        SetText(id, hex ? Format("0x%X", value) : Format("%u", value));
    };
    show(kRollingStart, s_.gRollingStart);
    show(kRollingEnd, s_.gRollingEnd);
    show(kRollingStep, s_.gRollingStep);
}

void CType::SetRollingControlsEnabled(bool enabled) {
    // The Rolling Code checkbox itself is left as it is; only the base radios and the three edits
    // follow.
    for (int id : {kDec, kHex, kRollingStart, kRollingStep, kRollingEnd}) Enable(id, enabled);
}

void CType::HideTypeControls() {
    // Hides all 20 pin rows, every option box and the whole drawing; callers hide the address note
    // separately.
    for (int i = 0; i < 20; ++i) Show(PinRowId(i), false);
    for (int id : kOptionBoxes) Show(id, false);
    for (int id : kDrawing) Show(id, false);
}

// ---------------------------------------------------------------------------------------
// IC type and package.

void CType::OnTypeChosen() {
    // Reset before the lookup, so a name with no code, including an empty one, leaves kNoType.
    s_.gDeviceType = kNoType;
    s_.ShowTypeName = 0;
    s_.ProductName = ListText(kIcType);
    if (auto code = product::CodeOf(s_.ProductName)) s_.gDeviceType = *code;

    // Clears every type-specific control; ChoosePackage shows again what the new type needs.
    HideTypeControls();
    Show(kAddressNote, false);
    SetChecked(kProtect, false);
    Enable(kRollingCode, true);
    SetChecked(kRollingCode, false);
    main_.SetChecked(main_ids::kChkRolling, false);
    SetRollingControlsEnabled(false);

    // After the first fill, a new type forgets the stored package index.
    if (s_.TypeDialogMark == 0xFF) s_.gPinIndex = kNoPackage;

    const std::uint8_t code = s_.gDeviceType;
    const TypeDialogData* data = product::DialogData(code);
    SetEntries(kPackage, product::PackageList(code));
    SetSelection(kPackage, -1);
    // When the data asks for a select entry: after the first fill the preselect or the
    // kSelectEntry placeholder is chosen; otherwise the stored package index is restored.
    if (data && data->selectEntry) {
        if (s_.TypeDialogMark == 0xFF) {
            SelectText(kPackage, data->preselect ? data->preselect : kSelectEntry);
        } else {
            const bool older =
                s_.gConfigType == 0 && (code == 0x02 || code == 0x07 || code == 0x0A);
            if (older) {
                // The first layout numbered these packages differently.
                s_.gPinIndex = OlderPackageIndex(code, s_.gPinIndex);
            }
            const ProductRow* row = product::Row(code);
            // Bounds-checks the stored index and skips empty package names, leaving the list
            // unselected in either case.
            if (row && s_.gPinIndex < row->packages.size() && *row->packages[s_.gPinIndex])
                SelectText(kPackage, row->packages[s_.gPinIndex]);
            // The warning follows any remapping, whether or not a package was found.
            if (older) main_.Op().ShowMessage(type_texts::kCheckPackage, {}, MessageKind::Warning);
        }
    } else if (data) {
        // Without a select entry the preselect or the first listed package is chosen, so the data
        // must list at least one package.
        SelectText(kPackage, data->preselect ? data->preselect : data->packages.front().name);
    }
    // Runs even when no package is selected, so the controls always match the current type.
    OnPackageChosen();
}

void CType::OnPackageChosen() {
    ChoosePackage();
    // The painted parts follow what the handlers decided.
    Show(kTypeName, s_.ShowTypeName != 0);
    SetText(kTypeName, s_.ProductName);
}

void CType::ChoosePackage() {
    const std::uint8_t code = s_.gDeviceType;
    // An unselected list gives an empty name; gPinIndex changes only when PackageSlot finds a
    // slot.
    s_.PackageName = ListText(kPackage);
    const std::size_t listSize = Ctl(kPackage).entries.size();
    if (auto slot = product::PackageSlot(code, s_.PackageName, listSize)) s_.gPinIndex = *slot;

    s_.ShowTypeName = 0;
    const TypeDialogData* data = product::DialogData(code);
    if (!data) {
        // No type chosen has nothing to match; a type without dialog data is reported.
        if (code != kNoType) {
            main_.Op().ShowMessage(type_texts::kNotMatch, {}, MessageKind::Warning);
            Show(kProtect, true);
        }
        return;
    }

    // An empty address text leaves the note hidden.
    if (*data->addressText) {
        SetText(kAddressNote, data->addressText);
        Show(kAddressNote, true);
    }
    const bool vt = product::IsVtName(s_.ProductName);
    // Protect is offered for non-VT types only; VT types use the password and key boxes.
    if (!vt) Show(kProtect, true);
    if (data->boxes & kBoxExtLowOsc) Show(kExtLowOsc, true);
    if (data->boxes & kBoxHighDriving) {
        Show(kP80HighDriving, true);
        Show(kP81HighDriving, true);
        SetChecked(kP80HighDriving, data->highDrivingChecked);
        SetChecked(kP81HighDriving, data->highDrivingChecked);
    }
    // DBG Prog starts checked and ISP_SIO unchecked; OnCommand keeps the two opposite afterwards.
    if (data->boxes & kBoxDbgProg) {
        Show(kDbgProg, true);
        SetChecked(kDbgProg, true);
        SetChecked(kIspSioProg, false);
    }
    if (data->boxes & kBoxIspSio) Show(kIspSioProg, true);
    if (data->boxes & kBoxOcdPassword) {
        Show(kOcdPassword, true);
        Show(kDisableOcd, true);
    }
    if (data->boxes & kBoxBlPassword) {
        Show(kBlPassword, true);
        Show(kDisableBl, true);
    }

    // With a pin map, each row gets its functions and rows with none stay hidden; without one, the
    // type name is painted instead of the drawing.
    const bool pinMap = (data->boxes & kBoxPinMap) != 0;
    if (pinMap) {
        for (int id : kDrawing)
            if (id != kTypeName) Show(id, true);
        const PinMap map = product::PinMapFor(code, s_.PackageName);
        for (int i = 0; i < 20; ++i) {
            const int id = PinRowId(i);
            SetEntries(id, {});
            SetEntries(id, map[i]);
            SetSelection(id, -1);
            Show(id, !map[i].empty());
        }
    } else {
        s_.ShowTypeName = 1;
    }

    // Rolling is unavailable for code 0x11, VT names or data that disables it, and a VT type also
    // clears the stored enable.
    const bool rollingOff = code == 0x11 || vt || data->rollingDisabled;
    Enable(kRollingCode, !rollingOff);
    if (vt) s_.gRollingEnable = 0;

    const std::string& package = s_.PackageName;
    // Only code 0x02 has a shared pin: right row 8 for SP16N, right row 10 for SP020 and DP020.
    const bool sp16n = code == 0x02 && package == "SP16N";
    const bool sp020 = code == 0x02 && IsSp020Group(package);
    if (sp16n || sp020) FillSharedPin(sp16n);

    // Restore the pin rows.
    const auto rowSize = [this](int id) { return static_cast<int>(Ctl(id).entries.size()); };
    // A stored index beyond the row's entries shows as no selection.
    const auto selectStored = [&](int i) {
        const int id = PinRowId(i);
        const int stored = PinField(s_, i);
        SetSelection(id, stored < rowSize(id) ? stored : -1);
    };
    const int r8 = kPinRight[7];
    const int r10 = kPinRight[9];
    // Three cases: after the first fill, every row goes to its first entry and its stored value
    // becomes 0; when restoring a nonzero config type, stored values come back with shared-pin
    // handling; for config type 0 they come back as stored.
    if (s_.gConfigType != 0 && s_.TypeDialogMark == 0xFF) {
        for (int i = 0; i < 20; ++i) {
            SetSelection(PinRowId(i), Ctl(PinRowId(i)).entries.empty() ? -1 : 0);
            PinField(s_, i) = 0;
        }
        if (sp16n) {
            if (s_.P77Chosen)
                main_.Op().ShowMessage(type_texts::kPin9P77, {}, MessageKind::Warning);
            SetSelection(r8, rowSize(r8) - 1);
            // Two entries mean P47 and P77 are both offered, and the last one, P77, is stored as
            // 1.
            if (rowSize(r8) == 2) StoreSharedPin(1);
        } else if (sp020 && rowSize(r10) == 2) {
            if (s_.P77Chosen)
                main_.Op().ShowMessage(type_texts::kPin11P77, {}, MessageKind::Warning);
            SetSelection(r10, 1);
            StoreSharedPin(1);
        }
    } else if (s_.gConfigType != 0) {
        for (int i = 0; i < 20; ++i) selectStored(i);
        if (sp16n) {
            // The SP16N row shows the shared value kept in gPinR[9]; a single-entry row shows
            // entry 0.
            SetSelection(r8, rowSize(r8) == 1 ? 0 : s_.gPinR[9] < rowSize(r8) ? s_.gPinR[9] : -1);
        } else if (sp020) {
            // SP020 shows the first entry when no P47 load is recorded, and the last (P77) once
            // P77 has been chosen.
            if (!s_.P47Loaded && !s_.P47FreshLoad) {
                SetSelection(r10, 0);
            } else if (s_.P77Chosen) {
                SetSelection(r10, rowSize(r10) - 1);
            }
        }
    } else {
        for (int i = 0; i < 20; ++i) selectStored(i);
    }
}

void CType::FillSharedPin(bool sp16n) {
    // Entries are listed P47 then P77, so index 0 means P47 and index 1 means P77, the values
    // OnPinRow and StoreSharedPin store.
    const int id = sp16n ? kPinRight[7] : kPinRight[9];
    const std::vector<std::string> p77Only{product::kP77Function};
    const std::vector<std::string> both{product::kP47Function, product::kP77Function};
    // Without a P47 load only P77 is offered.
    if (!s_.P47Loaded) {
        SetEntries(id, p77Only);
    } else {
        // P47 stays available only in the package it was loaded for; in another package P77 is
        // forced, with a warning for a fresh SP020 load.
        const bool samePackage = s_.gPinIndex == s_.P47LoadedPackage;
        if (!sp16n && !samePackage && s_.P47FreshLoad) {
            main_.Op().ShowMessage(type_texts::kPin11P77, {}, MessageKind::Warning);
            s_.P77Chosen = 1;
            SetEntries(id, p77Only);
        } else if (sp16n && !samePackage) {
            s_.P77Chosen = 1;
            SetEntries(id, p77Only);
        } else {
            const bool offerP47 = (s_.P47FreshLoad && samePackage) || !s_.P77Chosen;
            SetEntries(id, offerP47 ? both : p77Only);
        }
        // For SP020 a single offered entry is P77, so it counts as chosen.
        if (!sp16n && Ctl(id).entries.size() == 1) s_.P77Chosen = 1;
        // SP16N keeps its shared value in gPinR[9]; it starts at 0 here.
        if (sp16n) s_.gPinR[9] = 0;
    }
    Show(id, true);
    // SP16N is shorter, so its last two right rows are hidden.
    if (sp16n) {
        Show(kPinRight[8], false);
        Show(kPinRight[9], false);
    }
}

// ---------------------------------------------------------------------------------------
// Pin rows.

void CType::WithdrawP47() {
    // Acts only for code 0x02 when P47 was loaded for the current package and P77 is not yet
    // chosen.
    if (s_.gDeviceType != 0x02 || !s_.P47Loaded || s_.gPinIndex != s_.P47LoadedPackage ||
        s_.P77Chosen)
        return;
    if (IsSp020Group(s_.PackageName)) {
        main_.Op().ShowMessage(type_texts::kPin11P77, {}, MessageKind::Warning);
        const int r10 = kPinRight[9];
        // SP020 is switched to its last entry, P77, and stores 1 to match.
        SetSelection(r10, static_cast<int>(Ctl(r10).entries.size()) - 1);
        s_.gPinR[9] = 1;
    }
    // Every package passing the guard ends with P77 marked as chosen, so this runs once until
    // P77Chosen is cleared.
    s_.P77Chosen = 1;
}

void CType::StoreSharedPin(std::uint8_t value) {
    // What the shared row shows is what is stored, as when the operator picks it.
    s_.gPinR[9] = value;
    // Storing 1 also marks P77 as chosen, and storing 0 leaves the mark as it was.
    if (value == 1) s_.P77Chosen = 1;
}

void CType::OnPinRow(int id) {
    int index = -1;
    for (int i = 0; i < 20; ++i)
        if (PinRowId(i) == id) index = i;
    // Ids that are not pin rows are ignored.
    if (index < 0) return;
    // No selection (-1) becomes 255 on the cast.
    std::uint8_t value = static_cast<std::uint8_t>(Ctl(id).selection);
    const bool kr3547 = s_.gDeviceType == 0x02;
    const bool sp16nPin = id == kPinRight[7] && kr3547 && s_.PackageName == "SP16N";
    const bool sp020Pin = id == kPinRight[9] && kr3547 && IsSp020Group(s_.PackageName);
    // The shared pin stores 0 for P47 and 1 for P77; a row offering P77 alone means P77.
    if ((sp16nPin || sp020Pin) && Ctl(id).entries.size() == 1) value = 1;
    // A change on right rows 2, 3 or 9 withdraws P47 before the new value is stored.
    if (id == kPinRight[1] || id == kPinRight[2] || id == kPinRight[8]) WithdrawP47();
    if (sp16nPin) {
        // The SP16N value goes to the shared slot, gPinR[9], and row 8's own slot stays 0.
        s_.gPinR[9] = value;
        s_.gPinR[7] = 0;
        if (value == 1) s_.P77Chosen = 1;
        return;
    }
    PinField(s_, index) = value;
    // For SP020 the chosen mark follows the row both ways: 1 sets it and 0 clears it.
    if (sp020Pin) s_.P77Chosen = value == 1 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Rolling code.

bool CType::ParseRollingEdits() {
    const RollingValue start = ParseRollingText(Text(kRollingStart));
    const RollingValue end = ParseRollingText(Text(kRollingEnd));
    const RollingValue step = ParseRollingText(Text(kRollingStep));
    // Parsed values are stored even when a '-' was found; the caller decides whether to refuse
    // them.
    s_.gRollingStart = start.value;
    s_.gRollingEnd = end.value;
    s_.gRollingStep = step.value;
    return start.negative || end.negative || step.negative;
}

void CType::OnRollingBox() {
    // Checking enables editing at once; checks run only when the box is unchecked.
    if (Checked(kRollingCode)) {
        s_.gRollingEnable = 1;
        SetRollingControlsEnabled(true);
        main_.SetChecked(main_ids::kChkRolling, true);
        return;
    }
    s_.gRollingEnable = 0;
    const bool negative = ParseRollingEdits();
    const char* refusal = nullptr;
    // Checked in order: any '-', then start or step above end (start 5 with end 3 is refused),
    // then end above kRollingLimit.
    if (negative) {
        refusal = type_texts::kNegative;
    } else if (s_.gRollingStart > s_.gRollingEnd || s_.gRollingStep > s_.gRollingEnd) {
        refusal = type_texts::kStartStepEnd;
    } else if (s_.gRollingEnd > kRollingLimit) {
        refusal = type_texts::kEndTooBig;
    }
    if (refusal) {
        main_.Op().ShowMessage(refusal, {}, MessageKind::Warning);
        // A refusal re-checks the box, leaving the edits enabled for correction.
        SetChecked(kRollingCode, true);
        return;
    }
    SetRollingControlsEnabled(false);
    main_.SetChecked(main_ids::kChkRolling, false);
}

void CType::OnBase(bool hex) {
    // A '-' restores the previous radios: a request for hex re-checks Dec.
    if (ParseRollingEdits()) {
        main_.Op().ShowMessage(type_texts::kNegative, {}, MessageKind::Warning);
        SetChecked(kDec, hex);
        SetChecked(kHex, !hex);
        return;
    }
    // The edits are blanked first, then refilled in the new base without clamping, so values above
    // kRollingLimit show in full in decimal too.
    for (int id : {kRollingStart, kRollingStep, kRollingEnd}) SetText(id, std::string(21, ' '));
    const auto show = [&](int id, std::uint32_t value) {
        SetText(id, hex ? Format("0x%X", value) : Format("%u", value));
    };
    show(kRollingStart, s_.gRollingStart);
    show(kRollingEnd, s_.gRollingEnd);
    show(kRollingStep, s_.gRollingStep);
}

// ---------------------------------------------------------------------------------------
// Handlers.

bool* OptionBoxStates::Box(int id) {
    // Returns the state field for a box id, or null for ids with no field, such as kIspSioProg.
    switch (id) {
        case kProtect:
            return &protect;
        case kExtLowOsc:
            return &extLowOsc;
        case k16MHz:
            return &mhz16;
        case kP80HighDriving:
            return &p80;
        case kP81HighDriving:
            return &p81;
        case kE16Key:
            return &e16Key;
        case kE16Prog:
            return &e16Prog;
        case kAppKey:
            return &appKey;
        case kBlPassword:
            return &blPassword;
        case kDisableBl:
            return &disableBl;
        case kOcdPassword:
            return &ocdPassword;
        case kDisableOcd:
            return &disableOcd;
        case kDbgProg:
            return &dbgProg;
        default:
            return nullptr;
    }
}

OptionBoxStates CType::BoxStates() const {
    OptionBoxStates b;
    // Takes a snapshot of the checked states; ISP_SIO is left out because OnCommand keeps it the
    // opposite of DBG Prog.
    for (int id : {kProtect, kExtLowOsc, k16MHz, kP80HighDriving, kP81HighDriving, kE16Key,
                   kE16Prog, kAppKey, kBlPassword, kDisableBl, kOcdPassword, kDisableOcd, kDbgProg})
        *b.Box(id) = Checked(id);
    return b;
}

void CType::OnCommand(int id) {
    switch (id) {
        case kKr:
            OnSerial(false);
            break;
        case kVt:
            OnSerial(true);
            break;
        case kRollingCode:
            OnRollingBox();
            break;
        case kDec:
            OnBase(false);
            break;
        case kHex:
            OnBase(true);
            break;
        case kOcdPassword:
            // Checking OCD Password clears Disable OCD; unchecking changes nothing.
            if (Checked(kOcdPassword)) SetChecked(kDisableOcd, false);
            break;
        case kIspSioProg:
            SetChecked(kDbgProg, !Checked(kIspSioProg));
            break;
        case kDbgProg:
            SetChecked(kIspSioProg, !Checked(kDbgProg));
            break;
        case kIdOk:
            RunCheck();
            break;
        case kIdCancel:
            OnCancel();
            break;
        case kLoadCfg:
            OnLoadCfg();
            break;
        case kSaveCfg:
            OnSaveCfg();
            break;
        default:
            break;
    }
}

void CType::OnSelectionChange(int id) {
    if (id == kIcType) {
        OnTypeChosen();
    } else if (id == kPackage) {
        OnPackageChosen();
    } else {
        // Any other id is passed to OnPinRow, which ignores ids that are not pin rows.
        OnPinRow(id);
    }
}

void CType::OnEditChange(int id) {
    // The edits hold at most 12, 10 and 10 characters.
    const std::size_t limit = id == kRollingStart ? 12 : 10;
    if (Text(id).size() > limit) SetText(id, Text(id).substr(0, limit));
}

void CType::OnCancel() {
    // Blanks the program file and checksum fields with spaces, resets StepState to 0 and posts the
    // step-1 line before closing with kIdCancel.
    main_.SetProgramFile(std::string(47, ' '));
    main_.SetText(main_ids::kChecksumDetail, std::string(15, ' '));
    main_.SetText(main_ids::kTavChecksum, std::string(14, ' '));
    s_.StepState = 0;
    main_.AddMessageLine(texts::kStep1);
    EndDialog(kIdCancel);
}

}  // namespace tav
