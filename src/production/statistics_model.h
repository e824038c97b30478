#pragma once
// The Statistics window's model: the line's figures per station and product, from the line
// database when one is set, else from this station's Log folder, read again whenever a piece
// is logged (and when the front end asks, for the other stations of the line).  It prepares
// what the window draws: the last hour's pieces per station and product with passed and
// failed stacked, the failures by result name and the yield.
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/line_records.h"
#include "app/logged_piece.h"
#include "app/ports.h"
#include "production/line_stats.h"

namespace tav {

class StatisticsModel {
  public:
    StatisticsModel(Clock& clock, std::filesystem::path logFolder, LineRecords* line,
                    std::string station);

    // Reads the figures again.  False when they could not be read: Problem() says why, and
    // the figures read last are no longer shown as current (they are emptied).
    bool Refresh();
    // A piece is on the disk in the production log (CMainDlg::AddPieceListener).
    void PieceLogged(const LoggedPiece&) { Refresh(); }
    // Called after each Refresh.
    void SetChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }

    const LineStats& Stats() const { return stats_; }
    StatsSource Source() const { return line_ ? StatsSource::Database : StatsSource::LocalLogs; }
    // Why the figures could not be read; empty when they were.
    const std::string& Problem() const { return problem_; }

    // One line over the charts: where the figures come from and when they were read, or why
    // they could not be.
    std::string Heading() const;
    // The totals over every row: "12 pieces, 10 passed, 2 failed, yield 83.3 %", and the
    // unreadable log lines when there were any.
    std::string Summary() const;

    // A row's name on the charts: "station / product", the product alone without a station.
    static std::string RowLabel(const LineStatsRow& row);

    struct HourBar {
        std::string label;
        int passed = 0;
        int failed = 0;
    };
    // Per row, the pieces of the last hour: passed and failed.
    std::vector<HourBar> LastHour() const;
    // The failures of every row by result name, the most frequent first (then by name).
    std::vector<std::pair<std::string, int>> Failures() const;
    struct YieldBar {
        std::string label;
        double percent = 0;  // 100 * passed / pieces
        std::string text;    // "83.3"
    };
    // Per row, the yield.
    std::vector<YieldBar> Yields() const;

  private:
    Clock& clock_;
    std::filesystem::path logFolder_;
    LineRecords* line_;
    std::string station_;
    LineStats stats_;
    std::string problem_;
    std::string readAt_;  // the ISO 8601 time of the last reading
    std::function<void()> listener_;
};

}  // namespace tav
