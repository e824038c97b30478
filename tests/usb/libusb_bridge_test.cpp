// The libusb bridge without hardware.  The first group runs anywhere: no Writer attached.
// The second group runs inside an umockdev testbed (ctest starts it under umockdev-wrapper),
// where emulated bridges sit in sysfs and /dev/bus/usb; elsewhere it skips.
#ifdef TAV_HAVE_USB

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "support/temp_dir.h"
#include "usb/usb_bridge.h"

#ifdef TAV_HAVE_UMOCKDEV
#include <umockdev.h>
#endif

namespace tav::usb {
namespace {

using namespace std::chrono_literals;

LibusbBridge::Options Ids(std::uint16_t vendor, std::uint16_t product, bool polling = false) {
    LibusbBridge::Options options;
    options.ids = {vendor, product};
    options.forcePolling = polling;
    options.pollInterval = 100ms;
    return options;
}

TEST(UsbIds, ComeFromTheWorkingFolderSettings) {
    struct Case {
        const char* ini;
        std::uint16_t vendor, product;
    };
    const Case cases[] = {
        {nullptr, 0x10C4, 0xEA61},
        {"[Usb]\r\nVendorId=0x1234\r\nProductId=4660\r\n", 0x1234, 0x1234},
        {"[usb]\r\nproductid = 0xEA60\r\n", 0x10C4, 0xEA60},
        {"[Usb]\r\nVendorId=0x12345\r\nProductId=-1\r\n", 0x10C4, 0xEA61},  // out of range
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        if (c.ini) test::WriteFile(dir / "tavwriter.ini", c.ini);
        const UsbIds ids = LoadUsbIds(dir.Path());
        EXPECT_EQ(ids.vendor, c.vendor) << (c.ini ? c.ini : "no file");
        EXPECT_EQ(ids.product, c.product) << (c.ini ? c.ini : "no file");
    }
}

// No Writer with these ids is attached anywhere: every operation that needs one fails with a
// status, and nothing waits.
TEST(LibusbBridgeWithoutWriter, EveryOperationFailsWithAStatus) {
    for (bool polling : {false, true}) {
        LibusbBridge bridge(Ids(0xFFFE, 0xFFFD, polling));
        std::uint32_t count = 99;
        const BridgeStatus listed = bridge.GetNumDevices(count);
        EXPECT_EQ(count, 0u);
        if (listed != kBridgeSuccess) {
            EXPECT_EQ(listed, kUsbNoLibrary);  // no USB at all here
        }

        std::string text = "old";
        EXPECT_NE(bridge.GetProductString(0, text), kBridgeSuccess);
        EXPECT_EQ(text, "");
        BridgeHandle handle = 5;
        EXPECT_NE(bridge.Open(0, handle), kBridgeSuccess);
        EXPECT_EQ(handle, kInvalidBridgeHandle);

        std::uint8_t buffer[4] = {0xFC, 0xF0, 0xF0, 0xFF};
        std::uint32_t moved = 7;
        for (BridgeHandle bad : {kInvalidBridgeHandle, 0, 1, 12345}) {
            EXPECT_EQ(bridge.Write(bad, buffer, 4, moved), kUsbInvalidHandle);
            EXPECT_EQ(moved, 0u);
            moved = 7;
            EXPECT_EQ(bridge.Read(bad, buffer, 4, moved), kUsbInvalidHandle);
            EXPECT_EQ(moved, 0u);
            // Closing after an unplug passes -1; it must be harmless.
            EXPECT_EQ(bridge.Close(bad), kUsbInvalidHandle);
        }
    }
}

TEST(LibusbBridgeWithoutWriter, TimeoutsAreKeptAsSetZeroIncluded) {
    LibusbBridge bridge(Ids(0xFFFE, 0xFFFD));
    std::uint32_t readMs = 0, writeMs = 0;
    ASSERT_EQ(bridge.GetTimeouts(readMs, writeMs), kBridgeSuccess);
    EXPECT_GT(readMs, 0u);
    EXPECT_GT(writeMs, 0u);
    // The link sets 0 for the direction it does not use; it reads back as set, and a
    // transfer never waits for ever on it (it is bounded by kLongestWaitMs).
    ASSERT_EQ(bridge.SetTimeouts(3000, 0), kBridgeSuccess);
    ASSERT_EQ(bridge.GetTimeouts(readMs, writeMs), kBridgeSuccess);
    EXPECT_EQ(readMs, 3000u);
    EXPECT_EQ(writeMs, 0u);
}

TEST(LibusbBridgeWithoutWriter, EventsReachTheListenerOnlyThroughDeliverEvents) {
    LibusbBridge bridge(Ids(0xFFFE, 0xFFFD));
    int heard = 0;
    bridge.SetEventListener([&](DeviceEvent) { ++heard; });
    bridge.DeliverEvents();  // nothing queued: nothing delivered
    EXPECT_EQ(heard, 0);
}

#ifdef TAV_HAVE_UMOCKDEV

// The bridge's descriptors: device, then configuration 1 with interface 0 of vendor class
// and its bulk OUT 0x01 and bulk IN 0x82 endpoints of 64-byte packets.
constexpr char kWriterDescriptors[] =
    "12010002000000"
    "40"
    "C410"
    "61EA"
    "0001"
    "010203"
    "01"
    "0902"
    "2000"
    "010100"
    "80"
    "32"
    "0904"
    "00"
    "00"
    "02"
    "FF"
    "00"
    "00"
    "02"
    "0705"
    "01"
    "02"
    "4000"
    "00"
    "0705"
    "82"
    "02"
    "4000"
    "00";

// A bridge at a place on bus 1 in umockdev's record format; ids in upper-case hex.
std::string DeviceRecord(const std::string& location, int device, const std::string& vendor,
                         const std::string& product, const std::string& name,
                         const std::string& serial = {}) {
    const std::string descriptors = std::string(kWriterDescriptors)
                                        .replace(16, 8,
                                                 vendor.substr(2, 2) + vendor.substr(0, 2) +
                                                     product.substr(2, 2) + product.substr(0, 2));
    char node[32];
    std::snprintf(node, sizeof node, "bus/usb/001/%03d", device);
    return "P: /devices/pci0000:00/0000:00:14.0/usb1/" + location + "\n" + "N: " + node + "=" +
           descriptors + "\n" + "E: DEVNAME=/dev/" + node + "\n" +
           "E: DEVTYPE=usb_device\nE: DRIVER=usb\nE: SUBSYSTEM=usb\n"
           "E: BUSNUM=001\nE: DEVNUM=" +
           std::string(node).substr(12) + "\n" +
           "A: busnum=1\nA: devnum=" + std::to_string(device) + "\n" +
           "A: bConfigurationValue=1\nA: speed=12\n" + "H: descriptors=" + descriptors + "\n" +
           "A: idVendor=" + vendor + "\nA: idProduct=" + product + "\n" + "A: product=" + name +
           "\n" + (serial.empty() ? "" : "A: serial=" + serial + "\n") + "\n";
}

// Whether umockdev's preload library redirects this process's view of sysfs and /dev.
bool InTestbedProcess() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "libumockdev-preload") != nullptr;
}

