#pragma once
// The process selection: which of the Writer's processes a run asks for, as bits of
// gChkProcess, and the main-window controls that set them.
#include <cstdint>

namespace tav {

class CMainDlg;

namespace process_bits {
constexpr std::uint32_t kErase = 0x01;
constexpr std::uint32_t kBlank = 0x02;
constexpr std::uint32_t kProgram = 0x04;
constexpr std::uint32_t kVerify = 0x08;
constexpr std::uint32_t kRolling = 0x10;
constexpr std::uint32_t kProtect = 0x20;
constexpr std::uint32_t kRunCont = 0x80;
// The four processes of which a run needs at least one.
constexpr std::uint32_t kProcesses = kErase | kBlank | kProgram | kVerify;
}  // namespace process_bits

// The selection bit of a process, rolling, protect or run-continuously check box; 0 for any
// other control.
std::uint32_t ProcessBitOfBox(int controlId);

// The selection as the check boxes show it.  Download to Buffer also reads the hidden
// "Run Cont" box; a process run does not.
std::uint32_t SelectionFromBoxes(const CMainDlg& main, bool withRunCont);

// A process button: the check box under it, the line it adds and the bits it runs with.
struct ProcessButton {
    int buttonId;
    int checkBoxId;
    const char* text;
    std::uint32_t bits;  // the program button adds rolling and protect from their boxes
};

// The entry of a process button; nullptr for any other control.
const ProcessButton* FindProcessButton(int buttonId);

// The bits a process button runs with, given the boxes.
std::uint32_t ProcessButtonSelection(const ProcessButton& button, const CMainDlg& main);

}  // namespace tav
