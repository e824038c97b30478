// The configuration check behind OK of the configuration dialog: validates the rolling code,
// settles the layout version, derives pin count, option word and option bits, logs the
// choice and asks for confirmation.  Save CFG runs it silently.
#include <filesystem>

#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "app/service_settings.h"
#include "app/session_settings.h"
#include "app/texts.h"
#include "common/cformat.h"
#include "common/file_io.h"
#include "config/product_table.h"
#include "config/security_dialog.h"
#include "config/type_dialog.h"

namespace tav {

using namespace type_ids;

namespace {

// The largest rolling-code end the check accepts, the same limit CheckStoredConfig applies to
// stored files.
constexpr std::uint32_t kRollingLimit = 0xFFFFFFF0u;

// Gives 1 when a pin row holds its first entry, so the option-word formulas below add each row's
// weight only for entry 0.
int Zero(std::uint8_t pin) {
    return pin == 0 ? 1 : 0;
}

// The package indexes that use the shared P47 pin, the same three CheckStoredConfig treats as a
// P47 load.
bool IsP47Package(std::uint8_t index) {
    return index == 3 || index == 5 || index == 6;
}

// Clears the silent flag however the check ends.
struct SilentReset {
    SessionSettings& s;
    // Runs on every return from RunCheck, so a check is silent only when the flag has been set
    // again before it.
    ~SilentReset() { s.SilentTypeCheck = 0; }
};

}  // namespace

// True only when a P47 load is recorded, the package is a P47 one and the 8-bit sum of gPinR[1],
// [2], [8] and [9] differs from the sum recorded at load; the sum wraps modulo 256.
bool P47AssignmentChanged(const SessionSettings& s) {
    const std::uint8_t sum =
        static_cast<std::uint8_t>(s.gPinR[1] + s.gPinR[2] + s.gPinR[8] + s.gPinR[9]);
    return s.P47Loaded && IsP47Package(s.gPinIndex) && s.P47LoadedSum != sum;
}

// The shared pin gPinR[9] and the p47 flag are settled first and stay written even when the type
// has no rule; then gPinNum comes from the package, and the rule yields the option word
// (gInfo_Checksum) and the option bits (gTypeCfg, a cleared bit meaning a ticked box).
void DeriveOptionWord(SessionSettings& s, const std::string& package, const OptionBoxStates& b) {
    // The shared P47/P77 pin: 0 = P47, 1 = P77 from here on.
    std::uint8_t& r10 = s.gPinR[9];
    int p47 = 0;
    // Without a P47 load the pin is forced to P77.  With one, a P77 value drops the load unless it
    // is fresh, a P47 value keeps P47 unless P77 was chosen, and any other value becomes P77.
    if (!s.P47Loaded) {
        r10 = 1;
    } else if (r10 == 1) {
        if (!s.P47FreshLoad) s.P47Loaded = 0;
    } else if (r10 == 0) {
        if (!s.P77Chosen) {
            p47 = 1;
        } else {
            r10 = 1;
        }
    } else {
        r10 = 1;
    }

    const std::uint8_t code = s.gDeviceType;
    const TypeDialogData* data = product::DialogData(code);
    if (!data || data->rule == OptionRule::None) return;
    // gPinNum changes only when the catalogue knows the package's pin count.
    if (auto pins = product::PinCount(code, package)) s.gPinNum = *pins;

    const auto& R = s.gPinR;
    std::uint32_t word = 0;
    // All eight bits start set (no option on); clear() lowers the bit of each ticked box.
    std::uint8_t cfg = 0xFF;
    const auto clear = [&cfg](int bit) { cfg &= static_cast<std::uint8_t>(~(1u << bit)); };

    switch (data->rule) {
        case OptionRule::A:
            if (code == 0x0C && package == "MS010") {
                word = 0x28 + 4 * Zero(s.gPinL[4]) + 2 * Zero(R[4]) + Zero(R[3]);
            } else if (package == "SP016" || package == "SS016" || package == "DP016") {
                word = 0x18 + 4 * Zero(R[7]) + 2 * Zero(R[2]) + Zero(R[1]);
            } else if (package == "SS020") {
                // Example: SS020 with R[8]=0, R[7]=3, R[2]=0, R[1]=1 gives 0x20+8+0+2+0 = 0x2A;
                // with no box ticked, 0x40 and 0x80 are added for 0xEA and cfg stays 0xFF.
                word = 0x20 + 8 * Zero(R[8]) + 4 * Zero(R[7]) + 2 * Zero(R[2]) + Zero(R[1]);
            } else if (package == "SP020" || package == "DP020") {
                word = 0x30 + 8 * p47 + 4 * Zero(R[8]) + 2 * Zero(R[2]) + Zero(R[1]);
            } else if (package == "SP16N") {
                word = 0x37 + 8 * p47;
            } else {
                word = s.gInfo_Checksum;  // no package: only the boxes adjust the last word
            }
            if (b.extLowOsc)
                clear(5);
            else
                word += 0x40;
            // 16 MHz adds 0x100 and clears bit 6.
            if (b.mhz16) {
                clear(6);
                word += 0x100;
            }
            if (b.protect)
                clear(3);
            else
                word += 0x80;
            break;
        case OptionRule::B:
            // Example: SP028 with no box ticked gives 0x81+0x40+0x10+0x20 = 0xF1.
            word = (package == "SP028" || package == "SS028") ? 0x81 : 0x89;
            if (b.extLowOsc)
                clear(5);
            else
                word += 0x40;
            if (b.protect) {
                clear(3);
                word -= 1;
            }
            if (b.p80)
                clear(6);
            else
                word += 0x10;
            if (b.p81)
                clear(7);
            else
                word += 0x20;
            break;
        case OptionRule::C:
            // Rule C starts from the all-off word and subtracts per ticked box, e.g. code 0x08
            // with protect and P80 gives 0xFE-2-0x10 = 0xEC, and bits 3 and 6 cleared give cfg
            // 0xB7.
            word = (code == 0x15 || code == 0x21) ? 0xF7 : code == 0x08 ? 0xFE : 0xFF;
            if (b.extLowOsc) {
                word -= 0x40;
                clear(5);
            }
            if (b.protect) {
                word -= 2;
                clear(3);
            }
            if (b.p80) {
                word -= 0x10;
                clear(6);
            }
            if (b.p81) {
                word -= 0x20;
                clear(7);
            }
            break;
        case OptionRule::D:
            // Example: a type other than 0x18 with no box ticked gives 0x3F+0x40 = 0x7F.
            word = code == 0x18 ? 0xBF : 0x3F;
            if (b.extLowOsc)
                clear(5);
            else
                word += 0x40;
            if (b.protect) {
                clear(3);
                word -= 1;
            }
            break;
        case OptionRule::E:
            word = (code == 0x06 || code == 0x0B || code == 0x16) ? 0x20 : 0;
            if (b.protect) {
                clear(3);
                word += 0x100;
            }
            break;
        case OptionRule::F:
            // Rule F keeps the word at 0 and only protect lowers bit 3.
            if (b.protect) clear(3);
            break;
        // The VT word stays 0 and each of the eight boxes owns one bit, e.g. E16 key plus BL
        // password give 0xFF & ~0x01 & ~0x08 = 0xF6.
        case OptionRule::Vt:
            if (b.e16Key) clear(0);
            if (b.e16Prog) clear(1);
            if (b.appKey) clear(2);
            if (b.blPassword) clear(3);
            if (b.disableBl) clear(4);
            if (b.ocdPassword) clear(5);
            if (b.disableOcd) clear(6);
            if (b.dbgProg) clear(7);
            break;
        case OptionRule::None:
            break;
    }
    // CheckStoredConfig reopens stored bits through this same function and refuses a file whose
    // bits come back different.
    s.gInfo_Checksum = word;
    s.gTypeCfg = cfg;
}

// Returns true only after the operator confirms and the dialog ends with OK; a silent run derives
// the values and returns false before any mark or confirmation.
bool CType::RunCheck() {
    SilentReset reset{s_};
    const bool silent = s_.SilentTypeCheck != 0;
    Operator& op = main_.Op();

    if (P47AssignmentChanged(s_) && !s_.P77Chosen) {
        op.ShowMessage(type_texts::kP47NotSupported, {}, MessageKind::Warning);
        return false;
    }

    const std::string typeText = ListText(kIcType);
    const std::string packageText = ListText(kPackage);
    // Fills the rolling values from the edits and reports whether any of them was negative.
    const bool negative = ParseRollingEdits();

    // Layout version: files of the first layouts may keep their old rolling-code address.
    if (s_.gConfigType < 3) {
        const std::uint8_t t = s_.gDeviceType;
        const bool oldAddress =
            t == 0x05 || t == 0x06 || t == 0x0A || t == 0x0B || t == 0x0F || t == 0x1D;
        // Older-address types on layout 0 or 1 may keep their layout if the operator answers yes;
        // every other layout below 3 becomes 3 without asking.
        if (oldAddress && s_.gConfigType < 2) {
            if (!op.AskYesNo(type_texts::kKeepOriginal)) s_.gConfigType = 3;
        } else {
            s_.gConfigType = 3;
        }
    }

    if (Checked(kRollingCode)) {
        s_.gRollingEnable = 1;
        const std::string& startText = Text(kRollingStart);
        // A start text equal to one of the configured service words exempts only the zero-step
        // refusal below.
        const bool hiddenWord =
            startText == ServiceSetting(main_.BasePath(), "TypeListWordKR3142", "greenharbour") ||
            startText == ServiceSetting(main_.BasePath(), "TypeListWord60Q", "lantern");
        if (negative) {
            op.ShowMessage(type_texts::kNegative, {}, MessageKind::Warning);
            return false;
        }
        // Start and step may not exceed the end, e.g. start 5 with end 3 is refused.
        if (s_.gRollingStart > s_.gRollingEnd || s_.gRollingStep > s_.gRollingEnd) {
            op.ShowMessage(type_texts::kStartStepEnd, {}, MessageKind::Warning);
            return false;
        }
        if (s_.gRollingEnd > kRollingLimit) {
            op.ShowMessage(type_texts::kEndTooBig, {}, MessageKind::Warning);
            SetChecked(kRollingCode, true);
            return false;
        }
        if (s_.gRollingStep == 0 && !hiddenWord) {
            op.ShowMessage(type_texts::kStepZero, {}, MessageKind::Warning);
            SetChecked(kRollingCode, true);
            return false;
        }
    } else {
        // With the rolling code off, the defaults 1 to 10000 are stored.
        s_.gRollingStart = 1;
        s_.gRollingEnd = 10000;
        s_.gRollingEnable = 0;
    }

    if (s_.gDeviceType != kNoType) {
        s_.ProductName = typeText;
        // The type follows the list, so a refused file load cannot leave a code that
        // differs from the model the operator confirms.
        if (auto code = product::CodeOf(typeText)) s_.gDeviceType = *code;
        // ROM and info sizes always follow the catalogue row of the listed type.
        if (const ProductRow* row = product::Row(s_.gDeviceType)) {
            s_.gRomSize = row->romSize;
            s_.gInfoSize = row->infoSize;
        }
    }

    const std::uint8_t code = s_.gDeviceType;
    const TypeDialogData* data = product::DialogData(code);
    const bool vt = product::IsVtName(s_.ProductName);
    if (data && data->rule != OptionRule::None) {
        main_.Enable(main_ids::kChkErase, true);
        main_.SetChecked(main_ids::kChkErase, true);
        main_.SetChecked(main_ids::kChkBlank, true);
        // The rolling box on the main window is disabled for types 0x11 to 0x13 and for VT types,
        // enabled for the others, and left as it is for type 0x0C.
        if (code == 0x11 || code == 0x12 || code == 0x13 || vt) {
            main_.Enable(main_ids::kChkRolling, false);
        } else if (code != 0x0C) {
            main_.Enable(main_ids::kChkRolling, true);
        }
    }

    // Derived before the selection checks below, so a silent run stores word and bits even when it
    // then returns false.
    DeriveOptionWord(s_, packageText, BoxStates());
    if ((code == 0x02 || code == 0x0C) && !silent) LogPins();

    if (!silent && code != kNoType && code != 0x01 && code != 0x03) {
        const bool comma = code == 0x05 || code == 0x06;
        main_.AddMessageLine(s_.ProductName + (comma ? " , " : "") + packageText);
    }

    // A loaded type that the list does not offer leaves nothing selected: no type either.
    if (typeText.empty() || typeText == kSelectEntry || typeText == "__") {
        HiddenWord();
        return false;
    }
    if (packageText == kSelectEntry) {
        op.ShowMessage(type_texts::kSelectPinCount, {}, MessageKind::Warning);
        return false;
    }
    if (silent) return false;

    // Set before the confirmation question; OnType acts on this mark once the dialog closes.
    s_.TypeDialogMark = 0xEE;

    // An option is on when its bit is cleared.
    const auto on = [this](int bit) { return (s_.gTypeCfg & (1u << bit)) == 0; };
    // A ticked E16 key, application key, BL password or OCD password (bits 0, 2, 3, 5) needs the
    // security dialog, opened over this one.
    if (vt && (on(0) || on(2) || on(3) || on(5))) {
        // The dialog refused what was typed and was closed without OK: the options stay on
        // without their keys, so the type is not confirmed and this dialog stays open.
        CSecurity security(main_, CSecurity::Placement::OverTypeDialog);
        if (op.RunModal(security) != DialogResult::Ok) return false;
        SetChecked(kBlPassword, on(3));
        SetChecked(kOcdPassword, on(5));
        // Read after the security dialog, which can untick BL or OCD; protect shows ticked unless
        // the bits are 0xFF or only bit 7 is cleared (0x7F).
        SetChecked(kProtect, s_.gTypeCfg != 0xFF && s_.gTypeCfg != 0x7F);
    }

    // Declining resets the step to 0 and keeps this dialog open.
    if (!op.AskYesNo(type_texts::kConfirm, type_texts::kConfirmCaption)) {
        s_.StepState = 0;
        return false;
    }
    main_.SetChecked(main_ids::kChkProtect, Checked(kProtect));
    // With the fresh-load flag cleared, a later derivation drops the P47 load once the shared pin
    // reads P77.
    s_.P47FreshLoad = 0;
    s_.StepState = 1;
    main_.AddMessageLine(type_texts::kStep2);
    EndDialog(kIdOk);
    return true;
}

// Logs pins as opposite pairs: row k shows pin k and pin n+1-k, e.g. 20 pins give Pin1/Pin20
// through Pin10/Pin11, at most ten rows.
void CType::LogPins() {
    static const char* const kFormats[10] = {
        "%-20s %-45s  %-20s", "%-20s %-42s  %-20s", "%-20s %-40s  %-20s", "%-20s %-40s  %-20s",
        "%-20s %-32s %-20s",  "%-20s %-32s %-20s",  "%-20s %-40s %-20s",  "%-20s %-40s %-20s",
        "%-20s %-40s %-20s",  "%-20s %-40s %-20s"};
    const int n = s_.gPinNum;
    for (int k = 1; k <= n / 2 && k <= 10; ++k) {
        const std::string left = "Pin" + std::to_string(k) + ": " + ListText(kPinLeft[k - 1]);
        const std::string right =
            "Pin" + std::to_string(n + 1 - k) + ": " + ListText(kPinRight[k - 1]);
        main_.AddMessageLine(Format(kFormats[k - 1], "   ", left.c_str(), right.c_str()));
    }
}

void CType::HiddenWord() {
    const std::filesystem::path base = main_.BasePath();
    const std::string startText = Text(kRollingStart);
    const bool krPair = startText == ServiceSetting(base, "TypeListWordKR3142", "greenharbour");
    // The KR word is tested first, so the 60Q pair is taken only when the KR word does not match.
    const bool qPair = !krPair && startText == ServiceSetting(base, "TypeListWord60Q", "lantern");
    Operator& op = main_.Op();
    if (!krPair && !qPair) {
        op.ShowMessage(type_texts::kSelectIcType, {}, MessageKind::Warning);
        return;
    }
    const char* message = krPair ? type_texts::kEnableKr3142 : type_texts::kEnable60Q;
    const std::filesystem::path file = base / kProductListFile;
    const std::vector<std::string> pair = krPair ? std::vector<std::string>{"KR3142", "KR3143"}
                                                 : std::vector<std::string>{"60Q", "41Q"};

    // The file is read and written whole; a failure is told with the file's name instead of
    // the message that the models are enabled.
    std::string current, error;
    bool present = false;
    if (!ReadRegularFileIfPresent(file, current, present, &error)) {
        op.ShowMessage(ShortText(error), {}, MessageKind::Warning);
        return;
    }
    // A missing file is created holding just the typed pair.
    if (!present) {
        std::string text;
        for (const std::string& line : pair) text += line + "\r\n";
        op.ShowMessage(WriteFileAtomically(file, text, &error) ? message : ShortText(error), {},
                       MessageKind::Warning);
        return;
    }

    // The file also holds the lines of the options dialog; they are kept, in their order,
    // after the model lines.
    bool hadKr = false, hadQ = false;
    std::vector<std::string> kept;
    for (const std::string& line : product::ProductListLines(current)) {
        // Every existing model line, KR3140 included, is dropped and written back as whole pairs
        // ahead of the kept lines.
        if (line == "KR3142" || line == "KR3140" || line == "KR3143") {
            hadKr = true;
        } else if (line == "60Q" || line == "41Q") {
            hadQ = true;
        } else {
            kept.push_back(line);
        }
    }
    std::string text;
    // A pair already in the file stays even when the other word was typed.
    if (krPair || hadKr) text += "KR3142\r\nKR3143\r\n";
    if (qPair || hadQ) text += "60Q\r\n41Q\r\n";
    for (const std::string& line : kept) text += line + "\r\n";
    // Written beside the file and moved over it, so a failed write loses nothing.  The list
    // and the rolling edits below are updated all the same.
    const bool written = WriteFileAtomically(file, text, &error);

    const bool hadPair = krPair ? hadKr : hadQ;
    // Only a newly added pair extends the list: the last entry is removed, the two models
    // appended, the select entry re-added and selected, e.g. [A, B, select] becomes [A, B, KR3142,
    // KR3143, select] with index 4 selected.
    if (!hadPair) {
        std::vector<std::string> entries = Ctl(kIcType).entries;
        if (!entries.empty()) entries.pop_back();
        for (const std::string& model : pair) entries.push_back(model);
        entries.emplace_back(kSelectEntry);
        SetEntries(kIcType, entries);
        SetSelection(kIcType, static_cast<int>(entries.size()) - 1);
    }
    // The rolling edits reset to 0 and the box is unticked, then OnRollingBox runs on the new box
    // state.
    for (int id : {kRollingStart, kRollingStep, kRollingEnd}) SetText(id, "0");
    SetChecked(kRollingCode, false);
    OnRollingBox();
    // A failed write shows the error text instead of the enable message.
    op.ShowMessage(written ? message : ShortText(error), {}, MessageKind::Warning);
}

}  // namespace tav
