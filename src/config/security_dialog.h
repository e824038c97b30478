#pragma once
// The security dialog: PNSA, PCSA and password of the KR types with a password block, and the
// four 128-bit keys of the VT family.  OK turns the typed hexadecimal texts into the byte
// blocks the configuration block sends.
#include <cstdint>
#include <string>

#include "app/window_model.h"

namespace tav {

class CMainDlg;
struct SessionSettings;

namespace security_ids {
constexpr int kTemplate = 141;
constexpr int kPnsaLabel = 1115;
constexpr int kPcsaLabel = 1116;
constexpr int kPasswordLabel = 1117;
constexpr int kPnsa = 1049;
constexpr int kPcsa = 1050;
constexpr int kPassword = 1051;
constexpr int kBlLabel = 1119;
constexpr int kOcdLabel = 1118;
constexpr int kE16Label = 1121;
constexpr int kAppKeyLabel = 1120;
constexpr int kBlPassword = 1052;
constexpr int kOcdPassword = 1053;
constexpr int kE16Key = 1055;
constexpr int kAppKey = 1054;
constexpr int kHexMark1 = 1135;
constexpr int kHexMark2 = 1136;
constexpr int kHexMark3 = 1137;
constexpr int kHexMark4 = 1138;
constexpr int kCustomerId = 1056;
constexpr int kWriterId = 1057;
constexpr int kIcQuantity = 1059;
// Shown instead of the rows when the chip has no security settings.
constexpr int kNothingToSet = 1139;
// Under an empty BL or OCD password: OK unticks that option.
constexpr int kBlOffNote = 1140;
constexpr int kOcdOffNote = 1141;
}  // namespace security_ids

namespace security_texts {
inline constexpr char kPnsaRange[] = "PNSA value should be between 0x1000 and 0xFEFF !! ";
inline constexpr char kPcsaRange[] = "PCSA value should be between 0x1000 and 0xFEFF - n !! ";
inline constexpr char kPasswordShort[] = "Password should be more than 8 Bytes !! ";
inline constexpr char kPasswordLong[] = "Password should be less than 20 Bytes !! ";
inline constexpr char kPasswordNotHex[] = "Please Check the Password !!\r\n'";
inline constexpr char kE16Length[] = "E16 Key Length should be 128 bits!!";
inline constexpr char kAppKeyLength[] = "Application Key Length should be 128 bits!!";
inline constexpr char kBlLength[] = "BL Password Length should be 128 bits!!";
inline constexpr char kOcdLength[] = "OCD Password Length should be 128 bits!!";
inline constexpr char kE16NotHex[] = "Please Check the E16 Key !!\r\n'";
inline constexpr char kAppKeyNotHex[] = "Please Check the Application Key !!\r\n'";
inline constexpr char kBlNotHex[] = "Please Check the BL Password !!\r\n'";
inline constexpr char kOcdNotHex[] = "Please Check the OCD Password !!\r\n'";
inline constexpr char kNotHexTail[] = "' is not a hex number.";
inline constexpr char kConfirm[] = "Please confirm the security password setting.";
inline constexpr char kIdRange[] = "The id must between 1 and 65,534 !!";
inline constexpr char kWriterIdRange[] = "The writer id must between 1 and 65,534 !!";
inline constexpr char kNothingToSet[] =
    "This chip has no security settings: there is nothing to set here.";
inline constexpr char kBlOffNote[] = "Left empty, OK unticks the BL Password option.";
inline constexpr char kOcdOffNote[] = "Left empty, OK unticks the OCD Password option.";
inline constexpr char kQuantityRange[] = "The ic quantity must between 1 and 16,777,215 !!";
}  // namespace security_texts

// Default texts, read from the service settings (they are the values every Writer has used).
std::string DefaultKeyText(const std::string& baseFolder);
std::string DefaultPasswordText(const std::string& baseFolder);
inline constexpr char kDefaultPnsaText[] = "0xFEFF";
inline constexpr char kDefaultPcsaText[] = "0xFEF7";
inline constexpr std::uint16_t kPcsaLimit = 0xFEF7;

class CSecurity : public WindowModel {
  public:
    // Where the dialog places itself: beside the main window's top-left corner (122, 75
    // pixels in), or over the configuration dialog's top-left corner.
    enum class Placement { BesideMainWindow, OverTypeDialog };

    CSecurity(CMainDlg& main, Placement placement);

    void Open() override;
    Placement Where() const { return placement_; }
    static constexpr int kOffsetX = 122;
    static constexpr int kOffsetY = 75;
    // The main window's corner moved by the offsets, or the configuration dialog's corner:
    // the window that opens the dialog in each case.
    DialogPosition Position() const override {
        return placement_ == Placement::BesideMainWindow ? DialogPosition{true, kOffsetX, kOffsetY}
                                                         : DialogPosition{true, 0, 0};
    }

  protected:
    void OnCommand(int id) override;
    void OnEditChange(int id) override;

  private:
    // The notes under the BL and OCD passwords: shown while their edit is empty.
    void ShowOffNotes();
    void AddControls();
    void OnOk();
    // A 32-digit key row: false (message shown) when refused.
    bool ConvertKey(int id, std::string& text, std::uint8_t* key, const char* lengthText,
                    const char* notHexText, bool emptyIsDefault);

    SessionSettings& s_;
    CMainDlg& main_;
    Placement placement_;
};

}  // namespace tav
