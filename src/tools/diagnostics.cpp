/*
 * Runs the Writer's diagnostic commands from the main dialog. Each command opens a
 * link::WriterOperation and lets Usable decide whether it may go on. It then runs one command and
 * turns the exchange status into either a critical message box (send or read failure) or a message
 * line. Most of them record the result in LastCommandOk. TxInfo chains the board transfer, the
 * test-mode check and the info-block write, and stops at the first step that fails.
 * CheckFlashStatus, ReadChecksum and WriteInfoBlock run on an operation the caller has already
 * opened. The CMainDlg handlers at the end only forward to these functions.
 */
#include "tools/diagnostics.h"

#include <cstdlib>
#include <string>

#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "common/cformat.h"
#include "link/link_texts.h"
#include "link/writer_operation.h"
#include "tools/diagnostic_texts.h"

namespace tav::tools {

namespace {

namespace cmd = link::cmd;

// Whether the command may go out on this operation.  Nothing selected and a Writer that
// cannot be opened are told to the operator (a Writer held by another program has been told
// already); none of them ran the command, so none counts as done.
bool Usable(CMainDlg& main, link::WriterOperation& op) {
    // Only Opened lets the command go out; every other outcome falls through and clears
    // LastCommandOk. InUse adds no text of its own.
    switch (op.Outcome()) {
        case link::OpenOutcome::Opened:
            return true;
        case link::OpenOutcome::NoSelection:
            main.Op().ShowMessage(link::texts::kOpenFailure, {}, MessageKind::Critical);
            break;
        case link::OpenOutcome::OpenFailed:
            main.AddMessageLine(link::texts::kOpenUsbFailed);
            break;
        case link::OpenOutcome::InUse:
            break;
    }
    main.Settings().LastCommandOk = 0;
    return false;
}

// The value byte of the function trail: the file name field read as a hexadecimal number,
// as far as it is one (no digits: 0).
std::uint8_t TrailValue(const std::string& text) {
    // strtol in base 16 stops at the first character that is not hex and also takes a 0x prefix:
    // "1F.bin" gives 0x1F and "zz" gives 0. "abc" gives 0xABC, which the cast cuts to 0xBC.
    return static_cast<std::uint8_t>(std::strtol(text.c_str(), nullptr, 16));
}

}  // namespace

bool SoftwareReset(CMainDlg& main) {
    SessionSettings& s = main.Settings();
    WaitCursor wait(main.Op());
    link::WriterOperation op(main);
    if (!Usable(main, op)) return false;
    // The reply's contents are not looked at; only whether the exchange came back Ok.
    const link::Exchange x = op.Run(cmd::SoftwareReset{});
    if (!x.Ok()) {
        main.Op().ShowMessage(texts::kSwResetSendFailure, {}, MessageKind::Critical);
        s.LastCommandOk = 0;
        return false;
    }
    s.LastCommandOk = 1;
    return true;
}

bool TestModeCheck(CMainDlg& main, link::OpenOutcome* opened) {
    SessionSettings& s = main.Settings();
    WaitCursor wait(main.Op());
    link::WriterOperation op(main);
    // The outcome is handed back before Usable runs, so a caller learns why nothing ran even when
    // this returns false.
    if (opened) *opened = op.Outcome();
    if (!Usable(main, op)) return false;

    cmd::TestMode command;
    command.deviceType = s.gDeviceType;
    command.romSize = s.gRomSize;
    command.infoSize = s.gInfoSize;
    // The flag is 0x00 while a read-back is active and 0xFF otherwise.
    command.flag = s.ReadBackActive ? 0x00 : 0xFF;
    command.vtFamily = s.IsVtFamily();
    const link::Exchange x = op.Run(command);
    bool ok = false;
    // A refused exchange is not singled out here; it goes on to the reply checks below like an Ok
    // one.
    if (x.status == link::ExchangeStatus::WriteFailed) {
        main.Op().ShowMessage(texts::kTestModeSendFailure, {}, MessageKind::Critical);
    } else if (x.status == link::ExchangeStatus::ReadFailed) {
        main.Op().ShowMessage(texts::kTestModeReadFailure, {}, MessageKind::Critical);
    } else {
        const auto& r = x.reply;
        const bool vt = s.IsVtFamily();
        // The type echo is checked first, so a reply for another type reports the IC type error
        // whatever its status byte says.
        if (r[2] != s.gDeviceType) {
            main.AddMessageLine(texts::kIcTypeError);
        } else if (r[0] == cmd::TestMode::kReplyCode && r[1] == 0) {
            main.AddMessageLine(texts::kTestModeOk);
            ok = true;
        } else if (r[0] == cmd::TestMode::kReplyCode && r[1] == 1) {
            main.AddMessageLine(texts::kTestModeP70);
        } else if (vt && r[1] == 7) {
            s.ProtectionState = 0x01;
            main.AddMessageLine(texts::kTestModeOcdPassword);
        } else if (vt && r[1] == 9) {
            s.ProtectionState = 0x02;
            main.AddMessageLine(texts::kTestModeBlPassword);
        } else if (vt && r[1] == 8) {
            s.ProtectionState = 0x11;
            main.AddMessageLine(texts::kTestModeOcdDisabled);
        } else {
            main.AddMessageLine(texts::kTestModeModeError);
        }
    }
    op.Close();
    s.LastCommandOk = ok ? 1 : 0;
    return ok;
}

bool FunctionTrail(CMainDlg& main) {
    SessionSettings& s = main.Settings();
    WaitCursor wait(main.Op());
    link::WriterOperation op(main);
    if (!Usable(main, op)) return false;

    cmd::FunctionTrail command;
    command.deviceType = s.gDeviceType;
    command.romSize = s.gRomSize;
    command.infoSize = s.gInfoSize;
    // The trail's value byte comes from the file name field, read as hex by TrailValue.
    command.value = TrailValue(main.Text(main_ids::kFileName));
    const link::Exchange x = op.Run(command);
    bool ok = false;
    if (x.status == link::ExchangeStatus::WriteFailed) {
        main.Op().ShowMessage(texts::kTrailSendFailure, {}, MessageKind::Critical);
    } else if (x.status == link::ExchangeStatus::ReadFailed) {
        main.Op().ShowMessage(texts::kTrailReadFailure, {}, MessageKind::Critical);
    } else if (x.status == link::ExchangeStatus::Refused) {
        main.AddMessageLine(texts::kTrailFailed);
    } else {
        // Byte 0 of the reply is not printed; bytes 1..16 go out four per line.
        const auto& r = x.reply;
        main.AddMessageLine(texts::kTrailOk);
        main.AddMessageLine(Format(texts::kTrailLine1, r[1], r[2], r[3], r[4]));
        main.AddMessageLine(Format(texts::kTrailLine2, r[5], r[6], r[7], r[8]));
        main.AddMessageLine(Format(texts::kTrailLine3, r[9], r[10], r[11], r[12]));
        main.AddMessageLine(Format(texts::kTrailLine4, r[13], r[14], r[15], r[16]));
        ok = true;
    }
    s.LastCommandOk = ok ? 1 : 0;
    return ok;
}

bool TxInfo(CMainDlg& main) {
    // The info block is written from what the Writer holds, so it is written only when the
    // transfer went through and the chip in the socket is the one configured.
    if (!main.TxBoard()) return false;
    // TestModeCheck opens and closes its own operation, so a fresh one is opened after it for the
    // info-block write.
    if (!TestModeCheck(main)) return false;
    WaitCursor wait(main.Op());
    link::WriterOperation op(main);
    if (!Usable(main, op)) return false;
    return WriteInfoBlock(main, op);
}

// On Ok it stores reply byte 2 as the protection state and returns byte 1. Every failure clears
// LastCommandOk and returns 0xFF.
std::uint8_t CheckFlashStatus(CMainDlg& main, link::WriterOperation& op) {
    SessionSettings& s = main.Settings();
    const link::Exchange x = op.Run(cmd::FlashStatus{});
    switch (x.status) {
        case link::ExchangeStatus::WriteFailed:
            main.Op().ShowMessage(texts::kFlashStatusSendFailure, {}, MessageKind::Critical);
            break;
        case link::ExchangeStatus::ReadFailed:
            main.Op().ShowMessage(texts::kFlashStatusReadFailure, {}, MessageKind::Critical);
            break;
        case link::ExchangeStatus::Refused:
            main.AddMessageLine(texts::kFlashStatusFailed);
            break;
        case link::ExchangeStatus::Ok:
            s.ProtectionState = x.reply[2];
            main.AddMessageLine(texts::kFlashStatusOk);
            s.LastCommandOk = 1;
            return x.reply[1];
    }
    s.LastCommandOk = 0;
    return 0xFF;
}

// Builds the checksum from reply bytes 1 and 2 in the byte order of the device type. The first
// group takes byte 1 as the low byte: 0x34, 0x12 gives 0x1234 for type 2. The second takes it as
// the high byte: the same bytes give 0x3412 for type 5. Any other type gives nullopt.
std::optional<std::uint32_t> ChecksumOfReply(std::uint8_t deviceType, std::uint8_t byte1,
                                             std::uint8_t byte2) {
    switch (deviceType) {
        case 2:
        case 7:
        case 8:
        case 12:
        case 13:
        case 16:
        case 20:
        case 21:
        case 24:
        case 26:
        case 33:
            return byte1 + byte2 * 256u;
        case 5:
        case 6:
        case 10:
        case 11:
        case 15:
        case 22:
        case 25:
        case 27:
        case 28:
        case 29:
        case 30:
        case 31:
        case 32:
            return byte1 * 256u + byte2;
        default:
            return std::nullopt;
    }
}

bool ReadChecksum(CMainDlg& main, link::WriterOperation& op) {
    SessionSettings& s = main.Settings();
    const link::Exchange x = op.Run(cmd::ReadChecksum{});
    switch (x.status) {
        case link::ExchangeStatus::WriteFailed:
            main.Op().ShowMessage(texts::kChecksumSendFailure, {}, MessageKind::Critical);
            return false;
        case link::ExchangeStatus::ReadFailed:
            main.Op().ShowMessage(texts::kChecksumReadFailure, {}, MessageKind::Critical);
            return false;
        case link::ExchangeStatus::Refused:
            main.AddMessageLine(texts::kChecksumFailed);
            return false;
        case link::ExchangeStatus::Ok:
            break;
    }
    // For a type without a known byte order, WriterChecksum keeps its old value, but the read
    // still counts as ok.
    if (const auto value = ChecksumOfReply(s.gDeviceType, x.reply[1], x.reply[2]))
        s.WriterChecksum = *value;
    main.AddMessageLine(texts::kChecksumOk);
    return true;
}

// Unlike the other commands here, it does not touch LastCommandOk. A refusal gets both a message
// line and a critical box.
bool WriteInfoBlock(CMainDlg& main, link::WriterOperation& op) {
    const link::Exchange x = op.Run(cmd::WriteInfoBlock{});
    switch (x.status) {
        case link::ExchangeStatus::WriteFailed:
            main.Op().ShowMessage(texts::kInfoWriteSendFailure, {}, MessageKind::Critical);
            return false;
        case link::ExchangeStatus::ReadFailed:
            main.Op().ShowMessage(texts::kInfoWriteReadFailure, {}, MessageKind::Critical);
            return false;
        case link::ExchangeStatus::Refused:
            main.AddMessageLine(texts::kInfoWriteFailLine);
            main.Op().ShowMessage(texts::kInfoWriteFailBox, {}, MessageKind::Critical);
            return false;
        case link::ExchangeStatus::Ok:
            break;
    }
    main.AddMessageLine(texts::kInfoWriteOk);
    return true;
}

}  // namespace tav::tools

namespace tav {

// The handlers drop the returned result; it survives only where the called function records it in
// LastCommandOk.
void CMainDlg::OnSwReset() {
    tools::SoftwareReset(*this);
}
void CMainDlg::OnTestMode() {
    tools::TestModeCheck(*this);
}
void CMainDlg::OnTrial() {
    tools::FunctionTrail(*this);
}
void CMainDlg::OnTxInfo() {
    tools::TxInfo(*this);
}

}  // namespace tav
