#include "production/production_log.h"

#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "common/cformat.h"
#include "common/file_io.h"

namespace tav {

namespace {

constexpr char kLogCannotBeWritten[] = "!!! Refused: the production log cannot be written: ";
constexpr char kPieceNotLogged[] = "!!! This piece is not in the production log: ";

}  // namespace

std::string ProductionLogName(const LocalTime& now) {
    return Format("log_%d%02d%02d%02d%02d%02d.txt", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
}

std::string ProductionLogHeader(const std::string& productName, std::uint32_t tavChecksum) {
    return Format("Product : %s\n", productName.c_str()) +
           Format("Tav CheckSum = 0x%02X\n\n", tavChecksum) +
           "#\t\tDate\t\tTime\t\tResult\t\tErrorCode\n";
}

std::string ProductionLogLine(int number, const LocalTime& now, bool pass, std::uint8_t code) {
    return Format("%06d\t%d/%02d/%02d\t%2d:%02d:%02d\t%s\t\t0x%2X\n", number, now.year, now.month,
                  now.day, now.hour, now.minute, now.second, pass ? "Pass" : "Fail", code);
}

std::string ProductionCounterText(int passCount, int failCount) {
    return Format("PASS: %d pcs / FAIL: %d pcs", passCount, failCount);
}

bool CreateProductionLog(const std::filesystem::path& path, const std::string& header,
                         std::string* error) {
    // Log names go by the second: a second download within the same second adds its header
    // after the earlier log's pieces instead of wiping them.
    return WriteWorkFile(path, header, WorkFileMode::AppendAndSync, error);
}

bool AppendProductionLog(const std::filesystem::path& path, const std::string& line,
                         std::string* error) {
    return WriteWorkFile(path, line, WorkFileMode::AppendAndSync, error);
}

// ---------------------------------------------------------------------------------------
// The main window's side: the log path, the counters and the counter text.

void CMainDlg::OpenProductionLog() {
    SessionSettings& s = Settings();
    // Lines the last log still lacks get one more chance before it is left; they were
    // reported when their pieces were shown.
    if (!unwrittenLog_.empty() && AppendProductionLog(s.LogFilePath, unwrittenLog_)) LogCaughtUp();
    // Pieces whose lines never reached the disk are not told to anyone.
    unwrittenPieces_.clear();
    const LocalTime now = Time().Now();
    s.LogFilePath = (LogPath() / ProductionLogName(now)).string();
    const std::uint32_t checksum = s.gH16_Checksum + s.gInfo_Checksum;
    logProduct_ = s.ProductName;
    logChecksum_ = checksum;
    unwrittenLog_ = ProductionLogHeader(s.ProductName, checksum);
    std::string error;
    if (CreateProductionLog(s.LogFilePath, unwrittenLog_, &error))
        unwrittenLog_.clear();
    else
        AddMessageLine(kLogCannotBeWritten + error);
    StartLineLog();
}

void CMainDlg::LogCaughtUp() {
    unwrittenLog_.clear();
    std::vector<LoggedPiece> pieces;
    pieces.swap(unwrittenPieces_);
    for (const LoggedPiece& piece : pieces)
        for (const auto& listener : pieceListeners_) listener(piece);
    // The line database ships from the log itself, so what is on the disk now may go.
    ShipLine();
}

void CMainDlg::LogPiece(bool pass, std::uint8_t code) {
    SessionSettings& s = Settings();
    const LocalTime now = Time().Now();
    if (pass)
        ++s.PassCount;
    else
        ++s.FailCount;
    // The piece counts even when its line cannot be written: it has been run.  The line waits
    // with what the log lacks, and no further piece runs until the log is whole again.
    lastPiece_ = s.PassCount + s.FailCount;
    lastPieceTime_ = Format("%02d:%02d:%02d", now.hour, now.minute, now.second);
    const int number = lastPiece_;
    unwrittenLog_ += ProductionLogLine(number, now, pass, code);
    LoggedPiece piece{std::filesystem::path(s.LogFilePath).filename().string(),
                      number,
                      now,
                      logProduct_,
                      logChecksum_,
                      code,
                      pass,
                      {}};
    if (const ListedWriter* writer = SelectedWriter())
        piece.writerKey = writer->key.serial.empty() ? writer->key.place : writer->key.serial;
    unwrittenPieces_.push_back(std::move(piece));
    std::string error;
    if (AppendProductionLog(s.LogFilePath, unwrittenLog_, &error)) {
        LogCaughtUp();
    } else {
        AddMessageLine(kPieceNotLogged + error);
        Op().ShowMessage(kPieceNotLogged + error, {}, MessageKind::Critical);
    }
    SetText(main_ids::kCounter, ProductionCounterText(s.PassCount, s.FailCount));
}

bool CMainDlg::CatchUpProductionLog() {
    if (unwrittenLog_.empty()) return true;
    std::string error;
    if (AppendProductionLog(Settings().LogFilePath, unwrittenLog_, &error)) {
        LogCaughtUp();
        return true;
    }
    AddMessageLine(kLogCannotBeWritten + error);
    Op().ShowMessage(kLogCannotBeWritten + error, {}, MessageKind::Critical);
    return false;
}

}  // namespace tav
