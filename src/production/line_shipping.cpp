// The main window's side of the line database: the cursor of each new log, the rolling-code
// range reserved before a download sends anything, the download's set-up, and shipping the
// pieces after each one is logged and at start.
#include <filesystem>

#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "common/cformat.h"
#include "production/line_outbox.h"
#include "production/piece_record.h"
#include "production/process_selection.h"

namespace tav {

namespace {

// The outbox's error text is appended to this prefix; even when the cursor cannot be written,
// piece logging goes on.
constexpr char kCursorNotWritten[] = "!!! The line database will not get the pieces of this log: ";
constexpr char kRangeReserved[] = "Rolling code %llu..%llu reserved for station %s";
// The arguments are the asked range and its product, then the holder's range and station; the
// numbers are cast to unsigned long long to match %llu.
constexpr char kRangeHeld[] =
    "Rolling code %llu..%llu of %s overlaps %llu..%llu, held by station %s.\n"
    "The download is refused.";
constexpr char kRangeUnreachable[] =
    "The line database cannot reserve rolling code %llu..%llu: %s\nThe download is refused.";
constexpr char kRangeNotReserved[] =
    "!!! Rolling code %llu..%llu is not reserved: the line database cannot be reached: %s";
constexpr char kSetUpNotRecorded[] = "!!! The line database will not get this download's set-up: ";
// Tries SyncLine allows ShipPending, with the outbox's back-off between them.
constexpr int kSyncAttempts = 3;

// The processes selected for AUTO as letters: Erase, Blank, Program, Verify, Rolling code,
// protect (Security).
std::string ProcessLetters(std::uint32_t selection) {
    // The order of the table gives the order of the letters: Erase, Program and Verify give
    // "E,P,V".
    static const std::pair<std::uint32_t, const char*> kLetters[] = {
        {process_bits::kErase, "E"},  {process_bits::kBlank, "B"},   {process_bits::kProgram, "P"},
        {process_bits::kVerify, "V"}, {process_bits::kRolling, "R"}, {process_bits::kProtect, "S"}};
    std::string text;
    for (const auto& [bit, letter] : kLetters) {
        if (!(selection & bit)) continue;
        if (!text.empty()) text += ',';
        text += letter;
    }
    return text;
}

}  // namespace

// Without a line port, nothing changes. The old sender is destroyed before outbox_ is replaced, so
// the outbox it refers to is still alive during its last attempt. Without a sender clock, the
// outbox runs on Time() and has no sender, so ShipLine ships on this thread.
void CMainDlg::UseLine(const LineSettings& settings, std::string hostName, Clock* senderClock) {
    if (!ports_.line) return;
    lineSettings_ = settings;
    hostName_ = std::move(hostName);
    sender_.reset();
    outbox_ =
        std::make_shared<LineOutbox>(*ports_.line, senderClock ? *senderClock : Time(), LogPath());
    if (senderClock) sender_ = std::make_shared<LineSender>(*outbox_);
    // What earlier sessions left pending goes now.
    ShipLine();
}

std::string CMainDlg::LineStation() const {
    const ListedWriter* writer = SelectedWriter();
    // The station key is the Writer's serial, or its place when the serial is empty; it is empty
    // when no Writer is selected.
    const std::string key = !writer                      ? std::string()
                            : writer->key.serial.empty() ? writer->key.place
                                                         : writer->key.serial;
    return StationName(lineSettings_, hostName_, key);
}

bool CMainDlg::SyncLine(std::string& reason) {
    // Without an outbox, nothing is pending, so this counts as success.
    if (!outbox_) return true;
    return outbox_->ShipPending(kSyncAttempts, reason);
}

void CMainDlg::ShipLine() {
    // Kick returns at once; without a sender, a single attempt blocks here. Its reason is dropped,
    // because whatever is still pending stays behind the cursors for the next call.
    if (sender_) {
        sender_->Kick();
    } else if (outbox_) {
        std::string reason;
        outbox_->ShipPending(1, reason);
    }
}

void CMainDlg::StartLineLog() {
    if (!outbox_) return;
    const ListedWriter* writer = SelectedWriter();
    const std::string key = !writer                      ? std::string()
                            : writer->key.serial.empty() ? writer->key.place
                                                         : writer->key.serial;
    std::string error;
    if (!outbox_->StartLog(settings_.LogFilePath, LineStation(), key, settings_.gDeviceType, error))
        AddMessageLine(kCursorNotWritten + error);
}

bool CMainDlg::ReserveSerials() {
    if (!ports_.line) return true;
    const SessionSettings& s = settings_;
    SerialRange range{s.ProductName, s.gRollingStart, s.gRollingEnd, LineStation()};
    SerialRange holder;
    std::string reason;
    const auto start = static_cast<unsigned long long>(range.start);
    const auto end = static_cast<unsigned long long>(range.end);
    // Overlap refuses the download. Unreachable breaks out of the switch to the check below, which
    // either lets the download proceed unreserved or refuses it.
    switch (ports_.line->Reserve(range, holder, reason)) {
        case ReserveOutcome::Reserved:
            AddMessageLine(Format(kRangeReserved, start, end, range.station.c_str()));
            return true;
        case ReserveOutcome::Overlap:
            Op().ShowMessage(
                Format(kRangeHeld, start, end, range.product.c_str(),
                       static_cast<unsigned long long>(holder.start),
                       static_cast<unsigned long long>(holder.end), holder.station.c_str()),
                {}, MessageKind::Warning);
            return false;
        case ReserveOutcome::Unreachable:
            break;
    }
    if (lineSettings_.rollingWithoutDatabase) {
        AddMessageLine(Format(kRangeNotReserved, start, end, reason.c_str()));
        return true;
    }
    Op().ShowMessage(Format(kRangeUnreachable, start, end, reason.c_str()), {},
                     MessageKind::Critical);
    return false;
}

void CMainDlg::RecordLineDownload() {
    if (!outbox_) return;
    const SessionSettings& s = settings_;
    LineDownload d;
    d.time = IsoLocalTime(Time().Now());
    d.product = s.ProductName;
    // The combined checksum adds the Info checksum to the H16 one, while programChecksum keeps the
    // H16 checksum alone.
    d.checksum = s.gH16_Checksum + s.gInfo_Checksum;
    d.programChecksum = s.gH16_Checksum;
    d.sourceFile = std::filesystem::path(ProgramPath).filename().string();
    d.processes = ProcessLetters(s.gChkProcess);
    // The rolling range is recorded only when rolling is checked; otherwise LineDownload keeps its
    // defaults.
    if (Checked(main_ids::kChkRolling)) {
        d.rollingStart = s.gRollingStart;
        d.rollingEnd = s.gRollingEnd;
    }
    std::string error;
    // When the set-up cannot be recorded, no shipping is started.
    if (!outbox_->RecordDownload(s.LogFilePath, d, error)) {
        AddMessageLine(kSetUpNotRecorded + error);
        return;
    }
    ShipLine();
}

}  // namespace tav
