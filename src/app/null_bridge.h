/*
 * Implements the Bridge port with no device behind it. Listing reports zero devices, and each
 * device call returns kDeviceNotFound with its handle or byte count reset. Only the timeouts work:
 * SetTimeouts stores them and GetTimeouts returns them.
 */
#pragma once
// A bridge with no Writer attached: every operation that needs a device fails.
#include "app/ports.h"

namespace tav {

class NullBridge : public Bridge {
public:
    // Callers test only for kBridgeSuccess (0), so this nonzero value reads as a plain failure.
    static constexpr BridgeStatus kDeviceNotFound = 0xFF;
    BridgeStatus GetNumDevices(std::uint32_t& count) override {
        count = 0;
        return kBridgeSuccess;
    }
    BridgeStatus GetProductString(std::uint32_t, std::string&) override { return kDeviceNotFound; }
    BridgeStatus Open(std::uint32_t, BridgeHandle& handle) override {
        handle = kInvalidBridgeHandle;
        return kDeviceNotFound;
    }
    BridgeStatus Close(BridgeHandle) override { return kDeviceNotFound; }
    BridgeStatus Read(BridgeHandle, std::uint8_t*, std::uint32_t, std::uint32_t& got) override {
        got = 0;
        return kDeviceNotFound;
    }
    BridgeStatus Write(BridgeHandle, const std::uint8_t*, std::uint32_t,
                       std::uint32_t& written) override {
        written = 0;
        return kDeviceNotFound;
    }
    BridgeStatus SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
        readMs_ = readMs;
        writeMs_ = writeMs;
        return kBridgeSuccess;
    }
    BridgeStatus GetTimeouts(std::uint32_t& readMs, std::uint32_t& writeMs) override {
        readMs = readMs_;
        writeMs = writeMs_;
        return kBridgeSuccess;
    }
    // The listener is dropped, so no arrival or removal is ever reported.
    void SetEventListener(std::function<void(DeviceEvent)>) override {}

private:
    // Both start at 1000 ms, which GetTimeouts returns until SetTimeouts is called.
    std::uint32_t readMs_ = 1000, writeMs_ = 1000;
};

}  // namespace tav
