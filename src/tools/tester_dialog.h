#pragma once
// The trim and tester dialog, an engineering tool: each Send is one Tester command (0xFA) to
// the Writer, either a trim request for the chip in its socket (band gap, oscillators,
// reference, low-voltage detector, the Writer identifier) or a direct Writer operation
// (supply and programming voltages, LEDs, display, auto key).  Measured values go to the
// main window's message list.
#include <cstdint>
#include <optional>
#include <string>

#include "app/window_model.h"

namespace tav {

class CMainDlg;

namespace tester_ids {
constexpr int kTemplate = 152;
constexpr int kOperation = 1059;
constexpr int kCpTested = 1043;
constexpr int kAutoTrim = 1044;
constexpr int kManualTrim = 1045;
constexpr int kAutoItem = 1046;
constexpr int kManualItem = 1047;
constexpr int kTarget = 1048;
constexpr int kCode = 1049;
constexpr int kSend = 1016;
constexpr int kClose = 2;        // presses the main window's TestM, then closes
constexpr int kSetRegister = 1;  // closes (default button)
// Controls the template gives no identifiers of their own, and the register group, which
// does nothing.
constexpr int kOperationLabel = 2201;
constexpr int kTrimGroup = 2202;
constexpr int kTargetLabel = 2203;
constexpr int kCodeLabel = 2204;
constexpr int kRegisterGroup = 2205;
constexpr int kRegisterList = 2206;
constexpr int kRegisterBank = 2207;
constexpr int kRegisterPage = 2208;
constexpr int kAddressLabel = 2209;
constexpr int kRegisterSave = 2210;
}  // namespace tester_ids

namespace tester_texts {
inline constexpr char kNoTrim[] = "Target device failure while sending Tester command.";
inline constexpr char kTesterFail[] = "******* Tester Fail ******";
inline constexpr char kTargetEmpty[] = "Please enter the Target value !! ";
inline constexpr char kCodeEmpty[] = "Please enter the Code value !! ";
inline constexpr char kWriterIdRange[] = "The WtrID after FW must be 00000 to 65535 !! ";
// The code texts of the Writer identifier.
inline constexpr char kCheckText[] = "chk-0000";
inline constexpr char kRemoveText[] = "FFFF";
}  // namespace tester_texts

// Operation codes of the Tester command.
namespace tester_codes {
constexpr std::uint8_t kFirstOperation = 0xA1;  // "Vcc_OFF"; the list's others follow
constexpr std::uint8_t kCpTestedCode = 0xB0;
constexpr std::uint8_t kFirstAuto = 0xB1;  // "ALL"
constexpr std::uint8_t kAutoHirc = 0xB3;
constexpr std::uint8_t kNoTrim = 0xB8;  // never sent
constexpr std::uint8_t kBg = 0xB9;
constexpr std::uint8_t kHirc = 0xBA;
constexpr std::uint8_t kVref = 0xBB;
constexpr std::uint8_t kLvd = 0xBC;
constexpr std::uint8_t kLirc = 0xBD;
constexpr std::uint8_t kWriterId = 0xBE;
}  // namespace tester_codes

class CTester : public WindowModel {
  public:
    explicit CTester(CMainDlg& main);

    void Open() override;
    // Escape is the CLOSE button.
    void CloseByFrame() override { OnClose(); }

    // The value texts as the operator last typed them (or the dialog set them).
    const std::string& TargetText() const { return targetText_; }
    const std::string& CodeText() const { return codeText_; }
    // Whether the last Send went through: the request was sent and the Writer's reply was
    // read and accepted.
    bool LastSendOk() const { return lastSendOk_; }

  protected:
    void OnCommand(int id) override;
    void OnEditChange(int id) override;

  private:
    struct Request {
        std::uint8_t operation = 0;
        std::uint8_t value1 = 0, value2 = 0;
        bool writerIdCheck = false;  // "chk-0000": the identifier is read, not written
        bool writerIdWrite = false;  // "FW" and five digits: the identifier is written
    };

    void AddControls();
    void CheckRadio(int id);
    void SetCodeText(const std::string& text);
    // The request the controls describe; nothing when a value cannot be read (reported).
    std::optional<Request> BuildRequest();
    void OnSend();
    bool Send();
    void ShowWriterId(const Request& request, std::uint16_t value);
    void OnClose();

    CMainDlg& main_;
    std::string targetText_;
    std::string codeText_;
    bool lastSendOk_ = false;
};

}  // namespace tav
