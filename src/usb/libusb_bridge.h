#pragma once
// The Writer's USB bridge over libusb-1.0.  The bridge is a vendor-class interface with one
// bulk OUT and one bulk IN endpoint; it passes no data until the host sends the vendor
// request "open", and it is closed with the request "close".
//
// Threads: every Bridge operation runs on the window's thread.  A thread of this object's
// own handles libusb's events (or polls the bus where hotplug is missing) and only queues
// arrival and removal events; DeliverEvents hands them to the listener on the window's
// thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/ports.h"

struct libusb_context;
struct libusb_device;
struct libusb_device_handle;

namespace tav::usb {

// Status codes of the adapter besides kBridgeSuccess.
enum UsbStatus : BridgeStatus {
    kUsbInvalidHandle = 0x01,
    kUsbReadError = 0x02,
    kUsbWriteError = 0x04,
    kUsbInvalidParameter = 0x06,
    kUsbDeviceIoFailed = 0x08,
    kUsbReadTimedOut = 0x0D,
    kUsbWriteTimedOut = 0x0E,
    kUsbAccessDenied = 0x10,  // the user may not open the device: the udev rules are missing
    kUsbNotAWriter = 0x11,    // the device lacks the bridge's interface or endpoints
    kUsbNoLibrary = 0x12,     // libusb could not be started
    kUsbDeviceNotFound = 0xFF,
};

struct UsbIds {
    std::uint16_t vendor = 0x10C4;
    std::uint16_t product = 0xEA61;
};

// The ids from tavwriter.ini in the working folder, section [Usb], keys VendorId and
// ProductId ("0x10C4" or decimal); a missing or out-of-range value keeps the default.
UsbIds LoadUsbIds(const std::filesystem::path& baseFolder);

// The control requests of the bridge (vendor request 0x02 to the device).
inline constexpr std::uint8_t kBridgeRequestType = 0x40;
inline constexpr std::uint8_t kBridgeRequest = 0x02;
inline constexpr std::uint16_t kBridgePurge = 0x0001;
inline constexpr std::uint16_t kBridgeOpen = 0x0002;
inline constexpr std::uint16_t kBridgeClose = 0x0004;

class LibusbBridge : public Bridge {
  public:
    struct Options {
        UsbIds ids;
        // How often the bus is listed for changes where libusb has no hotplug support.
        std::chrono::milliseconds pollInterval{1000};
        // Tests force the polling fallback with this.
        bool forcePolling = false;
    };

    LibusbBridge();
    explicit LibusbBridge(Options options);
    ~LibusbBridge() override;
    LibusbBridge(const LibusbBridge&) = delete;
    LibusbBridge& operator=(const LibusbBridge&) = delete;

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
    // The bus place of the listed device and its serial number.
    BridgeStatus GetDeviceKey(std::uint32_t index, DeviceKey& key) override;
    void SetEventListener(std::function<void(DeviceEvent)> listener) override;
    void DeliverEvents() override;

    // Called on the adapter's thread whenever an event has been queued, so that a front end
    // can ask its own thread to call DeliverEvents soon.  It must do nothing else.
    void SetWakeup(std::function<void()> wakeup);
    // Receives, on the window's thread during a listing, a text for the operator when a
    // Writer is attached that this user may not open, saying what to do.  Once per Writer
    // until it is unplugged.
    void SetNoticeListener(std::function<void(const std::string&)> listener);

    bool UsesHotplug() const { return hotplugHandle_ != 0; }

    // The longest a transfer may wait when a timeout of 0 (for ever) is set.
    static constexpr std::uint32_t kLongestWaitMs = 30000;

  private:
    struct Listed {
        libusb_device* device = nullptr;
        std::string location;  // "bus-port.port..." as the system names it
        std::string serial;    // USB serial number; empty when the device has none
        bool accessDenied = false;
    };
    struct OpenWriter {
        libusb_device_handle* handle = nullptr;
        std::uint8_t endpointIn = 0;
        std::uint8_t endpointOut = 0;
        std::uint32_t packetIn = 64;
        bool reattach = false;             // a kernel driver had the interface before us
        std::deque<std::uint8_t> pending;  // bytes received beyond what a read asked for
    };

    void ClearListing();
    void QueueEvent(DeviceEvent event);
    void EventLoop();
    void PollOnce(std::set<std::string>& present, bool report);
    std::vector<libusb_device*> MatchingDevices(libusb_device*** list);
    OpenWriter* Find(BridgeHandle handle);
    static std::uint32_t Bounded(std::uint32_t ms) { return ms == 0 ? kLongestWaitMs : ms; }
    friend struct HotplugEntry;

    Options options_;
    libusb_context* context_ = nullptr;
    int hotplugHandle_ = 0;
    std::vector<Listed> listing_;
    bool listed_ = false;
    std::set<std::string> noticed_;
    std::map<BridgeHandle, OpenWriter> open_;
    BridgeHandle nextHandle_ = 1;
    std::uint32_t readTimeoutMs_ = 1000;
    std::uint32_t writeTimeoutMs_ = 1000;

    std::function<void(DeviceEvent)> listener_;
    std::function<void(const std::string&)> noticeListener_;
    std::mutex eventMutex_;
    std::deque<DeviceEvent> events_;
    std::function<void()> wakeup_;
    std::set<std::string> polledAtStart_;
    std::atomic<bool> stop_{false};
    std::thread eventThread_;
};

}  // namespace tav::usb
