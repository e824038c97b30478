/*
 * Opens a Writer through the bridge for one operation, runs byte-level reads and writes on its
 * handle, and closes it when the object ends. The two window-bound constructors go through the
 * main window's selection, device-index check and lock before opening. The handle lives either in
 * the window's WriterHandle or in the object's own field, and handle_ reaches it in both cases.
 * The outcome starts as OpenFailed and becomes Opened only after a successful bridge open; Read
 * and Write fail while it is not Opened.
 */
#include "link/writer_operation.h"

#include <algorithm>
#include <vector>

#include "app/main_dlg.h"

namespace tav::link {

WriterOperation::WriterOperation(CMainDlg& main)
    : bridge_(main.Link()), clock_(main.Time()), handle_(&main.WriterHandle) {
    OpenSelected(main);
}

WriterOperation::WriterOperation(CMainDlg& main, OwnHandle)
    : bridge_(main.Link()), clock_(main.Time()), handle_(&ownHandle_) {
    OpenSelected(main);
}

void WriterOperation::OpenSelected(CMainDlg& main) {
    if (!main.WriterSelected()) {
        outcome_ = OpenOutcome::NoSelection;
        return;
    }
    *handle_ = kInvalidBridgeHandle;
    const std::optional<std::uint32_t> index = main.SelectedDeviceIndex();
    // An index that no longer names the listed Writer leaves the outcome at its initial
    // OpenFailed, after the handle has already been marked invalid.
    if (!index) return;
    if (!main.ReserveSelectedWriter()) {
        outcome_ = OpenOutcome::InUse;
        return;
    }
    BridgeHandle handle = kInvalidBridgeHandle;
    const BridgeStatus status = bridge_.Open(*index, handle);
    if (status == kBridgeSuccess) {
        *handle_ = handle;
        outcome_ = OpenOutcome::Opened;
    } else {
        // The outcome stays OpenFailed, and the main window is given the bridge status.
        main.NoteOpenRefused(status);
    }
}

WriterOperation::WriterOperation(Bridge& bridge, Clock& clock, std::uint32_t index)
    : bridge_(bridge), clock_(clock), handle_(&ownHandle_) {
    BridgeHandle handle = kInvalidBridgeHandle;
    if (bridge_.Open(index, handle) == kBridgeSuccess) {
        ownHandle_ = handle;
        outcome_ = OpenOutcome::Opened;
    }
}

WriterOperation::~WriterOperation() {
    Close();
}

void WriterOperation::Close() {
    // Resetting the outcome to OpenFailed makes a second call, such as the destructor's after an
    // explicit Close, do nothing.
    if (outcome_ != OpenOutcome::Opened) return;
    bridge_.Close(*handle_);
    *handle_ = kInvalidBridgeHandle;
    outcome_ = OpenOutcome::OpenFailed;
}

bool WriterOperation::Write(const std::uint8_t* data, std::uint32_t length, std::uint32_t timeoutMs,
                            std::uint32_t* written) {
    std::uint32_t count = 0;
    const bool ok = Opened() && DeviceWrite(bridge_, *handle_, data, length, count, timeoutMs);
    // The count is reported even on failure, and is 0 when the operation was not opened.
    if (written) *written = count;
    return ok;
}

bool WriterOperation::Read(std::uint8_t* data, std::uint32_t length, std::uint32_t timeoutMs,
                           std::uint32_t* got) {
    std::uint32_t count = 0;
    const bool ok = Opened() && DeviceRead(bridge_, *handle_, data, length, count, timeoutMs);
    if (got) *got = count;
    return ok;
}

bool WriterOperation::AwaitAck(std::uint8_t expected, std::uint32_t length,
                               std::uint8_t* firstBytes) {
    std::vector<std::uint8_t> reply(length);
    const auto start = clock_.Monotonic();
    for (int reads = 0; reads < kMaxAckReads; ++reads) {
        // The buffer is zeroed before each read so that bytes a short read leaves untouched are
        // not taken from the previous reply; firstBytes ends up holding the last reply read.
        std::fill(reply.begin(), reply.end(), 0);
        if (!Read(reply.data(), length)) return false;
        if (firstBytes) std::copy(reply.begin(), reply.end(), firstBytes);
        if (reply[0] == expected) return true;
        if (clock_.Monotonic() - start >= kAckWindow) return false;
    }
    return false;
}

bool WriterOperation::ReceivePackets(std::uint32_t size, std::ostream& out,
                                     const std::function<void(int)>& progress) {
    // This rounds up: with a 512-byte block, a size of 1300 gives 3 packets of 512, 512 and 276
    // bytes, and a size of 0 gives none and returns true at once.
    const std::uint32_t packets = (size + cmd::kBlockSize - 1) / cmd::kBlockSize;
    std::vector<std::uint8_t> buffer(cmd::kBlockSize);
    std::uint32_t received = 0, done = 0, progressSum = 0;
    // A bridge that reports success without delivering anything must not keep us here.
    constexpr int kMaxEmptyReads = 8;
    int emptyReads = 0;
    while (done < packets && received < size) {
        const std::uint32_t n =
            std::min<std::uint32_t>(static_cast<std::uint32_t>(cmd::kBlockSize), size - received);
        std::fill(buffer.begin(), buffer.end(), 0);
        std::uint32_t got = 0;
        if (!Read(buffer.data(), n, kReplyTimeoutMs, &got)) return false;
        got = std::min(got, n);
        if (got == 0) {
            if (++emptyReads >= kMaxEmptyReads) return false;
            continue;
        }
        emptyReads = 0;
        out.write(reinterpret_cast<const char*>(buffer.data()), got);
        received += got;
        // A short read adds its bytes but completes no packet, and the next request asks only for
        // what is left. The loop also ends once received reaches size.
        if (got == n) {
            ++done;
            progressSum += 100;
            // With 3 packets the progress runs 33, 66, 100.
            if (progress) progress(static_cast<int>(progressSum / packets));
        }
    }
    return true;
}

}  // namespace tav::link
