// One station per Writer: before it talks to a Writer, the program takes that Writer's lock,
// and keeps it until it ends or the operator chooses another Writer.
#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "common/cformat.h"
#include "link/link_texts.h"

namespace tav {

bool CMainDlg::ReserveSelectedWriter() {
    if (!ports_.locks || !WriterSelected()) return true;
    const std::string& key =
        writers_[static_cast<std::size_t>(Ctl(main_ids::kDeviceList).selection)].key.place;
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
    Op().ShowMessage(result == LockResult::InUse
                         ? Format(link::texts::kWriterInUse, key.c_str())
                         : Format(link::texts::kWriterNotLocked, key.c_str(), reason.c_str()));
    return false;
}

}  // namespace tav
