#pragma once
// The configuration dialog: product serial, IC type, package, pin functions, rolling-code
// range and option boxes.  Every handler writes its result into the settings record at once;
// OK runs the configuration check, which derives the values the Writer needs.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/window_model.h"

namespace tav {

class CMainDlg;
struct SessionSettings;

namespace type_ids {
constexpr int kTemplate = 138;
constexpr int kKr = 1133;
constexpr int kVt = 1134;
constexpr int kIcType = 1046;
constexpr int kPackage = 1047;
constexpr std::array<int, 10> kPinLeft{1068, 1069, 1059, 1062, 1077, 1073, 1075, 1060, 1079, 1084};
constexpr std::array<int, 10> kPinRight{1063, 1064, 1065, 1066, 1078, 1074, 1076, 1080, 1082, 1083};
constexpr int kChipFrame = 1112;
constexpr int kNotch = 1109;
constexpr int kPinOneMark = 1111;
constexpr int kDivider8 = 1113;
constexpr int kDivider14 = 1108;
constexpr int kDivider20 = 1110;
constexpr int kRollingCode = 1093;
constexpr int kDec = 1043;
constexpr int kHex = 1044;
constexpr int kRollingStart = 1005;
constexpr int kRollingStep = 1067;
constexpr int kRollingEnd = 1049;
constexpr int kAddressNote = 1103;
constexpr int kProtect = 1102;
constexpr int kExtLowOsc = 1094;
constexpr int k16MHz = 1095;
constexpr int kP80HighDriving = 1096;
constexpr int kP81HighDriving = 1097;
constexpr int kBlPassword = 1106;
constexpr int kOcdPassword = 1107;
constexpr int kDisableBl = 1114;
constexpr int kDisableOcd = 1115;
constexpr int kIspSioProg = 1105;
constexpr int kDbgProg = 1098;
constexpr int kE16Prog = 1104;
constexpr int kE16Key = 1116;
constexpr int kAppKey = 1117;
constexpr int kLoadCfg = 1092;
constexpr int kSaveCfg = 1081;
// Painted by the front end (not in the template): the model name in large letters.  The
// chip outline (kChipFrame) is painted as well; both cover the pin area.
constexpr int kTypeName = 2001;
constexpr DialogRect kPinArea{118, 4, 220, 194};
// Labels of the three rolling edits (not in the template either).
constexpr int kRollingStartLabel = 2002;
constexpr int kRollingStepLabel = 2003;
constexpr int kRollingEndLabel = 2004;
// In the VT radio's place when the Writer's model programs no VT chips.
constexpr int kNoVtNote = 2005;
}  // namespace type_ids

namespace type_texts {
inline constexpr char kNegative[] = "Rolling Code Value must be (+)positive  !!!";
inline constexpr char kStartStepEnd[] = "You need to set Rolling Start/Step < Rolling End  !!!";
inline constexpr char kEndTooBig[] = "Please set Rolling End < 4294967280 (0xFFFFFFF0)   !!!";
inline constexpr char kStepZero[] = "Please set Rolling Step > 0   !!!";
inline constexpr char kCheckPackage[] = "Please check the package type and pin count again!!";
inline constexpr char kPin11P77[] = "pin11 : P77 !!";
inline constexpr char kPin9P77[] = "pin9 : P77 !!";
inline constexpr char kNotMatch[] = "not  match";
inline constexpr char kP47NotSupported[] = "Not support P47 in this package type !!";
inline constexpr char kKeepOriginal[] =
    "Do you want to keep the original config setting like rolling code address (0xC000 ~ "
    "0xC003) ???";
inline constexpr char kSelectIcType[] = "Please select IC TYPE !";
inline constexpr char kSelectPinCount[] = "Please select Pin Count !";
inline constexpr char kEnableKr3142[] = "Enable KR3142 and KR3143 product selection option !";
inline constexpr char kEnable60Q[] = "Enable 60Q and 41Q product selection option !";
inline constexpr char kConfirm[] = "Please confirm the setting and Pin Define !\n";
inline constexpr char kConfirmCaption[] = "Type and Setting";
// The dialog's own step line; unlike the main window's, it has no trailing blank.
inline constexpr char kStep2[] = "Step 2 --- please press [Load]";
inline constexpr char kOtpRefused[] = "No more support OTP products!!";
inline constexpr char kCfgFilter[] = "cfg Files (*.cfg)|*.cfg|All Files (*.*)|*.*||";
}  // namespace type_texts

// A rolling-code edit read with C-style base detection ("0x" hexadecimal, leading "0" octal).
struct RollingValue {
    std::uint32_t value = 0;
    bool negative = false;  // the text holds a "-"
};
RollingValue ParseRollingText(const std::string& text);

// The option boxes as the check reads them.
struct OptionBoxStates {
    bool protect = false, extLowOsc = false, mhz16 = false, p80 = false, p81 = false;
    bool e16Key = false, e16Prog = false, appKey = false, blPassword = false, disableBl = false;
    bool ocdPassword = false, disableOcd = false, dbgProg = false;
    // The state of the box with this control id; nothing for any other control.
    bool* Box(int id);
};

// The option boxes the dialog sets from stored option bits when it opens, each with its
// control id (Protect among them) and whether it is checked.
void ForEachBoxFromTypeCfg(std::uint8_t code, bool vt, std::uint8_t typeCfg,
                           const std::function<void(int box, bool checked)>& set);
// The option bits as the opening takes them: files of the older layouts lose the two
// high-driving bits of types 0x07 and 0x14.
std::uint8_t OpeningTypeCfg(std::uint8_t code, std::uint8_t configType, std::uint8_t typeCfg);
// A package index of the first layout (types 0x02, 0x07, 0x0A) in today's numbering.
std::uint8_t OlderPackageIndex(std::uint8_t code, std::uint8_t stored);

// Pin count, option word and option bits of the chosen configuration; also normalises the
// shared P47/P77 pin.  A type without option rules leaves the three values as they are.
void DeriveOptionWord(SessionSettings& s, const std::string& package, const OptionBoxStates& boxes);

// A loaded P47 assignment whose pins were changed since (packages SP020, DP020, SP16N).
bool P47AssignmentChanged(const SessionSettings& s);

class CType : public WindowModel {
  public:
    explicit CType(CMainDlg& main);

