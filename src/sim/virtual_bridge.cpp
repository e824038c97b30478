/*
 * Each plugged Writer gets an id from a counter and a slot in an id-ordered map; device indexes
 * are recomputed from the plugged slots on every call, so an index shifts when an earlier Writer
 * is pulled. Open maps a fresh handle to an id. Read and Write look the Writer up through that
 * handle each time, so a pull turns later transfers into failures while the Writer object lives
 * on. Plug and pull only queue events; DeliverEvents hands them to the listener.
 */
#include "sim/virtual_bridge.h"

#include <chrono>
#include <string>

namespace tav::sim {

int VirtualBridge::Plug(WriterOptions options) {
    // Ids start at 1 and are never reused, so 0 is free to mark a handle whose Writer was pulled.
    const int id = nextId_++;
    slots_[id] = Slot{std::make_unique<VirtualWriter>(std::move(options)), true};
    pending_.push_back(DeviceEvent::Arrival);
    return id;
}

bool VirtualBridge::Unplug(int id) {
    auto it = slots_.find(id);
    if (it == slots_.end() || !it->second.plugged) return false;
    Pull(id);
    return true;
}

void VirtualBridge::Pull(int id) {
    // The slot and its Writer stay in the map, so Writer(id) still answers after a pull.
    slots_[id].plugged = false;
    // Handles on a Writer that is gone stay invalid until the host closes them.
    for (auto& [handle, owner] : open_)
        if (owner == id) owner = 0;
    pending_.push_back(DeviceEvent::Removal);
}

VirtualWriter* VirtualBridge::Writer(int id) {
    auto it = slots_.find(id);
    return it == slots_.end() ? nullptr : it->second.writer.get();
}

std::vector<int> VirtualBridge::Plugged() const {
    std::vector<int> ids;
    for (const auto& [id, slot] : slots_)
        if (slot.plugged) ids.push_back(id);
    return ids;
}

VirtualWriter* VirtualBridge::WriterAt(std::uint32_t index) {
    // An index counts only plugged Writers: with ids 1, 2 and 3 plugged and 2 pulled, index 1 is
    // id 3.
    const std::vector<int> ids = Plugged();
    return index < ids.size() ? Writer(ids[index]) : nullptr;
}

VirtualWriter* VirtualBridge::ByHandle(BridgeHandle handle) {
    auto it = open_.find(handle);
    // A handle zeroed by Pull stays in open_ but no longer finds a Writer.
    if (it == open_.end() || it->second == 0) return nullptr;
    auto slot = slots_.find(it->second);
    if (slot == slots_.end() || !slot->second.plugged) return nullptr;
    return slot->second.writer.get();
}

BridgeStatus VirtualBridge::GetNumDevices(std::uint32_t& count) {
    count = static_cast<std::uint32_t>(Plugged().size());
    return kBridgeSuccess;
}

BridgeStatus VirtualBridge::GetProductString(std::uint32_t index, std::string& text) {
    VirtualWriter* writer = WriterAt(index);
    if (!writer) return kDeviceNotFound;
    text = writer->Options().productString;
    return kBridgeSuccess;
}

BridgeStatus VirtualBridge::GetDeviceKey(std::uint32_t index, DeviceKey& key) {
    key = {};
    const std::vector<int> ids = Plugged();
    if (index >= ids.size()) return kDeviceNotFound;
    key.place = KeyOf(ids[index]);
    key.serial = Writer(ids[index])->Options().serialNumber;
    return kBridgeSuccess;
}

std::string VirtualBridge::KeyOf(int id) {
    // Ids start at 1, so id 3 gives "sim-2".
    return "sim-" + std::to_string(id - 1);
}

BridgeStatus VirtualBridge::Open(std::uint32_t index, BridgeHandle& handle) {
    handle = kInvalidBridgeHandle;
    const std::vector<int> ids = Plugged();
    if (index >= ids.size()) return kDeviceNotFound;
    VirtualWriter* writer = Writer(ids[index]);
    // The openFails option makes this Writer refuse to open, with the same status as a missing
    // device.
    if (writer->Options().openFails) return kDeviceNotFound;
    for (const auto& [h, owner] : open_)
        if (owner == ids[index]) return kDeviceNotFound;  // one handle per device
    // Handles count up from 0x100 and are not reused by this bridge.
    handle = nextHandle_++;
    open_[handle] = ids[index];
    // Opening drops any reply left from an earlier session and returns the Writer to its command
    // phase.
    writer->Reset();
    return kBridgeSuccess;
}

BridgeStatus VirtualBridge::Close(BridgeHandle handle) {
    auto it = open_.find(handle);
    // A handle whose Writer was pulled is still closed and erased, but only a Writer that is still
    // plugged gets reset.
    if (it == open_.end()) return kInvalidHandle;
    if (VirtualWriter* writer = ByHandle(handle)) writer->Reset();
    open_.erase(it);
    return kBridgeSuccess;
}

BridgeStatus VirtualBridge::Read(BridgeHandle handle, std::uint8_t* buffer, std::uint32_t wanted,
                                 std::uint32_t& got) {
    got = 0;
    VirtualWriter* writer = ByHandle(handle);
    // A handle that is open but has lost its Writer gives kDeviceNotFound; a handle that was never
    // opened, or is already closed, gives kInvalidHandle.
    if (!writer) return open_.count(handle) ? kDeviceNotFound : kInvalidHandle;
    if (wanted == 0) return kBridgeSuccess;
    got = static_cast<std::uint32_t>(writer->Send(buffer, wanted));
    if (got > 0) return kBridgeSuccess;
    // Nothing came within the read timeout.
    if (clock_) clock_->Sleep(std::chrono::milliseconds(readMs_));
    return kReadTimeout;
}

BridgeStatus VirtualBridge::Write(BridgeHandle handle, const std::uint8_t* buffer,
                                  std::uint32_t size, std::uint32_t& written) {
    written = 0;
    VirtualWriter* writer = ByHandle(handle);
    if (!writer) return open_.count(handle) ? kDeviceNotFound : kInvalidHandle;
    writer->Receive(buffer, size);
    // The Writer takes the whole message, so written always equals size.
    written = size;
    // Pulled out right after this message: the next transfer fails.
    if (writer->WantsUnplug()) Pull(open_[handle]);
    return kBridgeSuccess;
}

BridgeStatus VirtualBridge::SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) {
    // Stored so that GetTimeouts and the test accessors can report them.
    readMs_ = readMs;
    writeMs_ = writeMs;
    return kBridgeSuccess;
}

BridgeStatus VirtualBridge::GetTimeouts(std::uint32_t& readMs, std::uint32_t& writeMs) {
    readMs = readMs_;
    writeMs = writeMs_;
    return kBridgeSuccess;
}

void VirtualBridge::SetEventListener(std::function<void(DeviceEvent)> listener) {
    listener_ = std::move(listener);
}

void VirtualBridge::DeliverEvents() {
    std::vector<DeviceEvent> events;
    // The queue is swapped out first, so events raised by the listener wait for the next call.
    // With no listener set, the events are dropped.
    events.swap(pending_);
    for (DeviceEvent event : events)
        if (listener_) listener_(event);
}

}  // namespace tav::sim
