/*
 * Wraps each single bridge write or read in a scope that sets that transfer's timeout and leaves
 * the other direction at 0. The earlier timeouts are restored on return.
 */
#include "link/device_io.h"

namespace tav::link {

namespace {

// Saves the bridge's timeouts, sets the transfer's own, and puts the saved ones back on
// every way out.
class TimeoutScope {
  public:
    TimeoutScope(Bridge& bridge, std::uint32_t readMs, std::uint32_t writeMs) : bridge_(bridge) {
        // If the current timeouts cannot be read, saved_ stays false. The destructor then leaves
        // this transfer's timeouts in place.
        saved_ = bridge_.GetTimeouts(savedRead_, savedWrite_) == kBridgeSuccess;
        bridge_.SetTimeouts(readMs, writeMs);
    }
    ~TimeoutScope() {
        // Restores the saved timeouts even when the transfer failed, since the scope's destructor
        // runs on every return.
        if (saved_) bridge_.SetTimeouts(savedRead_, savedWrite_);
    }
    TimeoutScope(const TimeoutScope&) = delete;
    TimeoutScope& operator=(const TimeoutScope&) = delete;

  private:
    Bridge& bridge_;
    bool saved_ = false;
    std::uint32_t savedRead_ = 0, savedWrite_ = 0;
};

}  // namespace

bool DeviceWrite(Bridge& bridge, BridgeHandle handle, const std::uint8_t* buffer,
                 std::uint32_t length, std::uint32_t& written, std::uint32_t timeoutMs) {
    TimeoutScope scope(bridge, 0, timeoutMs);
    // Cleared first so the count starts from zero for this call.
    written = 0;
    return bridge.Write(handle, buffer, length, written) == kBridgeSuccess;
}

bool DeviceRead(Bridge& bridge, BridgeHandle handle, std::uint8_t* buffer, std::uint32_t length,
                std::uint32_t& got, std::uint32_t timeoutMs) {
    TimeoutScope scope(bridge, timeoutMs, 0);
    got = 0;
    return bridge.Read(handle, buffer, length, got) == kBridgeSuccess;
}

}  // namespace tav::link
