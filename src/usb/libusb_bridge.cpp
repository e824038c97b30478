/*
 * Drives the Writer's USB bridge through libusb: lists devices that match the vendor and product
 * ids read from the settings file, opens one by claiming its vendor-class interface 0, and moves
 * bytes over its bulk endpoints under read and write timeouts. Listing, opening and transfers run
 * on the caller's thread, and Open, GetProductString and GetDeviceKey take indexes into the last
 * listing, which Open builds itself when none exists yet. A background thread watches for
 * plugging, either through libusb's hotplug callback or by polling locations, and queues events
 * under eventMutex_. The window's thread is woken and collects them with DeliverEvents.
 */
#include "usb/libusb_bridge.h"

#include <libusb.h>

#include <algorithm>
#include <climits>
#include <fstream>

#include "common/cformat.h"
#include "common/ini_file.h"
#include "usb/usb_bridge.h"

namespace tav::usb {

namespace {

// Looked up in the base folder passed to LoadUsbIds.
constexpr char kSettingsFile[] = "tavwriter.ini";
constexpr char kUsbSection[] = "Usb";
constexpr std::uint8_t kBridgeInterface = 0;
constexpr std::uint8_t kVendorClass = 0xFF;
// A long read is split into transfers of at most this many bytes.
constexpr std::uint32_t kLargestTransfer = 16384;
// Events waiting for the window's thread; older ones are dropped beyond this, which is
// harmless because every event makes the window list the Writers afresh.
constexpr std::size_t kMostQueuedEvents = 64;
// Longest time one event-handling call waits, which bounds how long the destructor waits for the
// hotplug thread to see stop_.
constexpr std::chrono::milliseconds kEventSlice{200};

// Out-of-range values fall back, e.g. 70000 is above 0xFFFF and so gives the fallback, not a
// truncated id.
std::uint16_t IdSetting(const std::filesystem::path& file, const char* key,
                        std::uint16_t fallback) {
    const std::uint32_t value = ReadProfileInt(file, kUsbSection, key, fallback);
    return value <= 0xFFFF ? static_cast<std::uint16_t>(value) : fallback;
}

// The name the system gives the device's place on the bus, e.g. "1-2.3".
std::string Location(libusb_device* device) {
    // libusb reports an error instead of a partial path when the hub chain is deeper than eight.
    std::uint8_t ports[8];
    // A negative depth on error skips the loop, leaving only the bus number.
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    std::string location = std::to_string(libusb_get_bus_number(device));
    // Appended piece by piece: GCC 12 at -O3 mistakes a temporary sum for an overlapping copy.
    for (int i = 0; i < depth; ++i) {
        // Bus 1 with ports {2, 3} builds "1", then "1-2", then "1-2.3".
        location += i == 0 ? '-' : '.';
        location += std::to_string(ports[i]);
    }
    return location;
}

// A text attribute of the device as the kernel keeps it ("product", "serial"): readable
// without opening the device, and so also for a Writer this user may not open.
std::string SysfsText(const std::string& location, const char* attribute) {
    // The location doubles as the sysfs directory name of the device.
    std::ifstream in("/sys/bus/usb/devices/" + location + "/" + attribute, std::ios::binary);
    std::string text;
    // A missing file or an empty first line gives an empty text; only the first line is read.
    if (!in || !std::getline(in, text)) return {};
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string DescriptorText(libusb_device_handle* handle, std::uint8_t index) {
    // Index 0 means the device has no such string.
    if (index == 0) return {};
    unsigned char text[256] = {};
    // One byte is kept back so the buffer stays terminated; a negative length from a failed read
    // gives an empty text.
    const int length = libusb_get_string_descriptor_ascii(handle, index, text, sizeof text - 1);
    return length > 0 ? std::string(reinterpret_cast<char*>(text), length) : std::string();
}

// Opens the device only long enough to read the product string; any failure gives an empty text.
std::string DescriptorProduct(libusb_device* device) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) != 0 || descriptor.iProduct == 0)
        return {};
    libusb_device_handle* handle = nullptr;
    if (libusb_open(device, &handle) != 0) return {};
    std::string text = DescriptorText(handle, descriptor.iProduct);
    libusb_close(handle);
    return text;
}

