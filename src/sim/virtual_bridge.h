#pragma once
// A bridge with virtual Writers plugged into it, behind the same port as the USB adapter.
// Any number of virtual Writers can be plugged and unplugged; the device indexes follow the
// order of plugging, as a bus enumerates.  Plug and unplug events are queued and handed to
// the listener by DeliverEvents, as with the USB adapter.
//
// Reads that find nothing pending fail after their timeout; with a clock given, that time
// passes on the clock (a virtual clock: at once), so a fault never makes a test wait.
#include <map>
#include <memory>
#include <vector>

#include "app/ports.h"
#include "sim/virtual_writer.h"

namespace tav::sim {

class VirtualBridge : public Bridge {
  public:
    static constexpr BridgeStatus kDeviceNotFound = 0xFF;
    static constexpr BridgeStatus kInvalidHandle = 0x01;
    static constexpr BridgeStatus kReadTimeout = 0x12;
    static constexpr BridgeStatus kWriteTimeout = 0x13;

    explicit VirtualBridge(Clock* clock = nullptr) : clock_(clock) {}
    void SetClock(Clock* clock) { clock_ = clock; }

    // Plugs in a virtual Writer; returns its id (not its device index).
    int Plug(WriterOptions options = {});
    // Pulls it out; false when no such Writer is plugged.
    bool Unplug(int id);
    // The Writer with this id (plugged or not), or nullptr.
    VirtualWriter* Writer(int id);
    // The Writer at this device index, or nullptr.
    VirtualWriter* WriterAt(std::uint32_t index);
    // Ids of the plugged Writers, in device-index order.
    std::vector<int> Plugged() const;
    // The read and write timeouts last set (tests check that they are restored).
    std::uint32_t ReadTimeout() const { return readMs_; }
    std::uint32_t WriteTimeout() const { return writeMs_; }

    BridgeStatus GetNumDevices(std::uint32_t& count) override;
    BridgeStatus GetProductString(std::uint32_t index, std::string& text) override;
    BridgeStatus Open(std::uint32_t index, BridgeHandle& handle) override;
    BridgeStatus Close(BridgeHandle handle) override;
    BridgeStatus Read(BridgeHandle handle, std::uint8_t* buffer, std::uint32_t wanted,
                      std::uint32_t& got) override;
    BridgeStatus Write(BridgeHandle handle, const std::uint8_t* buffer, std::uint32_t size,
                       std::uint32_t& written) override;
    BridgeStatus SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override;
    BridgeStatus GetTimeouts(std::uint32_t& readMs, std::uint32_t& writeMs) override;
    // "sim-0" for the Writer plugged first, "sim-1" for the next, and so on: a Writer keeps
    // its key while others come and go.
    BridgeStatus GetDeviceKey(std::uint32_t index, DeviceKey& key) override;
    static std::string KeyOf(int id);
    void SetEventListener(std::function<void(DeviceEvent)> listener) override;
    void DeliverEvents() override;

  private:
    struct Slot {
        std::unique_ptr<VirtualWriter> writer;
        bool plugged = true;
    };
    VirtualWriter* ByHandle(BridgeHandle handle);
    void Pull(int id);

    Clock* clock_;
    std::map<int, Slot> slots_;         // by id; ids grow, so map order is plug order
    std::map<BridgeHandle, int> open_;  // handle -> id
    int nextId_ = 1;
    BridgeHandle nextHandle_ = 0x100;
    std::uint32_t readMs_ = 1000, writeMs_ = 1000;
    std::function<void(DeviceEvent)> listener_;
    std::vector<DeviceEvent> pending_;
};

}  // namespace tav::sim
