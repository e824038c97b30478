// The Statistics window: opened from the Line menu, drawn from the production logs, and
// redrawn as pieces are logged.  With TAV_SCREENSHOTS set, it is grabbed into that folder's
// statistics.png.
#include "gui/statistics_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChartView>
#include <QLabel>
#include <QStackedBarSeries>

#include "app/clocks.h"
#include "gui/main_window.h"
#include "production/production_log.h"
#include "sim/virtual_bridge.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

// The values of a chart's bar set, by the set's label.
QList<qreal> Values(QChartView* view, const QString& set) {
    // Searches every bar series of the chart for a set with this label and returns its values in
    // order. It returns an empty list when no set matches.
    for (QAbstractSeries* series : view->chart()->series())
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(series))
            for (QBarSet* barSet : bars->barSets())
                if (barSet->label() == set) {
                    QList<qreal> values;
                    for (int i = 0; i < barSet->count(); ++i) values << barSet->at(i);
                    return values;
                }
    return {};
}

// Returns the categories of the first bar-category axis in that orientation, or an empty list when
// there is none.
QStringList Categories(QChartView* view, Qt::Orientation orientation) {
    for (QAbstractAxis* axis : view->chart()->axes(orientation))
        if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis))
            return categories->categories();
    return {};
}

TEST(StatisticsView, OpensFromTheMenuAndFollowsThePieces) {
    test::TempDir dir;
    // Everything between 08:30:15 and this instant counts as the last hour in the checks below.
    const LocalTime now{2026, 12, 13, 9, 30, 15};
    std::string log = ProductionLogHeader("KR3579", 0xFFAB);
    // Zero is a pass. The three non-zero entries are KR3579's three failures, leaving 7 passes.
    const int results[] = {0, 0, 0x04, 0, 0x1F, 0, 0, 0x04, 0, 0};
    for (int i = 0; i < 10; ++i)
        log += ProductionLogLine(i + 1, LocalTime{2026, 12, 13, 9, 10 + i, 0}, results[i] == 0,
                                 static_cast<std::uint8_t>(results[i]));
    std::filesystem::create_directories(dir / "Log");
    test::WriteFile(dir / "Log" / "log_20261213091000.txt", log);
    // This log's 09:00 failure falls inside the last hour and its 07:00 pass does not. The
    // last-hour chart therefore shows VT8372 as 0 passed and 1 failed, while the totals count both
    // pieces.
    test::WriteFile(dir / "Log" / "log_20261213070000.txt",
                    ProductionLogHeader("VT8372", 0x77) +
                        ProductionLogLine(1, LocalTime{2026, 12, 13, 9, 0, 0}, false, 0x06) +
                        ProductionLogLine(2, LocalTime{2026, 12, 13, 7, 0, 0}, true, 0));

    SessionSettings settings;
    settings.BaseFolder = dir.Path().string();
    settings.ProductName = "KR3579";
    test::ScriptedOperator op;
    VirtualClock clock(now);
    sim::VirtualBridge bridge(&clock);
    CMainDlg model(settings, CMainDlg::Ports{op, clock, bridge, nullptr});
    gui::MainWindow window(model, bridge);
    // No line records are given, so the figures come from the local Log folder. "bench-3" becomes
    // the prefix of every chart category.
    gui::StatisticsView* view = gui::AddStatisticsMenu(window, model, nullptr, "bench-3");
    window.show();
    QApplication::processEvents();
    // The menu entry exists, but the window stays hidden until the action fires.
    EXPECT_FALSE(view->isVisible());

    auto* action = window.findChild<QAction*>(QStringLiteral("statisticsAction"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), "&Statistics...");
    action->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(view->isVisible());
    EXPECT_TRUE(
        view->Heading()->text().startsWith("From the local Log folder at 2026-12-13T09:30:15"))
        << view->Heading()->text().toStdString();
    // The totals trace as 7 + 1 = 8 passed, 3 + 1 = 4 failed, and 8 / 12 = 66.7 % yield.
    EXPECT_EQ(view->Summary()->text(), "12 pieces, 8 passed, 4 failed, yield 66.7 %");
    EXPECT_EQ(Categories(view->LastHourChart(), Qt::Horizontal),
              QStringList({"bench-3 / KR3579", "bench-3 / VT8372"}));
    EXPECT_EQ(Values(view->LastHourChart(), "Passed"), QList<qreal>({7, 0}));
    EXPECT_EQ(Values(view->LastHourChart(), "Failed"), QList<qreal>({3, 1}));
    // The most frequent failure on top: a horizontal chart lists from the bottom.
    EXPECT_EQ(Categories(view->FailuresChart(), Qt::Vertical),
              QStringList({"Tav Checksum Not Match", "ERR_EepromVerify", "ERR_Verify"}));
    EXPECT_EQ(Values(view->FailuresChart(), "Failed pieces"), QList<qreal>({1, 1, 2}));
    EXPECT_EQ(Categories(view->YieldChart(), Qt::Vertical),
              QStringList({"bench-3 / VT8372", "bench-3 / KR3579"}));
    // Yield per product is 1 / 2 = 50 for VT8372 and 7 / 10 = 70 for KR3579.
    EXPECT_EQ(Values(view->YieldChart(), "Yield %"), QList<qreal>({50, 70}));

    // A piece is logged: the window shows it without being asked.
    model.OpenProductionLog();
    model.LogPiece(false, 0x04);
    QApplication::processEvents();
    // 8 / 13 = 61.5 %. The third failure bar goes from 2 to 3, which shows that category counts
    // 0x04.
    EXPECT_EQ(view->Summary()->text(), "13 pieces, 8 passed, 5 failed, yield 61.5 %");
    EXPECT_EQ(Values(view->LastHourChart(), "Failed"), QList<qreal>({4, 1}));
    EXPECT_EQ(Values(view->FailuresChart(), "Failed pieces"), QList<qreal>({1, 1, 3}));

    const QByteArray folder = qgetenv("TAV_SCREENSHOTS");
    if (!folder.isEmpty()) {
        QApplication::processEvents();
        const QString file = QString(folder) + "/statistics.png";
        EXPECT_TRUE(view->grab().save(file)) << file.toStdString();
    }
}

