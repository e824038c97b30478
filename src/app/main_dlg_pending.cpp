// Handlers of features that this build does not have yet.  Each feature's module replaces
// its entry here with the real handler.
#include "app/main_dlg.h"

namespace tav {

namespace {
constexpr char kNotAvailable[] = "This function is not available in this version.";
}

void CMainDlg::OnConfiguration() { Op().ShowMessage(kNotAvailable); }

}  // namespace tav
