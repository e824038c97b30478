// One station per Writer: before it talks to a Writer, the program takes that Writer's lock,
// and keeps it until it ends or the operator chooses another Writer.
#include "app/main_dlg.h"
#include "common/cformat.h"
#include "link/link_texts.h"

namespace tav {

bool CMainDlg::ReserveSelectedWriter() {
    const ListedWriter* selected = SelectedWriter();
    if (!ports_.locks || !selected) return true;
    const std::string& key = selected->key.place;
    // A bridge that cannot name its Writers gives nothing to lock by.
    if (key.empty()) return true;
    std::string reason;
    const LockResult result = ports_.locks->Hold(key, reason);
    if (result == LockResult::Held) {
        heldKey_ = key;
        return true;
    }
    heldKey_.clear();
    WriterRefused = true;
    SetWriterState(result == LockResult::InUse ? WriterState::InUse : WriterState::NotReserved);
    Op().ShowMessage(result == LockResult::InUse
                         ? Format(link::texts::kWriterInUse, key.c_str())
                         : Format(link::texts::kWriterNotLocked, key.c_str(), reason.c_str()),
                     {}, MessageKind::Critical);
    return false;
}

}  // namespace tav
