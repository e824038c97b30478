#pragma once
// The line database: a shared record of every piece the stations of a production line program,
// the set-ups they were programmed with and the rolling-code serial ranges each station holds.
// The local production log stays the record of truth and is the outbox; this port only ships
// what the log already holds, reserves ranges and reads the line's statistics.  Absent (a null
// pointer) when the settings name no line database.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tav {

// One logged piece, as it is shipped.
struct LinePiece {
    std::string station;
    std::string writerKey;
    std::string logFile;  // the log file's name in the Log folder ("log_YYYYMMDDhhmmss.txt")
    int number = 0;       // the piece's running number in that log
    std::string time;     // ISO 8601 local time with its offset: "2026-12-13T16:20:05+01:00"
    std::string product;
    std::uint32_t checksum = 0;  // the Tav checksum of the program
    std::uint8_t resultCode = 0;
    std::string resultName;
    bool passed = false;
};

// One Download to Buffer: the set-up the pieces that follow it are programmed with.
struct LineDownload {
    std::string station;
    std::string writerKey;
    std::string time;  // ISO 8601 with offset, as LinePiece::time
    std::string product;
    std::uint32_t checksum = 0;         // the Tav checksum
    std::uint32_t programChecksum = 0;  // the program's own checksum as the window shows it
    std::string sourceFile;             // the program or project file the set-up came from
    std::string processes;              // the processes selected for AUTO, e.g. "E,B,P,V,R,S"
    std::string logFile;                // the log this set-up's pieces go to
    int firstPiece = 1;                 // the number its first piece gets in that log
    std::optional<std::uint64_t> rollingStart;
    std::optional<std::uint64_t> rollingEnd;
};

// A rolling-code serial range [start, end] of one product, held by one station.
struct SerialRange {
    std::string product;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string station;
};

enum class ReserveOutcome {
    Reserved,     // the range is this station's (newly, or again after a restart)
    Overlap,      // another station holds an overlapping range: see `holder`
    Unreachable,  // the database could not be asked: see the reason
};

// Line statistics, per station and product.  Computed from the database, or from the local
// Log folder when no database is set; both sources give the same figures for the same pieces.
struct LineStatsRow {
    std::string station;
    std::string product;
    int pieces = 0;
    int passed = 0;
    int failed = 0;
    int piecesLastHour = 0;  // pieces logged in the hour before the statistics were read
    std::map<std::string, int> failuresByResult;  // result name -> failed pieces
    int passedLastHour = 0;                       // of piecesLastHour, those that passed
};

// The sender ships from a thread of its own while the window reserves ranges: an adapter
// takes calls from more than one thread, one at a time or side by side.
class LineRecords {
  public:
    virtual ~LineRecords() = default;
    // Creates or upgrades the tables; false with the reason when it could not.
    virtual bool InitSchema(std::string& reason) = 0;
    // Inserts the pieces; a piece that is there already is left as it is (shipping twice
    // never doubles a row).  False with the reason when nothing could be stored.
    virtual bool ShipPieces(const std::vector<LinePiece>& pieces, std::string& reason) = 0;
    virtual bool ShipDownload(const LineDownload& download, std::string& reason) = 0;
    // Reserves range for its station; on Overlap, holder names the station and range that
    // overlaps it.
    virtual ReserveOutcome Reserve(const SerialRange& range, SerialRange& holder,
                                   std::string& reason) = 0;
    // The statistics of every station and product; `now` is the ISO 8601 time the last hour
    // is counted back from.
    virtual bool ReadStats(const std::string& now, std::vector<LineStatsRow>& rows,
                           std::string& reason) = 0;
};

}  // namespace tav
