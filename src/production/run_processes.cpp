// The process area of the main window: AUTO, the four process buttons and their check boxes,
// and the Rolling and Protect options.  One run sends one AUTO command and reads one result.
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "app/texts.h"
#include "link/link_texts.h"
#include "link/writer_operation.h"
#include "production/auto_command.h"
#include "production/process_selection.h"
#include "production/result_codes.h"

namespace tav {

using namespace main_ids;

namespace {

constexpr char kDownloadAgain[] = "Please Press [Download to Buffer] again !!";
constexpr char kProcessing[] = "Processing......";
constexpr char kProcessOk[] = "===== Process....OK. =====";
constexpr char kAutoSendFailure[] =
    "Target device failure while sending AUTO Process command. Reset Tav Writer !!";
constexpr char kAutoReadFailure[] = "Fail reading AUTO Process result. Reset Tav Writer !!";
constexpr char kConfirmRolling[] = "Please confirm Rolling Code setting";
constexpr char kConfirmProtect[] =
    "Please confirm protect setting, and CheckSum may be recalculated !";
// The file name display is blanked while the configuration is confirmed again.
constexpr char kBlankFileName[] = "                     ";

}  // namespace

void CMainDlg::RunProcesses() {
    SessionSettings& s = Settings();
    if (RefuseWhenWriterNotReady(true)) return;
    if (PromptForMissingStep()) return;
    // A piece is run only when its result can be recorded: the log must be whole first.
    if (!CatchUpProductionLog()) return;

    WaitCursor wait(Op());
    if (s.gChkProcess == 0) s.gChkProcess = SelectionFromBoxes(*this, false);
    if (s.gChkProcess != s.DownloadedProcess && !s.SingleProcess) {
        AddMessageLine(kDownloadAgain);
        Op().ShowMessage(kDownloadAgain, {}, MessageKind::Warning);
        return;
    }

    AddMessageLine(kProcessing);
    Ctl(kResultPicture).picture = texts::kBusyPicture;
    Ctl(kProgress).colour = texts::kProgressGood;
    NotifyChanged();
    Op().Refresh();

    bool pass = true;
    // The code logged for the piece: the reply's code, or byte 1 of the command (the IC type)
    // when the command went out but no reply came back, or 0 when nothing was sent.
    std::uint8_t code = 0;
    // The piece's result lines and message boxes wait until the piece is logged.
    std::vector<std::string> lines;
    std::vector<std::string> boxes;
    bool rollEnd = false;
    {
        link::WriterOperation writer(*this);
        if (writer.Outcome() == link::OpenOutcome::NoSelection) {
            boxes.push_back(link::texts::kOpenFailure);
            pass = false;
        } else if (!writer.Opened()) {
            // A Writer held by another program has been reported as such.
            if (writer.Outcome() == link::OpenOutcome::OpenFailed)
                lines.push_back(link::texts::kOpenUsbFailed);
            pass = false;
        } else {
            const link::cmd::Auto command = AutoCommandFor(s);
            const link::Exchange x = writer.Run(command);
            switch (x.status) {
                case link::ExchangeStatus::WriteFailed:
                    lines.push_back(kAutoSendFailure);
                    s.WriterReady = 0;
                    code = command.Bytes()[1];
                    pass = false;
                    break;
                case link::ExchangeStatus::ReadFailed:
                    lines.push_back(kAutoReadFailure);
                    code = command.Bytes()[1];
                    pass = false;
                    break;
                case link::ExchangeStatus::Ok:
                    lines.push_back(kProcessOk);
                    code = x.reply[1];
                    break;
                case link::ExchangeStatus::Refused:
                    code = x.reply[1];
                    boxes.push_back(ProcessFailText(s.gDeviceType, x.reply[0], code));
                    lines.push_back(boxes.back());
                    rollEnd = code == kResultRollEnd;
                    pass = false;
                    break;
            }
        }
    }  // the Writer is closed here, whatever happened

    // The piece's log line is on the disk before the operator is shown the result, so no
    // result shown is missing from the log, even after a crash or a power cut.
    LogPiece(pass, code);
    // The verdict shows before any message box about it, which the operator may leave up.
    Ctl(kResultPicture).picture = pass ? texts::kPassPicture : texts::kFailPicture;
    Ctl(kProgress).colour = pass ? texts::kProgressGood : texts::kProgressFailed;
    for (const std::string& line : lines) pass ? AddMessageLine(line) : AddFailureLine(line);
    // The rolling code has run out: AUTO stays hidden until the next device listing.
    if (rollEnd) Show(kAuto, false);
    NotifyChanged();
    for (const std::string& box : boxes) Op().ShowMessage(box, {}, MessageKind::Critical);
}

void CMainDlg::OnAuto() {
    RunProcesses();
}

void CMainDlg::OnProcessButton(int id) {
    const ProcessButton* button = FindProcessButton(id);
    if (!button) return;
    // Erase is a guarded process: its button does nothing while its box is clear.
    if (id == kErase && !Checked(kChkErase)) return;
    if (RefuseWhenWriterNotReady()) return;
    if (PromptForMissingStep()) return;

    SessionSettings& s = Settings();
    AddMessageLine(button->text);
    s.gChkProcess = ProcessButtonSelection(*button, *this);
    s.SingleProcess = 1;
    RunProcesses();
    s.SingleProcess = 0;
    s.gChkProcess = 0;
}

void CMainDlg::OnProcessCheck(int id) {
    SessionSettings& s = Settings();
    if (id == kChkRolling || id == kChkProtect) {
        if (RefuseWhenWriterNotReady()) return;
        const bool rolling = id == kChkRolling;
        (rolling ? s.gRollingEnable : s.ProtectEnable) = Checked(id) ? 1 : 0;
        SetProgramFile(kBlankFileName);
        Op().ShowMessage(rolling ? kConfirmRolling : kConfirmProtect);
        // The option changes what the chip is programmed with: confirm the configuration.
        OnType();
        return;
    }
    const std::uint32_t bit = ProcessBitOfBox(id);
    // The hidden Run Cont box is read only by Download to Buffer.
    if (bit == 0 || id == kRunCont) return;
    if (Checked(id))
        s.gChkProcess |= bit;
    else
        s.gChkProcess &= ~bit;
}

}  // namespace tav
