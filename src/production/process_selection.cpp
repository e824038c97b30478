/*
 * Maps main-window check boxes and process buttons to selection bits through two fixed tables.
 * kBoxBits serves both the lookup of one box's bit and the rebuild of a whole selection from the
 * boxes. kButtons gives each process button its check box, text and base bits, and
 * ProcessButtonSelection widens the Program button's bits from the Rolling and Protect boxes. The
 * functions keep no state; they only read the dialog's boxes.
 */
#include "production/process_selection.h"

#include "app/control_ids.h"
#include "app/main_dlg.h"

namespace tav {

using namespace main_ids;

namespace {

struct BoxBit {
    int id;
    std::uint32_t bit;
};

// In the order the selection is rebuilt.
constexpr BoxBit kBoxBits[] = {
    {kChkErase, process_bits::kErase},     {kChkBlank, process_bits::kBlank},
    {kChkProgram, process_bits::kProgram}, {kChkVerify, process_bits::kVerify},
    {kChkRolling, process_bits::kRolling}, {kChkProtect, process_bits::kProtect},
    {kRunCont, process_bits::kRunCont},
};

constexpr ProcessButton kButtons[] = {
    {kErase, kChkErase, "Erasing..........", process_bits::kErase},
    {kBlank, kChkBlank, "Blank Checking...", process_bits::kBlank},
    {kProgram, kChkProgram, "Programming......", process_bits::kProgram},
    {kVerify, kChkVerify, "Verify...........", process_bits::kVerify},
};

}  // namespace

std::uint32_t ProcessBitOfBox(int controlId) {
    for (const BoxBit& b : kBoxBits)
        if (b.id == controlId) return b.bit;
    return 0;
}

std::uint32_t SelectionFromBoxes(const CMainDlg& main, bool withRunCont) {
    std::uint32_t selection = 0;
    // Each checked box adds its bit; with Erase and Verify checked and withRunCont false the
    // selection is 0x01 | 0x08 = 0x09.
    for (const BoxBit& b : kBoxBits) {
        if (b.id == kRunCont && !withRunCont) continue;
        if (main.Checked(b.id)) selection |= b.bit;
    }
    return selection;
}

const ProcessButton* FindProcessButton(int buttonId) {
    for (const ProcessButton& b : kButtons)
        if (b.buttonId == buttonId) return &b;
    return nullptr;
}

std::uint32_t ProcessButtonSelection(const ProcessButton& button, const CMainDlg& main) {
    // Program with only Rolling checked runs with 0x04 | 0x10 = 0x14; the other buttons keep their
    // entry's bits unchanged.
    std::uint32_t bits = button.bits;
    // Programming a piece also writes its rolling code and protects it when those are chosen.
    if (button.buttonId == kProgram) {
        if (main.Checked(kChkRolling)) bits |= process_bits::kRolling;
        if (main.Checked(kChkProtect)) bits |= process_bits::kProtect;
    }
    return bits;
}

}  // namespace tav