class UmockdevBridge : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!InTestbedProcess())
            GTEST_SKIP() << "needs umockdev-wrapper (the ctest entry usb_under_umockdev runs it)";
        testbed_ = umockdev_testbed_new();
    }
    void TearDown() override {
        if (testbed_) g_object_unref(testbed_);
    }
    void Add(const std::string& record) {
        GError* error = nullptr;
        ASSERT_TRUE(umockdev_testbed_add_from_string(testbed_, record.c_str(), &error))
            << (error ? error->message : "");
    }

    UMockdevTestbed* testbed_ = nullptr;
};

TEST_F(UmockdevBridge, ListsWritersByIdWithTheirProductStrings) {
    Add(DeviceRecord("1-2", 2, "10C4", "EA61", "Tav Writer 244"));
    Add(DeviceRecord("1-3", 3, "10C4", "EA60", "Other bridge"));
    Add(DeviceRecord("1-4", 4, "10C4", "EA61", "Tav Writer 244 B"));
    LibusbBridge bridge(Ids(0x10C4, 0xEA61));
    std::uint32_t count = 0;
    ASSERT_EQ(bridge.GetNumDevices(count), kBridgeSuccess);
    ASSERT_EQ(count, 2u);
    std::vector<std::string> names(2);
    EXPECT_EQ(bridge.GetProductString(0, names[0]), kBridgeSuccess);
    EXPECT_EQ(bridge.GetProductString(1, names[1]), kBridgeSuccess);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Tav Writer 244", "Tav Writer 244 B"}));
    std::string text;
    EXPECT_EQ(bridge.GetProductString(2, text), kUsbDeviceNotFound);

    // Other ids from the settings find the other bridge.
    LibusbBridge other(Ids(0x10C4, 0xEA60));
    ASSERT_EQ(other.GetNumDevices(count), kBridgeSuccess);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(other.GetProductString(0, text), kBridgeSuccess);
    EXPECT_EQ(text, "Other bridge");
}

