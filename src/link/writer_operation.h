#pragma once
// The Writer operation frame: open the Writer, exchange messages, close it again.  No handle
// stays open between two operations of the operator; the destructor closes whatever happens.
//
//     link::WriterOperation op(main);           // the Writer selected in the device list
//     if (op.Outcome() == link::OpenOutcome::NoSelection) { ...report...; return; }
//     if (!op.Opened()) return;                 // open failed: the caller decides what it means
//     auto x = op.Run(link::cmd::FirmwareVersion{});
//     if (x.status == link::ExchangeStatus::Ok) ... x.reply[1] ...
#include <cstdint>
#include <functional>
#include <ostream>

#include "app/ports.h"
#include "link/commands.h"

namespace tav {
class CMainDlg;
}

namespace tav::link {

enum class OpenOutcome {
    Opened,
    NoSelection,  // the device list has no selected entry: nothing was tried
    OpenFailed,   // the bridge refused to open the Writer, or it has gone since the listing
    InUse,        // another program holds the Writer (the operator has been told)
};

enum class ExchangeStatus {
    Ok,
    WriteFailed,  // the request could not be written
    ReadFailed,   // no reply within the timeout
    Refused,      // a reply came, but not the one the command expects
};

struct Exchange {
    ExchangeStatus status = ExchangeStatus::WriteFailed;
    Reply reply{};
    std::uint32_t replyBytes = 0;  // bytes the read delivered
    bool Ok() const { return status == ExchangeStatus::Ok; }
};

class WriterOperation {
  public:
    // Opens the Writer selected in the main window's device list, on the window's handle, or
    // on a handle of the operation's own (a dialog that keeps its own, as the tester does).
    struct OwnHandle {};
    static constexpr OwnHandle kOwnHandle{};
    explicit WriterOperation(CMainDlg& main);
    WriterOperation(CMainDlg& main, OwnHandle);
    // Opens the Writer at this device index on a handle of its own, without a window.
    WriterOperation(Bridge& bridge, Clock& clock, std::uint32_t index);
    ~WriterOperation();
    WriterOperation(const WriterOperation&) = delete;
    WriterOperation& operator=(const WriterOperation&) = delete;

    OpenOutcome Outcome() const { return outcome_; }
    bool Opened() const { return outcome_ == OpenOutcome::Opened; }
    // Closes the Writer now and marks the handle closed (also done by the destructor).
    void Close();

    // The primitives on this operation's handle.
    bool Write(const std::uint8_t* data, std::uint32_t length,
               std::uint32_t timeoutMs = kWriteTimeoutMs, std::uint32_t* written = nullptr);
    bool Read(std::uint8_t* data, std::uint32_t length, std::uint32_t timeoutMs = kReplyTimeoutMs,
              std::uint32_t* got = nullptr);

    // One command of the table: write its request, wait where it asks, read and judge the
    // reply.  A reply shorter than the command's reply length is a failed read.
    template <typename Command>
    Exchange Run(const Command& command) {
        Exchange x;
        const auto request = command.Bytes();
        if (!Write(request.data(), static_cast<std::uint32_t>(request.size()))) {
            x.status = ExchangeStatus::WriteFailed;
            return x;
        }
        const std::size_t length = command.ReplyLength();
        if (length == 0) {
            x.status = ExchangeStatus::Ok;
            return x;
        }
        if (command.WaitBeforeReply().count() > 0) clock_.Sleep(command.WaitBeforeReply());
        if (!Read(x.reply.data(), static_cast<std::uint32_t>(length), command.ReplyTimeoutMs(),
                  &x.replyBytes) ||
            x.replyBytes < length) {
            // A reply cut short is a failed read: its missing bytes would otherwise be taken
            // as zeros, and zero reads as "pass" or "bank 0".
            x.status = ExchangeStatus::ReadFailed;
            return x;
        }
        x.status = command.Accepts(x.reply) ? ExchangeStatus::Ok : ExchangeStatus::Refused;
        return x;
    }

    // Reads an acknowledgement of `length` bytes until byte 0 is `expected`.  Gives up when
    // a read fails, after kMaxAckReads other replies, or after kAckWindow of clock time, so a
    // Writer that keeps sending other bytes cannot hold the window.
    bool AwaitAck(std::uint8_t expected, std::uint32_t length, std::uint8_t* firstBytes = nullptr);
    static constexpr int kMaxAckReads = 64;
    static constexpr std::chrono::milliseconds kAckWindow{10000};

    // Receives `size` bytes in packets of up to 512 bytes and appends what arrives to `out`.
    // `progress` gets 0..100 after each complete packet.  False when a read failed (the
    // bytes received so far are in `out`).
    bool ReceivePackets(std::uint32_t size, std::ostream& out,
                        const std::function<void(int)>& progress = {});

    Bridge& Link() { return bridge_; }
    Clock& Time() { return clock_; }
    BridgeHandle Handle() const { return *handle_; }

  private:
    // Opens the selected Writer when the bridge still has it there and this program may
    // have it.
    void OpenSelected(CMainDlg& main);

    Bridge& bridge_;
    Clock& clock_;
    BridgeHandle ownHandle_ = kInvalidBridgeHandle;
    BridgeHandle* handle_;
    OpenOutcome outcome_ = OpenOutcome::OpenFailed;
};

}  // namespace tav::link
