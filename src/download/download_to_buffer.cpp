// Download to Buffer: hands the prepared job to the Writer.  A new production log, the
// process selection as the boxes show it now, the firmware check, then the image file with
// the configuration block; at the end the checksums the operator compares against.

#include <optional>

#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "app/texts.h"
#include "common/cformat.h"
#include "image/program_checksums.h"
#include "image/user_data_texts.h"
#include "link/link_texts.h"
#include "link/writer_operation.h"
#include "production/process_selection.h"

namespace tav {

using namespace main_ids;

namespace {

constexpr char kNoRollingSpace[] =
    "No more rolling code storage space!!\nPlease Change another Tav Writer.";
constexpr char kRollingBankLine[] = "Rolling code bank = %d";
constexpr char kRollingBankRefused[] = "!!!  Check Rolling Code Bank Failed ...!!! ";
constexpr char kRollingBankReadFailure[] = "Fail reading Rolling Code Bank result.";
constexpr char kRollingBankSendFailure[] =
    "Target device failure while sending Rolling Code Bank command.";
constexpr char kNoProcess[] = "Please at least check one process !!";
constexpr char kCheckUsb[] = "Please Check USB Connection of Tav Writer with PC";
constexpr char kDownloadOk[] = "Download to Writer.......OK";

constexpr std::uint16_t kCompatibleFirmware = 0x0337;
// What a bank query that got no answer yields: no bank can be used.
constexpr std::uint8_t kNoBank = 255;

// Asks the Writer which rolling-code bank it has left, in an operation of its own.  Nothing
// when the Writer was not opened (the operator has been told why): that says nothing of its
// storage.
std::optional<std::uint8_t> QueryRollingBank(CMainDlg& main) {
    link::WriterOperation writer(main);
    switch (writer.Outcome()) {
        case link::OpenOutcome::Opened:
            break;
        case link::OpenOutcome::NoSelection:
            main.Op().ShowMessage(link::texts::kOpenFailure, {}, MessageKind::Critical);
            return std::nullopt;
        case link::OpenOutcome::OpenFailed:
            main.AddMessageLine(link::texts::kOpenUsbFailed);
            return std::nullopt;
        case link::OpenOutcome::InUse:
            return std::nullopt;
    }
    const link::Exchange x = writer.Run(link::cmd::RollingBank{});
    switch (x.status) {
        case link::ExchangeStatus::WriteFailed:
            main.Op().ShowMessage(kRollingBankSendFailure, {}, MessageKind::Critical);
            return kNoBank;
        case link::ExchangeStatus::ReadFailed:
            main.Op().ShowMessage(kRollingBankReadFailure, {}, MessageKind::Critical);
            return kNoBank;
        case link::ExchangeStatus::Refused:
            main.AddMessageLine(kRollingBankRefused);
            return kNoBank;
        case link::ExchangeStatus::Ok:
            break;
    }
    const std::uint8_t bank = x.reply[1];
    if (bank < 2) main.AddMessageLine(Format(kRollingBankLine, bank));
    return bank;
}

void ReportChecksums(CMainDlg& main, bool rolling) {
    const SessionSettings& s = main.Settings();
    if (s.gHaveUserData && s.OnlyProgramUserData) {
        const std::string sum = Format("%.6X", s.gUserDataFileChecksum);
        main.SetText(kTavChecksum, sum);
        main.AddMessageLine(texts::kUserDataTitle);
        main.AddMessageLine(texts::UserDataAreaLine(s.UserDataStartText, s.UserDataEndText));
        main.AddMessageLine(texts::UserDataChecksumLine(sum));
        return;
    }
    for (const std::string& line : ChecksumLines(s)) main.AddMessageLine(line);
    if (rolling)
        main.AddMessageLine(
            Format("Rolling Start=%u(0x%X),  Increase Step=%u(0x%X),   Rolling End=%u(0x%X)",
                   s.gRollingStart, s.gRollingStart, s.gRollingStep, s.gRollingStep, s.gRollingEnd,
                   s.gRollingEnd));
}

}  // namespace

void CMainDlg::OnDownload() {
    SessionSettings& s = Settings();
    if (RefuseWhenWriterNotReady()) return;

    // Every press that gets this far starts a new log, even one that stops below.
    OpenProductionLog();

    if (s.ProjectLoaded) {
        s.StepState = 2;
    } else if (s.StepState == 0) {
        Op().ShowMessage(texts::kPromptAssignType);
        return;
    } else if (s.StepState == 1) {
        Op().ShowMessage(texts::kPromptPressLoad);
        return;
    }

    // The selection is fixed here; a process run compares against it.
    s.gChkProcess = SelectionFromBoxes(*this, true);
    const bool rolling = Checked(kChkRolling);
    // The serial numbers are the line's before the Writer hears of them.
    if (rolling && !ReserveSerials()) return;
    if (rolling) {
        const std::optional<std::uint8_t> bank = QueryRollingBank(*this);
        if (!bank) return;
        if (*bank >= 2) {
            Op().ShowMessage(kNoRollingSpace, {}, MessageKind::Warning);
            return;
        }
    }
    if ((s.gChkProcess & process_bits::kProcesses) == 0) {
        Op().ShowMessage(kNoProcess, {}, MessageKind::Warning);
        return;
    }
    if (CheckFirmware() != kCompatibleFirmware) {
        Op().ShowMessage(texts::kResetWriter, {}, MessageKind::Critical);
        return;
    }

    bool configAccepted = false;
    const bool sent = TxBoard(&configAccepted);
    if (s.DeviceMissing) {
        s.DeviceMissing = 0;
        Op().ShowMessage(kCheckUsb, {}, MessageKind::Critical);
        return;
    }
    if (!sent) return;  // the transfer has reported its failure
    // The image goes over even when the Writer did not take the configuration block, but
    // without it the Writer would program with another job's settings: that is no download.
    if (!configAccepted) return;  // the configuration block has reported its failure

    ReportChecksums(*this, rolling);
    AddMessageLine(kDownloadOk);
    AddMessageLine(texts::kStep4);

    s.StepState = 3;
    s.PassCount = 0;
    s.FailCount = 0;
    s.DownloadedProcess = s.gChkProcess;
    SetText(kCounter, " ");
    RecordLineDownload();
}

}  // namespace tav
