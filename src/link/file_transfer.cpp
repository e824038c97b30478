// The two bulk file transfers: the image to the Writer's buffer (Tx Board) and the buffer
// back to the PC (Rx Board).
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <sstream>
#include <vector>

#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "common/cformat.h"
#include "common/file_io.h"
#include "image/type_groups.h"
#include "link/config_block.h"
#include "link/link_texts.h"
#include "link/writer_operation.h"

namespace tav {

namespace {

namespace cmd = link::cmd;

// The transfer image the loader wrote for this type, or nothing when the type has none.
std::optional<std::string> TransferImageName(const SessionSettings& s) {
    if (IsKr35xxGroup(s.gDeviceType)) return "iH16_KR35XX.BIN";
    if (IsRecordImageGroup(s.gDeviceType)) return "iHex.BIN";
    if (s.IsVtFamily()) return (s.gTypeCfg & 0x80) ? "iHex.BIN" : "iH16_VT_4WIRE.BIN";
    return std::nullopt;
}

// Sends the file in 512-byte blocks, each acknowledged 0xFF; the tail of the last block is
// 0x00.  The progress bar moves once per block.
bool SendBlocks(CMainDlg& main, link::WriterOperation& op, std::string_view file,
                std::uint32_t paddedSize) {
    const std::uint32_t blocks = paddedSize / cmd::kBlockSize;
    std::array<std::uint8_t, cmd::kBlockSize> block{};
    std::uint32_t sent = 0, progressSum = 0;
    for (std::uint32_t i = 0; i < blocks; ++i) {
        const std::uint32_t n =
            std::min<std::uint32_t>(static_cast<std::uint32_t>(cmd::kBlockSize), paddedSize - sent);
        block.fill(0x00);
        // The end of the file leaves the 0x00 tail.
        if (sent < file.size())
            std::memcpy(block.data(), file.data() + sent,
                        std::min<std::size_t>(n, file.size() - sent));
        bool ok = op.Write(block.data(), n);
        if (ok) ok = op.AwaitAck(cmd::kBlockAck, 1);
        sent += n;
        progressSum += 100;
        main.Ctl(main_ids::kProgress).position = static_cast<int>(progressSum / blocks);
        main.NotifyChanged();
        main.Op().Refresh();
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool CMainDlg::TxBoard(bool* configAccepted) {
    if (configAccepted) *configAccepted = false;
    WaitCursor wait(Op());
    link::WriterOperation op(*this);
    if (op.Outcome() == link::OpenOutcome::NoSelection) {
        AddMessageLine(link::texts::kDisconnected);
        settings_.DeviceMissing = 1;
        return false;
    }
    if (!op.Opened()) {
        // A Writer held by another program has been reported as such.
        if (op.Outcome() == link::OpenOutcome::OpenFailed)
            AddMessageLine(link::texts::kOpenUsbFailed);
        return false;
    }

    const std::optional<std::string> name = TransferImageName(settings_);
    // Read whole before the Writer is told its size; only a regular file is read, so nothing
    // planted under the name can hang the transfer or pass for an empty image.
    std::string file, readError;
    bool present = false;
    if (name && !ReadRegularFileIfPresent(UserPath() / *name, file, present, &readError)) {
        Op().ShowMessage(ShortText(readError), {}, MessageKind::Warning);
        return false;
    }
    if (!present) {
        // The image the load builds for this type is what is missing (no program loaded
        // yet, or a type that has none), not the program file.
        const std::string missing =
            name ? *name
            : settings_.gDeviceType == 255
                ? "no IC type assigned"
                : "no transfer image for " + ShortText(settings_.ProductName);
        Op().ShowMessage(Format(link::texts::kFailedOpeningFile, missing.c_str()), {},
                         MessageKind::Critical);
        return false;
    }
    // A password block that cannot fit the configuration message would reach the Writer cut
    // short; nothing is sent then.
    if (!settings_.IsVtFamily() && settings_.ParamBlockLength > kMaxParamBlockLength) {
        Op().ShowMessage(link::texts::kConfigFailure, {}, MessageKind::Critical);
        return false;
    }

    const std::uint64_t length = file.size();
    const auto paddedSize = static_cast<std::uint32_t>((length + cmd::kBlockSize - 1) /
                                                       cmd::kBlockSize * cmd::kBlockSize);

    cmd::WriteFile announce;
    announce.paddedSize = paddedSize;
    const auto sizeMessage = announce.Bytes();
    std::uint32_t written = 0;
    if (!op.Write(sizeMessage.data(), static_cast<std::uint32_t>(sizeMessage.size()),
                  link::kWriteTimeoutMs, &written)) {
        Op().ShowMessage(link::texts::kSizeWriteFailure, {}, MessageKind::Critical);
        return false;
    }
    if (written < sizeMessage.size()) {
        Op().ShowMessage(link::texts::kSizeWriteIncomplete, {}, MessageKind::Critical);
        return false;
    }

    // The configuration block reports its own failure; the image follows regardless, but
    // without the block the Writer holds no job: the transfer has not gone through.
    const bool accepted = SendConfigBlock(*this, op);
    if (configAccepted) *configAccepted = accepted;

    if (!SendBlocks(*this, op, file, paddedSize)) {
        Op().ShowMessage(link::texts::kFileDataFailure, {}, MessageKind::Critical);
        return false;
    }
    AddMessageLine(link::texts::kTxOk);
    return accepted;
}

bool CMainDlg::RxBoard() {
    WaitCursor wait(Op());
    link::WriterOperation op(*this);
    if (op.Outcome() == link::OpenOutcome::NoSelection) {
        Op().ShowMessage(link::texts::kOpenFailure, {}, MessageKind::Critical);
        return false;
    }
    if (!op.Opened()) {
        if (op.Outcome() == link::OpenOutcome::OpenFailed)
            AddMessageLine(link::texts::kOpenUsbFailed);
        return false;
    }

    // The file is emptied before the Writer is asked, so a file that cannot be written stops
    // the exchange before it starts; it receives what arrived, also after a failure.
    const std::filesystem::path path = UserPath() / link::texts::kReceivedFileName;
    if (!WriteWorkFile(path, {}, WorkFileMode::Replace)) {
        Op().ShowMessage(Format(link::texts::kFailedOpeningFile, link::texts::kReceivedFileName),
                         {}, MessageKind::Critical);
        return false;
    }
    std::ostringstream file;

    bool ok = false;
    const link::Exchange size = op.Run(cmd::ReadFile{});
    if (size.status == link::ExchangeStatus::WriteFailed) {
        Op().ShowMessage(link::texts::kReadRequestFailure, {}, MessageKind::Critical);
    } else if (size.status != link::ExchangeStatus::Ok) {
        Op().ShowMessage(link::texts::kReadSizeFailure, {}, MessageKind::Critical);
    } else if (!op.ReceivePackets(cmd::ReadFile::Size(size.reply), file)) {
        // The packet loop gives up once the failure is reported.
        Op().ShowMessage(link::texts::kPacketFailure, {}, MessageKind::Critical);
    } else {
        AddMessageLine(link::texts::kRxOk);
        ok = true;
    }
    const std::string received = file.str();
    std::string error;
    if (!WriteWorkFile(path, received, WorkFileMode::Replace, &error)) {
        Op().ShowMessage(ShortText(error), {}, MessageKind::Critical);
        return false;
    }
    if (received.empty())
        Op().ShowMessage(Format(link::texts::kZeroLength, link::texts::kReceivedFileName), {},
                         MessageKind::Critical);
    return ok;
}

void CMainDlg::OnTxBoard() {
    TxBoard();
}
void CMainDlg::OnRxBoard() {
    RxBoard();
}

}  // namespace tav
