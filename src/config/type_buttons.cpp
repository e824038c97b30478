// The main window's Type and Security buttons.
#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "app/texts.h"
#include "common/cformat.h"
#include "config/security_dialog.h"
#include "config/type_dialog.h"

namespace tav {

using namespace main_ids;

// The configuration dialog runs modally inside its own block, so it is destroyed before the main
// window is updated; the updates below run only when TypeDialogMark reads 0xEE afterwards.
void CMainDlg::OnType() {
    SessionSettings& s = Settings();
    if (RefuseWhenWriterNotReady()) return;
    {
        CType dialog(*this);
        Op().RunModal(dialog);
    }
    if (s.TypeDialogMark != 0xEE) return;

    const std::string blanks(21, ' ');
    SetText(kChecksumDetail, blanks);
    Show(kLoad, true);
    Enable(kFileName, true);
    SetText(kTavChecksum, blanks);
    SetText(kTavChecksum, "");
    s.gHaveUserData = 0;
    s.OnlyProgramUserData = 0;

    const std::uint8_t t = s.gDeviceType;
    // Types 1, 3, 5 and 6 show product and package joined by " , "; every other type joins the two
    // names directly.
    const bool comma = t == 1 || t == 3 || t == 5 || t == 6;
    SetText(kChecksumDetail, comma ? Format("%s , %s", s.ProductName.c_str(), s.PackageName.c_str())
                                   : s.ProductName + s.PackageName);
    if (s.StepState > 1) {
        // The Tav checksum is the H16 sum plus the option word, e.g. 0x001000 + 0x0000FF gives "0x
        // 0010FF", and the step falls back to 2.
        const std::uint32_t total = s.gH16_Checksum + s.gInfo_Checksum;
        SetText(kTavChecksum, blanks);
        SetText(kTavChecksum, Format("0x %.6X", total));
        AddMessageLine(Format("H16 checksum=0x%.6X,   Info checksum=0x%.6X,   Tav checksum=0x%.6X",
                              s.gH16_Checksum, s.gInfo_Checksum, total));
        AddMessageLine(texts::kStep2);
        s.StepState = 2;
    }
    SetProgramFile(blanks);
    // A fresh session moves to step 1; a later step is left as it is.
    if (s.StepState == 0) s.StepState = 1;
}

void CMainDlg::OnSecurity() {
    if (RefuseWhenWriterNotReady()) return;
    // The Security button places the dialog 122 and 75 pixels in from the main window's corner.
    CSecurity dialog(*this, CSecurity::Placement::BesideMainWindow);
    Op().RunModal(dialog);
}

}  // namespace tav
