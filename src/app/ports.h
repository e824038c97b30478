#pragma once
// The ports through which the core reaches the world outside it.  Front ends and adapters
// implement them; tests implement them with scripted answers and a fake clock.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tav {

class WindowModel;

// ---------------------------------------------------------------------------------------
// Operator: everything that asks the person at the machine.
struct FileDialogRequest {
    bool open = true;              // open dialog; false: save dialog
    std::string title;             // empty: the platform's default title
    std::string filter;            // Windows filter text: "H16 Files (*.h16)|*.h16|All Files (*.*)|*.*||"
    std::string defaultExtension;  // appended when the name typed has none
    std::string initialName;
    bool mustExist = false;        // open dialogs: the file must exist
    bool overwritePrompt = false;  // save dialogs: ask before replacing a file
};

enum class DialogResult { Ok = 1, Cancel = 2 };

// How grave a message is; a message box shows the icon of its kind.
enum class MessageKind {
    Information,  // a prompt, a confirmation, a note
    Warning,      // an alarm, or a value, address or file refused
    Critical,     // a process or the Writer failed, or the Writer cannot be used
};

class Operator {
public:
    virtual ~Operator() = default;
    // A message box with one OK button.  An empty caption means the program's own caption.
    virtual void ShowMessage(const std::string& text, const std::string& caption = {},
                             MessageKind kind = MessageKind::Information) = 0;
    virtual bool AskYesNo(const std::string& text, const std::string& caption = {}) = 0;
    virtual bool AskOkCancel(const std::string& text, const std::string& caption = {}) = 0;
    // A Yes/No question where Yes takes a risk: No is the default button and Esc answers No.
    virtual bool AskYesNoDefaultNo(const std::string& text, const std::string& caption = {}) {
        return AskYesNo(text, caption);
    }
    // The chosen path, or nothing when the operator cancelled.
    virtual std::optional<std::string> ChooseFile(const FileDialogRequest& request) = 0;
    // Runs a sub-dialog until one of its handlers ends it; returns how it ended.
    virtual DialogResult RunModal(WindowModel& dialog) = 0;
    // The wait cursor while the Writer works.
    virtual void SetWaitCursor(bool on) = 0;
    // Starts another program ("open" verb); false when it could not be started.
    virtual bool Launch(const std::string& program) = 0;
    // Lets the window repaint during a long operation (progress bar, message list).
    virtual void Refresh() {}
};

// Shows the wait cursor for the life of the object.
class WaitCursor {
public:
    explicit WaitCursor(Operator& op) : op_(op) { op_.SetWaitCursor(true); }
    ~WaitCursor() { op_.SetWaitCursor(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    Operator& op_;
};

// ---------------------------------------------------------------------------------------
// Clock: local time and waiting.  Tests and the virtual Writer use a clock that never sleeps.
struct LocalTime {
    int year = 1970;  // four digits
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0, minute = 0, second = 0;
    int weekday = 4;  // 0 = Sunday
    int yearDay = 0;  // 0..365
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime Now() = 0;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
    // A monotonic time for bounding loops; advances with Sleep on a virtual clock.
    virtual std::chrono::milliseconds Monotonic() = 0;
};

// ---------------------------------------------------------------------------------------
// Bridge: the eight operations of the USB bridge library.  0 is success and the only status
// the program tests; a closed handle is -1.
using BridgeStatus = int;
using BridgeHandle = std::int32_t;
constexpr BridgeStatus kBridgeSuccess = 0;
constexpr BridgeHandle kInvalidBridgeHandle = -1;

enum class DeviceEvent { Arrival, Removal };

// What names an attached Writer across listings, so that a station keeps its own Writer when
// others are plugged or pulled.
struct DeviceKey {
    std::string place;   // where it is attached: the bus place ("1-2.3"), "sim-N" when virtual
    std::string serial;  // the USB serial number; empty when the device reports none
    // Whether `text` names this Writer (its place or its serial).
    bool Names(const std::string& text) const {
        return !text.empty() && (text == place || text == serial);
    }
};

class Bridge {
public:
    virtual ~Bridge() = default;
    virtual BridgeStatus GetNumDevices(std::uint32_t& count) = 0;
    virtual BridgeStatus GetProductString(std::uint32_t index, std::string& text) = 0;
    virtual BridgeStatus Open(std::uint32_t index, BridgeHandle& handle) = 0;
    virtual BridgeStatus Close(BridgeHandle handle) = 0;
    virtual BridgeStatus Read(BridgeHandle handle, std::uint8_t* buffer, std::uint32_t wanted,
                              std::uint32_t& got) = 0;
    virtual BridgeStatus Write(BridgeHandle handle, const std::uint8_t* buffer,
                               std::uint32_t size, std::uint32_t& written) = 0;
    virtual BridgeStatus SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) = 0;
    virtual BridgeStatus GetTimeouts(std::uint32_t& readMs, std::uint32_t& writeMs) = 0;
    // The key of the device at this index of the last listing.  A bridge that cannot name
    // its devices fails, and its Writers are then told apart by index only.
    static constexpr BridgeStatus kNoDeviceKey = 0xFE;
    // What Open answers when this user has no permission for the device.
    static constexpr BridgeStatus kAccessDenied = 0x10;
    virtual BridgeStatus GetDeviceKey(std::uint32_t /*index*/, DeviceKey& key) {
        key = {};
        return kNoDeviceKey;
    }
    // Plug and unplug events.  The listener is called on the window's thread, from
    // DeliverEvents, never from a thread of the adapter's own.
    virtual void SetEventListener(std::function<void(DeviceEvent)> listener) = 0;
    // Hands pending events to the listener; the front end calls it from its event loop.
    virtual void DeliverEvents() {}
};

// ---------------------------------------------------------------------------------------
// WriterLocks: one station per Writer.  A process holds the lock of the Writer it works with,
// so that two programs never interleave their exchanges with one Writer.  A lock dies with
// the process that holds it.
enum class LockResult {
    Held,    // this process holds the lock now
    InUse,   // another process holds it
    Failed,  // the lock could not be taken at all (reason given)
};

class WriterLocks {
  public:
    virtual ~WriterLocks() = default;
    // Holds the lock named by `key`, letting go first of any other lock this object holds.
    // Holding the same key again does nothing.  On Failed, `reason` says why for the operator.
    virtual LockResult Hold(const std::string& key, std::string& reason) = 0;
    // Lets go of the lock held, if any.
    virtual void Release() = 0;
};

// WorkFolderLock: one station per working folder.  Two stations in one folder would send
// each other's images from User; a station holds its folder's lock as long as it runs.
class WorkFolderLock {
  public:
    virtual ~WorkFolderLock() = default;
    // Holds the lock of this folder.  On Failed, `reason` says why for the operator.
    virtual LockResult Hold(const std::string& folder, std::string& reason) = 0;
};

// ---------------------------------------------------------------------------------------
// RevisionSource: reads the release revision text for the update check.
class RevisionSource {
public:
    virtual ~RevisionSource() = default;
    // At most maxBytes of the text at address, or nothing on any failure.
    virtual std::optional<std::string> Read(const std::string& address,
                                            std::size_t maxBytes = 400) = 0;
};

}  // namespace tav
