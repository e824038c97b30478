// The stats step: the line's statistics per station and product, from the line database when
// one is set, else from this station's Log folder, as a table or as JSON on standard output.
#include "cli/steps.h"
#include "production/line_stats.h"
#include "production/piece_record.h"

namespace tav::cli {

namespace {

std::string CheckStats(StepContext&, const Step& step) {
    if (!step.hasValue || step.value == "json") return {};
    return "stats takes no value, or json";
}

StepOutcome Stats(StepContext& c, const Step& step) {
    const LocalTime now = c.main.Time().Now();
    const std::string isoNow = IsoLocalTime(now);
    LineStats stats;
    StatsSource source = StatsSource::LocalLogs;
    if (c.line) {
        source = StatsSource::Database;
        std::string reason;
        if (!c.line->ReadStats(isoNow, stats.rows, reason)) {
            Fail(c, "the line statistics cannot be read from the line database: " + reason);
            return StepOutcome::Failed;
        }
        SortStatsRows(stats.rows);
    } else {
        std::string error;
        if (!ReadLogFolderStats(c.main.LogPath(), c.station, now, stats, error)) {
            Fail(c, "the production logs cannot be read: " + error);
            return StepOutcome::Failed;
        }
    }
    c.out << (step.hasValue ? StatsJson(stats, source, isoNow) : StatsTable(stats, source, isoNow));
    c.out.flush();
    return StepOutcome::Ok;
}

const StepRegistrar kStatsStep("stats",
                               "stats, stats=json  pieces, passed, failed, yield, pieces in the "
                               "last hour and failures per station and product",
                               Stats, CheckStats);

}  // namespace

}  // namespace tav::cli
