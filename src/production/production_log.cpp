#include "production/production_log.h"

#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "common/cformat.h"
#include "common/file_io.h"

namespace tav {

namespace {

constexpr char kLogNotWritten[] = "!!! The production log is not being written: ";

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

bool CreateProductionLog(const std::filesystem::path& path, const std::string& header) {
    // Log names go by the second: a second download within the same second adds its header
    // after the earlier log's pieces instead of wiping them.
    return WriteWorkFile(path, header, WorkFileMode::AppendAndSync);
}

bool AppendProductionLog(const std::filesystem::path& path, const std::string& line) {
    return WriteWorkFile(path, line, WorkFileMode::AppendAndSync);
}

// ---------------------------------------------------------------------------------------
// The main window's side: the log path, the counters and the counter text.

void CMainDlg::OpenProductionLog() {
    SessionSettings& s = Settings();
    const LocalTime now = Time().Now();
    s.LogFilePath = (LogPath() / ProductionLogName(now)).string();
    LogWarningShown = false;
    const std::uint32_t checksum = s.gH16_Checksum + s.gInfo_Checksum;
    if (!CreateProductionLog(s.LogFilePath, ProductionLogHeader(s.ProductName, checksum)))
        WarnLogNotWritten();
}

void CMainDlg::LogPiece(bool pass, std::uint8_t code) {
    SessionSettings& s = Settings();
    const LocalTime now = Time().Now();
    if (pass)
        ++s.PassCount;
    else
        ++s.FailCount;
    const std::string line = ProductionLogLine(s.PassCount + s.FailCount, now, pass, code);
    // The run goes on without its log, but the operator must know the log is incomplete.
    if (!AppendProductionLog(s.LogFilePath, line)) WarnLogNotWritten();
    SetText(main_ids::kCounter, ProductionCounterText(s.PassCount, s.FailCount));
}

void CMainDlg::WarnLogNotWritten() {
    if (LogWarningShown) return;
    LogWarningShown = true;
    AddMessageLine(kLogNotWritten + Settings().LogFilePath);
}

}  // namespace tav
