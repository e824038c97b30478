// Finding the Writers: the listing at start, on plug and unplug, and on command 1007.
#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "app/texts.h"
#include "link/link_texts.h"

namespace tav {

using namespace main_ids;

namespace {

// What a device-list entry shows beside the product string, so that Writers with the same
// product string can be told apart.
std::string Detail(const DeviceKey& key) {
    if (key.serial.empty()) return key.place;
    return key.place.empty() ? key.serial : key.place + " " + key.serial;
}

}  // namespace

bool CMainDlg::WriterSelected() const {
    const Control& list = Ctl(kDeviceList);
    return list.selection >= 0 && list.selection < static_cast<int>(list.entries.size());
}

const CMainDlg::ListedWriter* CMainDlg::SelectedWriter() const {
    const int selection = Ctl(kDeviceList).selection;
    // A list filled by other means than a listing has no keys.
    if (!WriterSelected() || selection >= static_cast<int>(writers_.size())) return nullptr;
    return &writers_[static_cast<std::size_t>(selection)];
}

void CMainDlg::ChooseWriter(const std::string& key, bool only) {
    chosenKey_ = key;
    onlyChosen_ = only && !key.empty();
}

void CMainDlg::ListWriters() {
    Control& list = Ctl(kDeviceList);
    list.entries.clear();
    list.details.clear();
    list.selection = -1;
    writers_.clear();

    std::uint32_t count = 0;
    if (Link().GetNumDevices(count) == kBridgeSuccess) {
        for (std::uint32_t index = 0; index < count; ++index) {
            std::string product;
            if (Link().GetProductString(index, product) != kBridgeSuccess) continue;
            ListedWriter writer{index, {}};
            Link().GetDeviceKey(index, writer.key);
            list.entries.push_back(product);
            list.details.push_back(Detail(writer.key));
            writers_.push_back(std::move(writer));
        }
        // Only a listing that found a Writer says so; an empty bus is reported below.
        if (!list.entries.empty()) {
            Show(kWriterPhoto, true);
            Show(kAuto, true);
            AddMessageLine(link::texts::kConnected);
            // A station refused its Writer stays off until a Writer answers.
            if (!productionOff_) Enable(kType, true);
        }
    }

    // The chosen Writer stays selected while it is attached.  A key that names several
    // Writers (a serial number two boxes share) names none of them.
    int chosen = -1, matches = 0;
    for (std::size_t i = 0; i < writers_.size(); ++i) {
        if (!writers_[i].key.Names(chosenKey_)) continue;
        if (matches++ == 0) chosen = static_cast<int>(i);
    }
    if (matches > 1) chosen = -1;
    if (chosen < 0 && !onlyChosen_ && !list.entries.empty()) chosen = 0;
    list.selection = chosen;
    // With one Writer there is nothing to choose, and the list stays out of the way.
    list.visible = list.entries.size() > 1;

    if (list.selection < 0) {
        if (writerState_ != WriterState::NotConnected) {
            writerState_ = WriterState::NotConnected;
            ShowReady();
        }
        NotifyChanged();
        AddMessageLine(link::texts::kDisconnected);
        return;
    }
    NotifyChanged();
    FollowSelectedWriter();

    // The Writer needs this long after enumeration before it answers commands.
    Time().Sleep(std::chrono::milliseconds(3000));
    ConnectSelectedWriter();
}

void CMainDlg::ConnectSelectedWriter() {
    // The firmware check finds the state anew: connected, refused, or no answer.
    const WriterState before = writerState_;
    writerState_ = WriterState::NotConnected;
    CheckFirmware();
    if (!productionOff_) Enable(kType, true);
    settings_.WriterReady = 1;
    if (writerState_ != before) ShowReady();
    NotifyChanged();
}

void CMainDlg::FollowSelectedWriter() {
    const ListedWriter* selected = SelectedWriter();
    if (!selected) return;
    const DeviceKey& key = selected->key;
    const std::string identity = key.serial.empty() ? key.place : key.serial;
    if (identity.empty()) return;
    if (!usedWriter_.empty() && identity != usedWriter_ && settings_.StepState >= 3) {
        settings_.StepState = 2;
        AddMessageLine(texts::kStep3);
    }
    // The last result is another Writer's.
    if (identity != usedWriter_) ShowReady();
    usedWriter_ = identity;
}

void CMainDlg::OnSelectionChange(int id) {
    const ListedWriter* selected = SelectedWriter();
    if (id != kDeviceList || !selected) return;
    const DeviceKey& key = selected->key;
    chosenKey_ = key.place;
    // The lock of the Writer left behind is let go at once, so another station may take it.
    if (ports_.locks && !heldKey_.empty() && heldKey_ != key.place) {
        ports_.locks->Release();
        heldKey_.clear();
    }
    FollowSelectedWriter();
    ConnectSelectedWriter();
}

std::optional<std::uint32_t> CMainDlg::SelectedDeviceIndex() {
    if (!WriterSelected()) return std::nullopt;
    const ListedWriter* selected = SelectedWriter();
    if (!selected) return static_cast<std::uint32_t>(Ctl(kDeviceList).selection);
    const ListedWriter& listed = *selected;
    if (listed.key.place.empty()) return listed.index;
    // Device indexes move when a Writer is pulled out; until its event has been handled, the
    // index may name another Writer, which must not be touched.
    DeviceKey now;
    if (Link().GetDeviceKey(listed.index, now) != kBridgeSuccess || now.place != listed.key.place)
        return std::nullopt;
    return listed.index;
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