TEST_F(UmockdevBridge, NamesEachWriterByItsBusPlaceAndSerial) {
    Add(DeviceRecord("1-2", 2, "10C4", "EA61", "Tav Writer 244", "TW000142"));
    Add(DeviceRecord("1-6", 6, "10C4", "EA61", "Tav Writer 244"));
    LibusbBridge bridge(Ids(0x10C4, 0xEA61));
    std::uint32_t count = 0;
    ASSERT_EQ(bridge.GetNumDevices(count), kBridgeSuccess);
    ASSERT_EQ(count, 2u);
    std::vector<std::pair<std::string, std::string>> keys;
    for (std::uint32_t index = 0; index < count; ++index) {
        DeviceKey key;
        EXPECT_EQ(bridge.GetDeviceKey(index, key), kBridgeSuccess);
        keys.emplace_back(key.place, key.serial);
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::pair<std::string, std::string>>{{"1-2", "TW000142"},
                                                                      {"1-6", ""}}));
    DeviceKey none{"old", "old"};
    EXPECT_EQ(bridge.GetDeviceKey(2, none), kUsbDeviceNotFound);
    EXPECT_EQ(none.place, "");
}

TEST_F(UmockdevBridge, OpenThatTheBridgeDoesNotAnswerFailsAndLeavesNothingOpen) {
    // The testbed answers no control request, so the bridge's "open" request fails: open
    // must report it and hand out no handle, and can be tried again.
    Add(DeviceRecord("1-2", 2, "10C4", "EA61", "Tav Writer 244"));
    LibusbBridge bridge(Ids(0x10C4, 0xEA61));
    std::uint32_t count = 0;
    ASSERT_EQ(bridge.GetNumDevices(count), kBridgeSuccess);
    ASSERT_EQ(count, 1u);
    for (int attempt = 0; attempt < 2; ++attempt) {
        BridgeHandle handle = 0;
        EXPECT_EQ(bridge.Open(0, handle), kUsbDeviceIoFailed);
        EXPECT_EQ(handle, kInvalidBridgeHandle);
    }
}

// The bridge's side of one exchange in umockdev's usbdevfs replay format: the "open"
// control request, the firmware-version request on bulk OUT 0x01, its reply in one packet on
// bulk IN 0x82 (two bytes more than the reply), and the "close" control request.  A request
// that differs in any byte finds no match and fails.
constexpr char kExchange[] =
    "@DEV /dev/bus/usb/001/002 (usbdevfs)\n"
    "USBDEVFS_REAPURBNDELAY 0 2 0 0 0 8 0 0 4002020000000000\n"
    "USBDEVFS_REAPURBNDELAY 0 3 1 0 0 4 4 0 FCF0F0FF\n"
    " USBDEVFS_REAPURBNDELAY 0 3 130 0 0 64 6 0 EC033701AABB\n"
    "USBDEVFS_REAPURBNDELAY 0 2 0 0 0 8 0 0 4002040000000000\n";

