#pragma once
// Line statistics per station and product: pieces, passed, failed, yield, pieces in the last
// hour and failures by result name, read from the local Log folder or from the line database,
// and written as the text table and the JSON of the `stats` step.
//
// Every figure is defined so that the line database gives the same for the same pieces:
//   - a piece is one line of a production log (one row of `pieces`); a row of statistics is
//     one (station, product) that has at least one piece;
//   - station: the name this station is given (the database: the piece's station column);
//     product: the text after "Product : " in the header the piece follows, byte for byte
//     (trailing blanks kept);
//   - pieces: the count of pieces; passed: those whose result is "Pass" (passed = true);
//     failed: the others, so pieces = passed + failed;
//   - yield: 100 * passed / pieces, shown with one decimal (printf "%.1f" of the double); it
//     is computed here from pieces and passed, never read from the database;
//   - piecesLastHour: the pieces whose time t, as a point in time, lies in the hour that ends
//     at `now`: now - 3600 s < t <= now (SQL: time > $now - interval '1 hour' AND time <=
//     $now, with $now the ISO 8601 text with offset that IsoLocalTime gives).  A log's local
//     time becomes a point in time through the station's time zone (LocalInstant), which is
//     also how the shipped time gets its offset (IsoLocalTime); passedLastHour: those of them
//     that passed;
//   - failuresByResult: for the failed pieces only, the count per result name, the name being
//     PieceResultName(product, code, false) (the database: its result_name column, written
//     with the same function);
//   - rows are ordered by station, then product, comparing bytes (SQL: ORDER BY station
//     COLLATE "C", product COLLATE "C"); failure names likewise.
//
// The log reader is strict: a line it cannot read exactly as the program writes it is skipped
// and counted as unreadable, never guessed at.  Only the local logs can have such lines.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/line_records.h"
#include "app/ports.h"

namespace tav {

// One production log read back.  A log holds one or more sections (a header, then its
// pieces): a second Download to Buffer within the same second adds its header to the file.
struct ReadLog {
    struct Piece {
        int number = 0;
        LocalTime time;
        bool passed = false;
        std::uint8_t code = 0;
    };
    struct Section {
        std::string product;
        std::uint32_t checksum = 0;
        std::vector<Piece> pieces;
    };
    std::vector<Section> sections;
    int unreadableLines = 0;
};

// Reads the bytes of one production log.  A section starts with a "Product : NAME" line
// followed at once by a "Tav CheckSum = 0xHEX" line; the empty line and the column titles
// that follow them are taken in their places.  A piece line must be exactly what the program
// writes: number, tab, YYYY/MM/DD, tab, hh:mm:ss (hour padded with a blank), tab, Pass or
// Fail, two tabs, 0x and the code in two upper-case hex digits (padded with a blank), line
// feed; the date must exist.  Every other line, a piece line before any header, and a last
// line without its line feed count as unreadable.  A carriage return before the line feed is
// taken as part of the line end.
ReadLog ParseProductionLog(std::string_view bytes);

// Whether a file name is a production log's: "log_" 14 digits ".txt".
bool IsProductionLogName(const std::string& name);

struct LineStats {
    std::vector<LineStatsRow> rows;
    int unreadableLines = 0;  // the local logs only
};

// Adds a read log's pieces to the statistics of this station.
void AddLogToStats(const ReadLog& log, const std::string& station, std::int64_t now,
                   LineStats& stats);

// The statistics of every production log in the folder (regular files with a log's name; a
// missing folder has none).  False, with error naming the file, when a log cannot be read:
// figures without it would be wrong.
bool ReadLogFolderStats(const std::filesystem::path& logFolder, const std::string& station,
                        const LocalTime& now, LineStats& stats, std::string& error);

// Brings rows into the order above and merges rows of one station and product.
void SortStatsRows(std::vector<LineStatsRow>& rows);

// The yield as shown: "80.0" for 4 of 5; "-" without pieces.
std::string YieldText(const LineStatsRow& row);

// Where statistics came from, for the output's first line.
enum class StatsSource { LocalLogs, Database };

// The text table: a title line naming the source and the time, a column-title line, one line
// per row, then "Unreadable log lines: N" when there were any; "No pieces." without rows.
std::string StatsTable(const LineStats& stats, StatsSource source, const std::string& isoNow);

// The same as one JSON object and a line feed: source ("log" or "database"), time,
// unreadableLines, rows (station, product, pieces, passed, failed, yield as a number with one
// decimal, piecesLastHour, passedLastHour, failuresByResult as an object name -> count).
std::string StatsJson(const LineStats& stats, StatsSource source, const std::string& isoNow);

}  // namespace tav