    void Open() override;
    // Escape and the close box act as CANCEL.
    void CloseByFrame() override { OnCancel(); }

    // The path of the last CFG file chosen in this dialog.
    const std::string& CfgPath() const { return cfgPath_; }
    // Whether the last Save CFG wrote its file, and the last Load CFG took its file.
    bool CfgWritten() const { return cfgWritten_; }
    bool CfgLoaded() const { return cfgLoaded_; }
    // The text of the selected entry of a list, "" when none is selected.
    std::string ListText(int id) const;
    // Selects the entry with this text; false when the list has none.
    bool SelectText(int id, const std::string& text);

  protected:
    void OnCommand(int id) override;
    void OnSelectionChange(int id) override;
    void OnEditChange(int id) override;

  private:
    void AddControls();
    // Dialog opening and the serial radios.
    void SerialFill(bool vt);
    void OnSerial(bool vt);
    void OnTypeChosen();
    void OnPackageChosen();
    void ChoosePackage();
    void FillSharedPin(bool sp16n);
    void OnPinRow(int id);
    void StoreSharedPin(std::uint8_t value);
    void WithdrawP47();
    void OnRollingBox();
    void OnBase(bool hex);
    void ShowRollingValues(bool hex);
    void SetRollingControlsEnabled(bool enabled);
    void HideTypeControls();
    void SetBoxesFromTypeCfg();
    OptionBoxStates BoxStates() const;
    // Reads the three rolling edits into the settings; true when one holds a "-".
    bool ParseRollingEdits();
    void OnCancel();

    // The configuration check behind OK (also run silently by Save CFG); true when the
    // operator confirmed and the dialog closed.
    bool RunCheck();
    void LogPins();
    void HiddenWord();
    void OnSaveCfg();
    void OnLoadCfg();

    SessionSettings& s_;
    CMainDlg& main_;
    std::string cfgPath_;
    bool cfgWritten_ = false;
    bool cfgLoaded_ = false;
};

}  // namespace tav