TEST_F(UmockdevBridge, OpensExchangesAndClosesWithTheBridgeRequests) {
    Add(DeviceRecord("1-2", 2, "10C4", "EA61", "Tav Writer 244"));
    test::TempDir dir;
    test::WriteFile(dir / "writer.ioctl", kExchange);
    GError* error = nullptr;
    ASSERT_TRUE(umockdev_testbed_load_ioctl(testbed_, "/dev/bus/usb/001/002",
                                            (dir / "writer.ioctl").c_str(), &error))
        << (error ? error->message : "");

    LibusbBridge bridge(Ids(0x10C4, 0xEA61));
    std::uint32_t count = 0;
    ASSERT_EQ(bridge.GetNumDevices(count), kBridgeSuccess);
    ASSERT_EQ(count, 1u);
    BridgeHandle handle = kInvalidBridgeHandle;
    ASSERT_EQ(bridge.Open(0, handle), kBridgeSuccess);
    EXPECT_NE(handle, kInvalidBridgeHandle);

    const std::uint8_t request[4] = {0xFC, 0xF0, 0xF0, 0xFF};
    std::uint32_t moved = 0;
    ASSERT_EQ(bridge.SetTimeouts(0, 1000), kBridgeSuccess);
    EXPECT_EQ(bridge.Write(handle, request, 4, moved), kBridgeSuccess);
    EXPECT_EQ(moved, 4u);

    // The packet brought six bytes; the four asked for now, the other two on the next read,
    // with no byte lost in between.
    std::uint8_t reply[4] = {};
    ASSERT_EQ(bridge.SetTimeouts(3000, 0), kBridgeSuccess);
    EXPECT_EQ(bridge.Read(handle, reply, 4, moved), kBridgeSuccess);
    EXPECT_EQ(moved, 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(reply, reply + 4),
              (std::vector<std::uint8_t>{0xEC, 0x03, 0x37, 0x01}));
    std::uint8_t rest[2] = {};
    EXPECT_EQ(bridge.Read(handle, rest, 2, moved), kBridgeSuccess);
    EXPECT_EQ(moved, 2u);
    EXPECT_EQ(rest[0], 0xAA);
    EXPECT_EQ(rest[1], 0xBB);

    EXPECT_EQ(bridge.Close(handle), kBridgeSuccess);
    EXPECT_EQ(bridge.Close(handle), kUsbInvalidHandle);
    EXPECT_EQ(bridge.Write(handle, request, 4, moved), kUsbInvalidHandle);
}

// Waits, bounded, until the bridge's thread has queued an event.
class EventWaiter {
  public:
    explicit EventWaiter(LibusbBridge& bridge) : bridge_(bridge) {
        bridge.SetWakeup([this] {
            std::lock_guard lock(mutex_);
            ++wakeups_;
            woken_.notify_all();
        });
        bridge.SetEventListener([this](DeviceEvent event) { events.push_back(event); });
    }
    ~EventWaiter() { bridge_.SetWakeup({}); }
    // Delivers what has come within the bound.
    void WaitFor(std::size_t total) {
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (events.size() < total && std::chrono::steady_clock::now() < until) {
            std::unique_lock lock(mutex_);
            woken_.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + 100ms),
                              [&] { return wakeups_ > 0; });
            wakeups_ = 0;
            lock.unlock();
            bridge_.DeliverEvents();
        }
    }
    std::vector<DeviceEvent> events;

  private:
    LibusbBridge& bridge_;
    std::mutex mutex_;
    std::condition_variable woken_;
    int wakeups_ = 0;
};

TEST_F(UmockdevBridge, PlugAndUnplugReachTheWindowThread) {
    for (bool polling : {false, true}) {
        SCOPED_TRACE(polling ? "polling" : "hotplug");
        LibusbBridge bridge(Ids(0x10C4, 0xEA61, polling));
        EXPECT_EQ(bridge.UsesHotplug(), !polling);
        EventWaiter waiter(bridge);
        Add(DeviceRecord("1-5", 5, "10C4", "EA61", "Tav Writer 244"));
        const std::string syspath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-5";
        umockdev_testbed_uevent(testbed_, syspath.c_str(), "add");
        waiter.WaitFor(1);
        ASSERT_GE(waiter.events.size(), 1u);
        EXPECT_EQ(waiter.events[0], DeviceEvent::Arrival);

        umockdev_testbed_uevent(testbed_, syspath.c_str(), "remove");
        umockdev_testbed_remove_device(testbed_, syspath.c_str());
        waiter.WaitFor(2);
        ASSERT_EQ(waiter.events.size(), 2u);
        EXPECT_EQ(waiter.events[1], DeviceEvent::Removal);
    }
}

#endif  // TAV_HAVE_UMOCKDEV

}  // namespace
}  // namespace tav::usb

#endif  // TAV_HAVE_USB
