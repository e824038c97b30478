/*
 * Holds the figures the Statistics window draws and rebuilds them on each Refresh. The figures
 * come from the line records when a LineRecords pointer was given and from the local Log folder
 * otherwise. Refresh stamps the reading time, replaces stats_ and problem_, then calls the change
 * listener. The other members only derive text and chart rows from stats_, so they show the last
 * Refresh.
 */
#include "production/statistics_model.h"

#include <algorithm>
#include <map>

#include "common/cformat.h"
#include "production/piece_record.h"

namespace tav {

StatisticsModel::StatisticsModel(Clock& clock, std::filesystem::path logFolder, LineRecords* line,
                                 std::string station)
    : clock_(clock), logFolder_(std::move(logFolder)), line_(line), station_(std::move(station)) {}

bool StatisticsModel::Refresh() {
    const LocalTime now = clock_.Now();
    readAt_ = IsoLocalTime(now);
    // Cleared before reading so a failed reading never leaves the previous figures or problem
    // behind.
    stats_ = {};
    problem_.clear();
    bool ok = true;
    if (line_) {
        std::string reason;
        // readAt_ is passed as the reading time; rows from the line records are sorted here before
        // they are shown.
        ok = line_->ReadStats(readAt_, stats_.rows, reason);
        if (ok)
            SortStatsRows(stats_.rows);
        else
            problem_ = "The line statistics cannot be read from the line database: " + reason;
    } else {
        std::string error;
        ok = ReadLogFolderStats(logFolder_, station_, now, stats_, error);
        if (!ok) problem_ = "The production logs cannot be read: " + error;
    }
    // A partial reading is dropped too, so a failure always leaves no rows.
    if (!ok) stats_ = {};
    if (listener_) listener_();
    return ok;
}

std::string StatisticsModel::Heading() const {
    if (!problem_.empty()) return problem_;
    return (line_ ? "From the line database at " : "From the local Log folder at ") + readAt_;
}

std::string StatisticsModel::Summary() const {
    int pieces = 0, passed = 0, failed = 0;
    for (const LineStatsRow& row : stats_.rows) {
        pieces += row.pieces;
        passed += row.passed;
        failed += row.failed;
    }
    std::string text = Format("%d pieces, %d passed, %d failed", pieces, passed, failed);
    if (pieces > 0)
        text += ", yield " + YieldText(LineStatsRow{{}, {}, pieces, passed, failed, 0, {}}) + " %";
    if (stats_.unreadableLines > 0)
        text += Format("; unreadable log lines: %d", stats_.unreadableLines);
    return text;
}

std::string StatisticsModel::RowLabel(const LineStatsRow& row) {
    return row.station.empty() ? row.product : row.station + " / " + row.product;
}

std::vector<StatisticsModel::HourBar> StatisticsModel::LastHour() const {
    std::vector<HourBar> bars;
    for (const LineStatsRow& row : stats_.rows)
        bars.push_back(
            {RowLabel(row), row.passedLastHour, row.piecesLastHour - row.passedLastHour});
    return bars;
}

std::vector<std::pair<std::string, int>> StatisticsModel::Failures() const {
    std::map<std::string, int> counts;
    for (const LineStatsRow& row : stats_.rows)
        for (const auto& [name, count] : row.failuresByResult) counts[name] += count;
    // The map yields names alphabetically, and stable_sort keeps that order among equal counts,
    // which gives the tie-break by name.
    std::vector<std::pair<std::string, int>> list(counts.begin(), counts.end());
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return list;
}

std::vector<StatisticsModel::YieldBar> StatisticsModel::Yields() const {
    std::vector<YieldBar> bars;
    for (const LineStatsRow& row : stats_.rows) {
        // Rows without pieces are skipped so the division never divides by zero; 5 passed of 6
        // gives 83.33 percent.
        if (row.pieces <= 0) continue;
        bars.push_back({RowLabel(row), 100.0 * row.passed / row.pieces, YieldText(row)});
    }
    return bars;
}

}  // namespace tav