// The window recognises a permission failure by Bridge::kAccessDenied, so the two must stay equal.
static_assert(kUsbAccessDenied == Bridge::kAccessDenied, "the window tells no permission by it");

// Only a libusb error code is mapped: permission, device gone or not found, and every other error
// as an I/O failure.
BridgeStatus OpenStatus(int error) {
    switch (error) {
        case LIBUSB_ERROR_ACCESS:
            return kUsbAccessDenied;
        case LIBUSB_ERROR_NO_DEVICE:
        case LIBUSB_ERROR_NOT_FOUND:
            return kUsbDeviceNotFound;
        default:
            return kUsbDeviceIoFailed;
    }
}

}  // namespace

// Starts from the defaults in UsbIds and replaces each with VendorId or ProductId from the Usb
// section when that setting is present and fits in 16 bits.
UsbIds LoadUsbIds(const std::filesystem::path& baseFolder) {
    const std::filesystem::path file = baseFolder / kSettingsFile;
    UsbIds ids;
    ids.vendor = IdSetting(file, "VendorId", ids.vendor);
    ids.product = IdSetting(file, "ProductId", ids.product);
    return ids;
}

// Runs on the adapter's thread inside libusb's event handling: it only queues the event.
struct HotplugEntry {
    // Any event other than an arrival is reported as a removal; the device itself is not looked
    // at.
    static int Callback(libusb_context*, libusb_device*, libusb_hotplug_event event, void* self) {
        static_cast<LibusbBridge*>(self)->QueueEvent(event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED
                                                         ? DeviceEvent::Arrival
                                                         : DeviceEvent::Removal);
        return 0;  // stay registered
    }
};

std::string LibusbVersion() {
    // libusb returns a static version record, so nothing is freed.
    const libusb_version* v = libusb_get_version();
    return Format("%u.%u.%u", static_cast<unsigned>(v->major), static_cast<unsigned>(v->minor),
                  static_cast<unsigned>(v->micro));
}

// An empty folder means the current directory; if that cannot be read, ec is set and the empty
// path leaves the settings file name relative.
std::unique_ptr<LibusbBridge> MakeUsbBridge(const std::filesystem::path& baseFolder) {
    std::error_code ec;
    const std::filesystem::path base =
        baseFolder.empty() ? std::filesystem::current_path(ec) : baseFolder;
    LibusbBridge::Options options;
    options.ids = LoadUsbIds(base);
    return std::make_unique<LibusbBridge>(options);
}

LibusbBridge::LibusbBridge() : LibusbBridge(Options{}) {}

// If libusb_init fails, context_ stays null, no thread starts, and every call that needs libusb
// returns kUsbNoLibrary.
LibusbBridge::LibusbBridge(Options options) : options_(options) {
    if (libusb_init(&context_) != 0) {
        context_ = nullptr;
        return;
    }
    // Hotplug is used only when libusb supports it and polling is not forced; the callback only
    // fires for the configured vendor and product ids.
    if (!options_.forcePolling && libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
        libusb_hotplug_callback_handle handle = 0;
        const int events = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;
        // With flags 0 the Writers already present raise no arrival, and hotplugHandle_ stays 0
        // when registration fails, which selects polling.
        if (libusb_hotplug_register_callback(
                context_, static_cast<libusb_hotplug_event>(events),
                static_cast<libusb_hotplug_flag>(0), options_.ids.vendor, options_.ids.product,
                LIBUSB_HOTPLUG_MATCH_ANY, &HotplugEntry::Callback, this, &handle) == LIBUSB_SUCCESS)
            hotplugHandle_ = handle;
    }
    // The Writers present at start are not news; taken here so that a Writer plugged in
    // while the thread starts is still reported.
    if (hotplugHandle_ == 0) PollOnce(polledAtStart_, false);
    // Started last, after polledAtStart_ is filled, since EventLoop reads it as its first
    // snapshot.
    eventThread_ = std::thread([this] { EventLoop(); });
}

