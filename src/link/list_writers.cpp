// Finding the Writers: the listing at start, on plug and unplug, and on command 1007.
#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "link/link_texts.h"

namespace tav {

using namespace main_ids;

bool CMainDlg::WriterSelected() const {
    const Control& list = Ctl(kDeviceList);
    return list.selection >= 0 && list.selection < static_cast<int>(list.entries.size());
}

void CMainDlg::ListWriters() {
    Control& list = Ctl(kDeviceList);
    list.entries.clear();
    list.selection = -1;

    std::uint32_t count = 0;
    if (Link().GetNumDevices(count) == kBridgeSuccess) {
        for (std::uint32_t index = 0; index < count; ++index) {
            std::string product;
            if (Link().GetProductString(index, product) == kBridgeSuccess)
                list.entries.push_back(product);
        }
        // Only a listing that found a Writer says so; an empty bus is reported below.
        if (!list.entries.empty()) {
            Show(kWriterPhoto, true);
            Show(kAuto, true);
            AddMessageLine(link::texts::kConnected);
            Enable(kType, true);
        }
    }

    if (list.entries.empty()) {
        NotifyChanged();
        AddMessageLine(link::texts::kDisconnected);
        return;
    }
    list.selection = 0;
    NotifyChanged();

    // The Writer needs this long after enumeration before it answers commands.
    Time().Sleep(std::chrono::milliseconds(3000));
    CheckFirmware();
    Enable(kType, true);
    settings_.WriterReady = 1;
}

void CMainDlg::OnDeviceChange(DeviceEvent event) {
    if (event == DeviceEvent::Removal) {
        // The handle of a Writer that is gone is closed all the same, so the bridge can let
        // go of it.
        Link().Close(WriterHandle);
        WriterHandle = kInvalidBridgeHandle;
        ListWriters();
        Show(kWriterPhoto, false);
        AddMessageLine(link::texts::kUnplugged);
    }
    ListWriters();
}

}  // namespace tav
