#include "readback/read_ic.h"

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "app/texts.h"
#include "common/cformat.h"
#include "common/file_io.h"
#include "link/link_texts.h"
#include "link/writer_operation.h"
#include "readback/read_dlg.h"
#include "readback/readback_texts.h"
#include "tools/diagnostics.h"

namespace tav::readback {

namespace {

namespace cmd = link::cmd;
using namespace main_ids;

// Flash status bytes that tell the chip need not be read: every byte 0x00 (protected) or
// every byte 0xFF (blank).
constexpr std::uint8_t kStatusAllZero = 0xA5;
constexpr std::uint8_t kStatusAllBlank = 0xAA;

void ShowPicture(CMainDlg& main, const char* picture) {
    main.Ctl(kResultPicture).picture = picture;
    main.NotifyChanged();
    main.Op().Refresh();
}

void RemoveFile(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

struct TransferTexts {
    const char* sendFailure;
    const char* sizeFailure;
};

// Asks for one of the chip's memories and appends the packets that come to `file`.  Every
// failed exchange is reported; false when one failed (the file keeps what came).
template <typename Command>
bool Receive(CMainDlg& main, link::WriterOperation& op, const Command& command,
             const TransferTexts& texts, std::ostream& file, bool showProgress) {
    const link::Exchange size = op.Run(command);
    if (size.status == link::ExchangeStatus::WriteFailed) {
        main.Op().ShowMessage(texts.sendFailure, {}, MessageKind::Critical);
        return false;
    }
    if (size.status != link::ExchangeStatus::Ok) {
        main.Op().ShowMessage(texts.sizeFailure, {}, MessageKind::Critical);
        return false;
    }
    std::function<void(int)> progress;
    if (showProgress) {
        main.Ctl(kProgress).position = 0;
        main.NotifyChanged();
        progress = [&main](int position) {
            main.Ctl(kProgress).position = position;
            main.NotifyChanged();
            main.Op().Refresh();
        };
    }
    if (!op.ReceivePackets(Command::Size(size.reply), file, progress)) {
        main.Op().ShowMessage(link::texts::kPacketFailure, {}, MessageKind::Critical);
        return false;
    }
    return true;
}

// Writes a file of User (emptied before the Writer is asked, so that a file that cannot be
// written stops the read before it starts); false, and the operator told, when its bytes did
// not all reach it.
bool WriteUserFile(CMainDlg& main, const char* name, std::string_view bytes) {
    if (!WriteWorkFile(main.UserPath() / name, bytes, WorkFileMode::Replace)) {
        main.Op().ShowMessage(Format(link::texts::kFailedOpeningFile, name), {},
                              MessageKind::Critical);
        return false;
    }
    return true;
}

// The chip needs no reading: its code memory file is gRomSize bytes of `fill`.
bool WriteUniformCode(CMainDlg& main, link::WriterOperation& op, std::uint8_t fill) {
    const SessionSettings& s = main.Settings();
    const std::string bytes(s.gRomSize, static_cast<char>(fill));
    if (!WriteUserFile(main, texts::kCodeFile, bytes)) return false;
    // The read ends with the pass command; the read is done only when the Writer took it.
    if (!op.Run(cmd::Pass{}).Ok()) {
        main.Op().ShowMessage(texts::kPassSendFailure, {}, MessageKind::Critical);
        return false;
    }
    op.Time().Sleep(cmd::Pass::kWaitAfter);
    main.AddMessageLine(texts::kFlashShortcutOk);
    return true;
}

// Reads the code memory on an opened Writer (from the flash status on).
bool ReadCode(CMainDlg& main, link::WriterOperation& op) {
    SessionSettings& s = main.Settings();
    const std::filesystem::path codePath = main.UserPath() / texts::kCodeFile;
    // A report pairs the code memory with the info block: an info block left from an earlier
    // chip must not be shown with this one's code.
    RemoveFile(main.UserPath() / texts::kInfoFile);
    if (!s.IsVtFamily()) {
        s.FlashStatus = 0;
        s.ProtectionState = 0;
        s.FlashStatus = tools::CheckFlashStatus(main, op);
        RemoveFile(codePath);
        // The report of a protected chip shows the checksum the Writer reports: without it
        // the read has nothing to show.
        if (!tools::ReadChecksum(main, op)) return false;
        if (s.FlashStatus == kStatusAllZero) return WriteUniformCode(main, op, 0x00);
        if (s.FlashStatus == kStatusAllBlank) return WriteUniformCode(main, op, 0xFF);
    } else {
        s.FlashStatus = tools::CheckFlashStatus(main, op);
    }

    if (!WriteUserFile(main, texts::kCodeFile, {})) return false;
    std::ostringstream file;
    bool ok = Receive(main, op, cmd::ReadIcMemory{},
                      {texts::kReadSendFailure, texts::kReadSizeFailure}, file, true);
    const std::string received = file.str();
    const bool empty = received.empty();
    ok = WriteUserFile(main, texts::kCodeFile, received) && ok;
    if (s.LastCommandOk && ok) main.AddMessageLine(texts::kCodeReadOk);
    if (empty) {
        if (ok) {
            RemoveFile(codePath);
            main.Op().ShowMessage(Format(link::texts::kZeroLength, texts::kCodeFile), {},
                                  MessageKind::Critical);
        }
        s.LastCommandOk = 0;
        ok = false;
    }
    return ok && s.LastCommandOk;
}

// The message box of a Read IC that did not pass the test-mode check.
const char* FailureText(const SessionSettings& s) {
    switch (s.gDeviceType) {
        case 5:
        case 6:
        case 10:
        case 11:
        case 15:
        case 17:
        case 18:
        case 19:
        case 22:
        case 29:
            return texts::kDownloadCorrectInfo;
        default:
            break;
    }
    if (!s.IsVtFamily()) return texts::kDownloadCorrectInfo;
    if (s.gTypeCfg & 0x80) return texts::kBootloaderMismatch;
    const std::uint8_t v = s.ProtectionState;
    if ((v & 0x11) == 0x11) return texts::kOcdDisable;
    if ((v & 0x11) == 0x01) return texts::kOcdPassword;
    if ((v & 0x22) == 0x02) return texts::kBlPassword;
    return texts::kDownloadCorrectInfo;
}

enum class CodeRead { Ok, Failed, NotOpened };

// Read OTP after its confirmation.  A Writer that cannot be opened is told as such, not as
// a chip that failed its checks.
CodeRead ReadConfirmedCode(CMainDlg& main) {
    SessionSettings& s = main.Settings();
    s.ReadBackActive = 1;
    ShowPicture(main, texts::kBusyPicture);

    CodeRead result = CodeRead::Failed;
    link::OpenOutcome opened = link::OpenOutcome::OpenFailed;
    const bool checked = tools::TestModeCheck(main, &opened);
    {
        WaitCursor wait(main.Op());
        if (opened != link::OpenOutcome::Opened) {
            // The test-mode check has told why the Writer was not opened.
            result = CodeRead::NotOpened;
        } else if (checked) {
            link::WriterOperation op(main);
            if (!op.Opened()) {
                if (op.Outcome() == link::OpenOutcome::OpenFailed)
                    main.AddMessageLine(link::texts::kOpenUsbFailed);
                result = CodeRead::NotOpened;
            } else if (ReadCode(main, op)) {
                result = CodeRead::Ok;
            }
        }  // the Writer is closed here, whatever happened
        s.ReadBackActive = 0;
    }
    ShowPicture(main, result == CodeRead::Ok ? texts::kPassPicture : texts::kFailPicture);
    return result;
}

}  // namespace

bool ReadOtp(CMainDlg& main) {
    SessionSettings& s = main.Settings();
    if (main.RefuseWhenWriterNotReady()) return false;
    s.ReadDone = 0;
    if (!main.Op().AskOkCancel(texts::kDownloadCorrectInfo)) return false;
    s.ReadDone = 1;
    return ReadConfirmedCode(main) == CodeRead::Ok;
}

bool ReadInfo(CMainDlg& main) {
    SessionSettings& s = main.Settings();
    link::OpenOutcome checkOpened = link::OpenOutcome::OpenFailed;
    tools::TestModeCheck(main, &checkOpened);  // its outcome does not stop this read
    WaitCursor wait(main.Op());
    link::WriterOperation op(main);
    if (!op.Opened()) {
        // Said once: the test-mode check has told a Writer that it could not open.
        if (checkOpened != link::OpenOutcome::OpenFailed)
            main.AddMessageLine(link::texts::kOpenUsbFailed);
        return false;
    }
    if (!WriteUserFile(main, texts::kInfoFile, {})) return false;
    std::ostringstream file;
    bool ok = Receive(main, op, cmd::ReadInfoBlock{},
                      {texts::kInfoSendFailure, texts::kInfoSizeFailure}, file, false);
    const std::string received = file.str();
    const bool empty = received.empty();
    ok = WriteUserFile(main, texts::kInfoFile, received) && ok;
    if (s.LastCommandOk && ok) main.AddMessageLine(texts::kInfoReadOk);
    const bool noInfoBlock = s.gDeviceType == 17 || s.gDeviceType == 18 || s.gDeviceType == 19;
    if (empty && !noInfoBlock && !s.IsVtFamily())
        main.Op().ShowMessage(Format(link::texts::kZeroLength, texts::kInfoFile), {},
                              MessageKind::Critical);
    return ok;
}

bool ReadIc(CMainDlg& main) {
    SessionSettings& s = main.Settings();
    if (main.RefuseWhenWriterNotReady()) return false;
    if (s.StepState == 0) {
        main.Op().ShowMessage(tav::texts::kPromptAssignType);
        return false;
    }
    // A read that broke off has told the operator why; what it left is not shown as the
    // chip, and no info block is read to go with it.
    s.ReadDone = 0;
    if (!main.Op().AskOkCancel(texts::kDownloadCorrectInfo)) return false;  // cancelled
    s.ReadDone = 1;
    const CodeRead code = ReadConfirmedCode(main);
    const bool codeOk = code == CodeRead::Ok;
    bool infoOk = true;
    if (codeOk && s.LastCommandOk && !s.IsVtFamily()) infoOk = ReadInfo(main);
    if (s.LastCommandOk && codeOk && infoOk) {
        CReadDlg viewer(s, main.Op(), main.UserPath());
        main.Op().RunModal(viewer);
        ShowPicture(main, texts::kPassPicture);
        return true;
    }
    // The chip's download is asked for only when a Writer answered for it.
    if (!s.LastCommandOk && code != CodeRead::NotOpened)
        main.Op().ShowMessage(FailureText(s), {}, MessageKind::Critical);
    ShowPicture(main, texts::kFailPicture);
    return false;
}

}  // namespace tav::readback

namespace tav {

void CMainDlg::OnRead() {
    readback::ReadIc(*this);
}
void CMainDlg::OnReadOtp() {
    readback::ReadOtp(*this);
}
void CMainDlg::OnRxInfo() {
    readback::ReadInfo(*this);
}

}  // namespace tav