LibusbBridge::~LibusbBridge() {
    // Set first so the event thread leaves its loop within one slice or one 50 ms sleep.
    stop_ = true;
    if (context_ && hotplugHandle_ != 0)
        libusb_hotplug_deregister_callback(context_, hotplugHandle_);
    // Joined before the handles close and before libusb_exit, so no callback or poll runs while
    // libusb is torn down.
    if (eventThread_.joinable()) eventThread_.join();
    std::vector<BridgeHandle> handles;
    // Handles are copied out first because Close erases from open_, which would invalidate the
    // loop.
    for (const auto& [handle, writer] : open_) handles.push_back(handle);
    for (BridgeHandle handle : handles) Close(handle);
    // Drops the device references taken by GetNumDevices before the context they belong to goes
    // away.
    ClearListing();
    if (context_) libusb_exit(context_);
}

// ---------------------------------------------------------------------------------------
// Listing

std::vector<libusb_device*> LibusbBridge::MatchingDevices(libusb_device*** list) {
    // The returned pointers stay valid only until the caller frees *list with
    // libusb_free_device_list.
    std::vector<libusb_device*> matching;
    *list = nullptr;
    // A negative count on error skips the loop and leaves an empty result.
    const ssize_t n = libusb_get_device_list(context_, list);
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor((*list)[i], &descriptor) == 0 &&
            descriptor.idVendor == options_.ids.vendor &&
            descriptor.idProduct == options_.ids.product)
            matching.push_back((*list)[i]);
    }
    return matching;
}

// Each listed device holds one reference taken in GetNumDevices, released here, and listed_ is
// cleared so Open relists.
void LibusbBridge::ClearListing() {
    for (Listed& listed : listing_) libusb_unref_device(listed.device);
    listing_.clear();
    listed_ = false;
}

// Rebuilds the listing from scratch, so indexes from an earlier call may name different devices
// afterwards.
BridgeStatus LibusbBridge::GetNumDevices(std::uint32_t& count) {
    count = 0;
    if (!context_) return kUsbNoLibrary;
    ClearListing();
    libusb_device** list = nullptr;
    for (libusb_device* device : MatchingDevices(&list)) {
        Listed listed;
        // The extra reference keeps the device alive after the device list is freed below.
        listed.device = libusb_ref_device(device);
        listed.location = Location(device);
        // Opening without claiming tells whether this user may use the Writer at all.
        libusb_device_handle* probe = nullptr;
        const int opened = libusb_open(device, &probe);
        // The kernel's serial is read whether or not the open succeeded; the descriptor is only
        // asked when it is empty and the probe is open.
        listed.serial = SysfsText(listed.location, "serial");
        if (opened == 0) {
            libusb_device_descriptor descriptor{};
            if (listed.serial.empty() && libusb_get_device_descriptor(device, &descriptor) == 0)
                listed.serial = DescriptorText(probe, descriptor.iSerialNumber);
            libusb_close(probe);
        }
        // Only a permission error marks the Writer; other open failures list it as usable.
        listed.accessDenied = opened == LIBUSB_ERROR_ACCESS;
        listing_.push_back(std::move(listed));
    }
    if (list) libusb_free_device_list(list, 1);
    listed_ = true;

    std::set<std::string> present;
    for (const Listed& listed : listing_) {
        present.insert(listed.location);
        // Each location is announced once while it stays plugged, e.g. a Writer at "1-2" without
        // permission raises one notice however often the list is rebuilt.
        if (!listed.accessDenied || noticed_.count(listed.location)) continue;
        noticed_.insert(listed.location);
        if (noticeListener_)
            noticeListener_(Format(
                "The Tav Writer on USB port %s cannot be opened: this user has no permission "
                "for it.\nInstall the udev rules of Tav Writer (70-tavwriter.rules, see the "
                "README), then unplug the Writer and plug it in again.",
                listed.location.c_str()));
    }
    // Locations no longer listed are forgotten, so unplugging and replugging without permission
    // raises the notice again.
    std::erase_if(noticed_, [&](const std::string& at) { return !present.count(at); });
    count = static_cast<std::uint32_t>(listing_.size());
    return kBridgeSuccess;
}

