// Handlers of features that this build does not have yet.  Each feature's module replaces
// its entry here with the real handler.
#include "app/main_dlg.h"

namespace tav {

namespace {
constexpr char kNotAvailable[] = "This function is not available in this version.";
}

void CMainDlg::OnRead() { Op().ShowMessage(kNotAvailable); }
void CMainDlg::OnProject() { Op().ShowMessage(kNotAvailable); }
void CMainDlg::OnOption() { Op().ShowMessage(kNotAvailable); }
void CMainDlg::OnConfiguration() { Op().ShowMessage(kNotAvailable); }
void CMainDlg::OnSwReset() { Op().ShowMessage(kNotAvailable); }
void CMainDlg::OnTestMode() { Op().ShowMessage(kNotAvailable); }
void CMainDlg::OnTxInfo() { Op().ShowMessage(kNotAvailable); }
void CMainDlg::OnReadOtp() { Op().ShowMessage(kNotAvailable); }
void CMainDlg::OnRxInfo() { Op().ShowMessage(kNotAvailable); }
void CMainDlg::OnTrial() { Op().ShowMessage(kNotAvailable); }
void CMainDlg::OnConvert() { Op().ShowMessage(kNotAvailable); }

}  // namespace tav