// A line database that cannot be read is said so in the window, and no old figures stay.
class FailingLine : public LineRecords {
  public:
    // Every write to the line database fails. Only ReadStats answers, with one fixed row until
    // down is set.
    bool InitSchema(std::string&) override { return false; }
    bool ShipPieces(const std::vector<LinePiece>&, std::string&) override { return false; }
    bool ShipDownload(const LineDownload&, std::string&) override { return false; }
    ReserveOutcome Reserve(const SerialRange&, SerialRange&, std::string&) override {
        return ReserveOutcome::Unreachable;
    }
    bool ReadStats(const std::string&, std::vector<LineStatsRow>& rows,
                   std::string& reason) override {
        if (down) {
            reason = "server closed the connection";
            return false;
        }
        rows = {{"bench-4", "KR3579", 4, 3, 1, 2, {{"ERR_Blank", 1}}, 1}};
        return true;
    }
    bool down = false;
};

TEST(StatisticsView, ShowsTheLineDatabaseAndSaysWhenItCannotBeRead) {
    test::TempDir dir;
    VirtualClock clock(LocalTime{2026, 12, 13, 9, 30, 15});
    FailingLine line;
    // Given the line records, the model reads from the line database, and the heading says so.
    StatisticsModel model(clock, dir / "Log", &line, "bench-3");
    gui::StatisticsView view(model);
    view.show();
    QApplication::processEvents();
    EXPECT_TRUE(view.Heading()->text().startsWith("From the line database at "));
    EXPECT_EQ(Values(view.LastHourChart(), "Passed"), QList<qreal>({1}));
    EXPECT_EQ(Values(view.LastHourChart(), "Failed"), QList<qreal>({1}));
    line.down = true;
    // Refresh reads again. On failure, the heading carries the reason after a fixed sentence, and
    // the summary falls to zeros without a yield clause.
    model.Refresh();
    EXPECT_EQ(view.Heading()->text(),
              "The line statistics cannot be read from the line database: server closed the "
              "connection");
    EXPECT_EQ(view.Summary()->text(), "0 pieces, 0 passed, 0 failed");
    // No bars from the earlier read survive the failed one.
    EXPECT_TRUE(Values(view.LastHourChart(), "Passed").isEmpty());
}

}  // namespace
}  // namespace tav