// Tries the kernel's product text, then the device descriptor (only when the device may be
// opened), then a fixed text such as "USB device 0ABC:0001".
BridgeStatus LibusbBridge::GetProductString(std::uint32_t index, std::string& text) {
    text.clear();
    if (!context_) return kUsbNoLibrary;
    if (index >= listing_.size()) return kUsbDeviceNotFound;
    const Listed& listed = listing_[index];
    text = SysfsText(listed.location, "product");
    if (text.empty() && !listed.accessDenied) text = DescriptorProduct(listed.device);
    if (text.empty())
        text = Format("USB device %04X:%04X", options_.ids.vendor, options_.ids.product);
    if (listed.accessDenied) text += " (no permission)";
    return kBridgeSuccess;
}

// Place and serial come from the last listing; the index must be one counted by the most recent
// GetNumDevices.
BridgeStatus LibusbBridge::GetDeviceKey(std::uint32_t index, DeviceKey& key) {
    key = {};
    if (!context_) return kUsbNoLibrary;
    if (index >= listing_.size()) return kUsbDeviceNotFound;
    key.place = listing_[index].location;
    key.serial = listing_[index].serial;
    return kBridgeSuccess;
}

// ---------------------------------------------------------------------------------------
// Open and close

BridgeStatus LibusbBridge::Open(std::uint32_t index, BridgeHandle& handle) {
    handle = kInvalidBridgeHandle;
    if (!context_) return kUsbNoLibrary;
    // Open lists the Writers itself only when no listing exists; an existing one is used as it
    // stands.
    if (!listed_) {
        std::uint32_t count = 0;
        GetNumDevices(count);
    }
    if (index >= listing_.size()) return kUsbDeviceNotFound;
    libusb_device* device = listing_[index].device;

    OpenWriter writer;
    libusb_config_descriptor* config = nullptr;
    // Only the active configuration is searched, and an error here leaves nothing open.
    if (libusb_get_active_config_descriptor(device, &config) != 0) return kUsbDeviceIoFailed;
    // The search stops at the first interface that yields both endpoints.
    for (int i = 0; i < config->bNumInterfaces && writer.endpointIn == 0; ++i) {
        if (config->interface[i].num_altsetting < 1) continue;
        const libusb_interface_descriptor& setting = config->interface[i].altsetting[0];
        // Only alternate setting 0 of interface 0 with the vendor class qualifies.
        if (setting.bInterfaceNumber != kBridgeInterface || setting.bInterfaceClass != kVendorClass)
            continue;
        std::uint8_t in = 0, out = 0;
        std::uint32_t packetIn = 0;
        for (int e = 0; e < setting.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
            // Interrupt, control and isochronous endpoints are ignored; the first bulk endpoint in
            // each direction is taken.
            if ((endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK)
                continue;
            if ((endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN) {
                if (in == 0) {
                    in = endpoint.bEndpointAddress;
                    // The low 11 bits hold the packet size, e.g. 0x0200 gives 512; the bits above
                    // are not part of the size.
                    packetIn = endpoint.wMaxPacketSize & 0x7FF;
                }
            } else if (out == 0) {
                out = endpoint.bEndpointAddress;
            }
        }
        if (in != 0 && out != 0) {
            writer.endpointIn = in;
            writer.endpointOut = out;
            // A reported size of 0 is replaced by 64, so Read never divides by zero.
            writer.packetIn = packetIn ? packetIn : 64;
        }
    }
    libusb_free_config_descriptor(config);
    // The descriptor is already freed here, and a device without the bulk pair is never opened.
    if (writer.endpointIn == 0) return kUsbNotAWriter;

    const int opened = libusb_open(device, &writer.handle);
    // Failures are mapped through OpenStatus, so permission problems come back as
    // kUsbAccessDenied.
    if (opened != 0) return OpenStatus(opened);
    // A kernel driver that took the interface lends it to us and gets it back at close.
    if (libusb_kernel_driver_active(writer.handle, kBridgeInterface) == 1)
        writer.reattach = libusb_detach_kernel_driver(writer.handle, kBridgeInterface) == 0;
    // The open request is sent only after the claim succeeds, and a failed request releases the
    // claim again.
    int result = libusb_claim_interface(writer.handle, kBridgeInterface);
    if (result == 0) {
        result =
            libusb_control_transfer(writer.handle, kBridgeRequestType, kBridgeRequest, kBridgeOpen,
                                    kBridgeInterface, nullptr, 0, Bounded(writeTimeoutMs_));
        if (result < 0) libusb_release_interface(writer.handle, kBridgeInterface);
    }
    // Every failure after libusb_open gives the interface back to its kernel driver and closes the
    // device, so nothing stays claimed.
    if (result < 0) {
        if (writer.reattach) libusb_attach_kernel_driver(writer.handle, kBridgeInterface);
        libusb_close(writer.handle);
        return OpenStatus(result);
    }

    // Handles count up and skip -1 and 0, so an old handle never names a new Writer.
    while (nextHandle_ <= 0 || open_.count(nextHandle_))
        nextHandle_ = nextHandle_ == INT32_MAX ? 1 : nextHandle_ + 1;
    handle = nextHandle_++;
    // The handle owns the open device until Close erases it.
    open_.emplace(handle, std::move(writer));
    return kBridgeSuccess;
}

// Returns a pointer into open_, valid until that entry is erased.
LibusbBridge::OpenWriter* LibusbBridge::Find(BridgeHandle handle) {
    const auto it = open_.find(handle);
    return it == open_.end() ? nullptr : &it->second;
}

// Reverses Open: close request, release, return to the kernel driver, close, then the entry is
// erased last since writer points into it.
BridgeStatus LibusbBridge::Close(BridgeHandle handle) {
    OpenWriter* writer = Find(handle);
    if (!writer) return kUsbInvalidHandle;
    // The Writer may be gone already; the handle is released all the same.
    libusb_control_transfer(writer->handle, kBridgeRequestType, kBridgeRequest, kBridgeClose,
                            kBridgeInterface, nullptr, 0, Bounded(writeTimeoutMs_));
    // Release and reattach run whether or not the close request reached the Writer.
    libusb_release_interface(writer->handle, kBridgeInterface);
    if (writer->reattach) libusb_attach_kernel_driver(writer->handle, kBridgeInterface);
    libusb_close(writer->handle);
    open_.erase(handle);
    return kBridgeSuccess;
}

// ---------------------------------------------------------------------------------------
// Transfers.  libusb's synchronous transfers cancel a transfer that timed out and wait for
// the cancellation to complete before they return, reporting the bytes that did arrive, so
// no transfer is left in flight and no received byte is lost.

BridgeStatus LibusbBridge::Write(BridgeHandle handle, const std::uint8_t* buffer,
                                 std::uint32_t size, std::uint32_t& written) {
    written = 0;
    OpenWriter* writer = Find(handle);
    if (!writer) return kUsbInvalidHandle;
    // libusb takes an int length, so anything above INT_MAX is refused rather than cut short.
    if ((buffer == nullptr && size != 0) || size > INT_MAX) return kUsbInvalidParameter;
    // An empty write succeeds without touching the bus.
    if (size == 0) return kBridgeSuccess;
    int sent = 0;
    const int result =
        libusb_bulk_transfer(writer->handle, writer->endpointOut, const_cast<std::uint8_t*>(buffer),
                             static_cast<int>(size), &sent, Bounded(writeTimeoutMs_));
    // Bytes sent are reported even when the transfer fails or times out.
    written = static_cast<std::uint32_t>(std::max(sent, 0));
    switch (result) {
        case LIBUSB_SUCCESS:
            // A complete transfer that sent fewer bytes than asked counts as a write error.
            return written == size ? kBridgeSuccess : kUsbWriteError;
        case LIBUSB_ERROR_TIMEOUT:
            return kUsbWriteTimedOut;
        case LIBUSB_ERROR_NO_DEVICE:
            return kUsbDeviceNotFound;
        default:
            return kUsbWriteError;
    }
}

// Fills buffer up to wanted bytes, first from pending and then from bulk transfers, all within one
// read timeout counted from the start of the call.
BridgeStatus LibusbBridge::Read(BridgeHandle handle, std::uint8_t* buffer, std::uint32_t wanted,
                                std::uint32_t& got) {
    got = 0;
    OpenWriter* writer = Find(handle);
    if (!writer) return kUsbInvalidHandle;
    if (buffer == nullptr && wanted != 0) return kUsbInvalidParameter;

    // Bytes left over from a packet that brought more than an earlier read asked for.
    while (got < wanted && !writer->pending.empty()) {
        // Pending bytes are consumed in arrival order, before any new transfer.
        buffer[got++] = writer->pending.front();
        writer->pending.pop_front();
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(Bounded(readTimeoutMs_));
    BridgeStatus status = kBridgeSuccess;
    std::vector<std::uint8_t> chunk;
    while (got < wanted) {
        // Rounded up so a remainder under one millisecond still counts as 1 ms; at 0 or below the
        // read ends, since libusb takes 0 as no timeout.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            status = kUsbReadTimedOut;
            break;
        }
        // Whole packets only: the device may send a full packet, and a shorter buffer would
        // overflow.
        const std::uint32_t need = std::min(wanted - got, kLargestTransfer);
        // Rounds up to whole packets, e.g. 3 bytes wanted with 64-byte packets gives a 64-byte
        // buffer; a 40000-byte read runs as 16384, 16384 and 7232.
        chunk.resize((need + writer->packetIn - 1) / writer->packetIn * writer->packetIn);
        int received = 0;
        const int result = libusb_bulk_transfer(writer->handle, writer->endpointIn, chunk.data(),
                                                static_cast<int>(chunk.size()), &received,
                                                static_cast<unsigned>(left.count()));
        const std::uint32_t arrived = static_cast<std::uint32_t>(std::max(received, 0));
        // Only what the caller still needs is copied; any excess arrival goes to pending for the
        // next Read.
        const std::uint32_t used = std::min(arrived, wanted - got);
        std::copy_n(chunk.begin(), used, buffer + got);
        got += used;
        // Received bytes are kept even when the transfer then reports an error.
        writer->pending.insert(writer->pending.end(), chunk.begin() + used,
                               chunk.begin() + arrived);
        // A short packet on success loops again for the rest until the deadline.
        if (result == LIBUSB_SUCCESS) continue;
        status = result == LIBUSB_ERROR_TIMEOUT     ? kUsbReadTimedOut
                 : result == LIBUSB_ERROR_NO_DEVICE ? kUsbDeviceNotFound
                                                    : kUsbReadError;
        break;
    }
    // Part of a reply is not a reply: the caller learns how much came, with a failure.
    return got == wanted ? kBridgeSuccess : status;
}

// Stored only; each later transfer reads them when it starts.
BridgeStatus LibusbBridge::SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) {
    readTimeoutMs_ = readMs;
    writeTimeoutMs_ = writeMs;
    return kBridgeSuccess;
}

BridgeStatus LibusbBridge::GetTimeouts(std::uint32_t& readMs, std::uint32_t& writeMs) {
    readMs = readTimeoutMs_;
    writeMs = writeTimeoutMs_;
    return kBridgeSuccess;
}

// ---------------------------------------------------------------------------------------
// Plug and unplug

void LibusbBridge::SetEventListener(std::function<void(DeviceEvent)> listener) {
    // Not locked: the listener is only called from DeliverEvents, on the thread that calls it.
    listener_ = std::move(listener);
}

void LibusbBridge::SetWakeup(std::function<void()> wakeup) {
    // Locked because QueueEvent reads wakeup_ on the event thread.
    std::lock_guard lock(eventMutex_);
    wakeup_ = std::move(wakeup);
}

void LibusbBridge::SetNoticeListener(std::function<void(const std::string&)> listener) {
    noticeListener_ = std::move(listener);
}

// Must be called on the window's thread, usually after the wakeup; the queue is swapped out so
// listeners run without the lock held.
void LibusbBridge::DeliverEvents() {
    std::deque<DeviceEvent> events;
    {
        std::lock_guard lock(eventMutex_);
        // Events queued while these are delivered wait for the next call.
        events.swap(events_);
    }
    for (DeviceEvent event : events)
        if (listener_) listener_(event);
}

// Called on the event thread, from the hotplug callback or from PollOnce.
void LibusbBridge::QueueEvent(DeviceEvent event) {
    std::function<void()> wakeup;
    {
        std::lock_guard lock(eventMutex_);
        // At 64 events the oldest is dropped before the new one goes in.
        if (events_.size() >= kMostQueuedEvents) events_.pop_front();
        events_.push_back(event);
        wakeup = wakeup_;
    }
    // Called after the lock is released, so the mutex is not held while the window's code runs.
    if (wakeup) wakeup();
}

// Compares the locations now present with the previous snapshot, e.g. {"1-2"} before and {"1-3"}
// now queue one arrival and one removal.
void LibusbBridge::PollOnce(std::set<std::string>& present, bool report) {
    libusb_device** list = nullptr;
    std::set<std::string> now;
    for (libusb_device* device : MatchingDevices(&list)) now.insert(Location(device));
    if (list) libusb_free_device_list(list, 1);
    // With report false only the snapshot is taken, as at start-up.
    if (report) {
        for (const std::string& at : now)
            if (!present.count(at)) QueueEvent(DeviceEvent::Arrival);
        for (const std::string& at : present)
            if (!now.count(at)) QueueEvent(DeviceEvent::Removal);
    }
    present.swap(now);
}

// Runs on the background thread until stop_ is set, handling hotplug callbacks or polling.
void LibusbBridge::EventLoop() {
    if (hotplugHandle_ != 0) {
        while (!stop_) {
            // Each call waits at most 200 ms, so stop_ is checked at least that often.
            timeval slice{0, static_cast<decltype(timeval::tv_usec)>(kEventSlice.count() * 1000)};
            libusb_handle_events_timeout_completed(context_, &slice, nullptr);
        }
        return;
    }
    // Reached only in polling mode, since hotplug registration needs a context.
    if (!context_) return;
    std::set<std::string> present = polledAtStart_;
    while (!stop_) {
        // Sleeps in 50 ms steps up to the poll interval so the destructor waits at most about 50
        // ms.
        for (auto waited = std::chrono::milliseconds(0); waited < options_.pollInterval && !stop_;
             waited += std::chrono::milliseconds(50))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Skipped once stop_ is set, so no poll runs while the destructor waits.
        if (!stop_) PollOnce(present, true);
    }
}

}  // namespace tav::usb
