/*
 * Builds the Statistics window, which shows two labels over three charts in a grid and rebuilds
 * every chart from the model's figures whenever the model reports a change. The model calls Redraw
 * through its change listener. Showing the window always refreshes the model once. While the
 * window is shown and the source is the database, a timer also refreshes it every 30 seconds.
 * AddStatisticsMenu creates the shared model and hands each logged piece to it, but only while the
 * window is visible. It also adds the menu entry that opens the window.
 */
#include "gui/statistics_view.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QMenu>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>

#include "gui/main_window.h"

namespace tav::gui {

namespace {

// Poll interval in milliseconds (30 s). The timer runs only between show and hide, and only for a
// database source.
constexpr int kPollMs = 30000;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QChart* NewChart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

// A value axis from 0 that counts whole pieces: at most five steps of a whole number each.
QValueAxis* CountAxis(int largest) {
    auto* axis = new QValueAxis;
    const int top = std::max(largest, 1);
    // step is top / 5 rounded up, so at most five steps reach top, and the range end is top
    // rounded up to a multiple of step. Example: largest 23 gives step 5 and range 0..25. Largest
    // 0 is treated as 1, giving step 1 and range 0..1.
    const int step = (top + 4) / 5;
    axis->setRange(0, step * ((top + step - 1) / step));
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setLabelFormat(QStringLiteral("%d"));
    return axis;
}

// setChart releases the previous chart without deleting it, so it is deleted here. Otherwise each
// Redraw would leave three charts behind.
void Show(QChartView* view, QChart* chart) {
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
}

}  // namespace

// Qt::Window makes the view a separate top-level window even though it has a parent.
StatisticsView::StatisticsView(StatisticsModel& model, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model) {
    setObjectName(QStringLiteral("statisticsView"));
    setWindowTitle(tr("Statistics"));
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("statisticsHeading"));
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("statisticsSummary"));
    QFont bold = summary_->font();
    bold.setBold(true);
    summary_->setFont(bold);
    const auto makeView = [this](const char* name) {
        auto* view = new QChartView(this);
        view->setObjectName(QString::fromLatin1(name));
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(380, 260);
        return view;
    };
    lastHour_ = makeView("lastHourChart");
    failures_ = makeView("failuresChart");
    yield_ = makeView("yieldChart");
    auto* layout = new QGridLayout(this);
    layout->addWidget(heading_, 0, 0, 1, 2);
    layout->addWidget(summary_, 1, 0, 1, 2);
    layout->addWidget(lastHour_, 2, 0, 1, 2);
    layout->addWidget(failures_, 3, 0);
    layout->addWidget(yield_, 3, 1);
    resize(1000, 720);
    // The destructor clears this listener again, because the model outlives the view.
    model_.SetChangeListener([this] { Redraw(); });
    // The timer is started in showEvent and stopped in hideEvent, so the window never polls while
    // hidden.
    connect(&poll_, &QTimer::timeout, this, [this] { model_.Refresh(); });
    // Draws whatever the model holds now, so the charts exist before the first refresh.
    Redraw();
}

StatisticsView::~StatisticsView() {
    model_.SetChangeListener({});
}

void StatisticsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Every show reads the figures again. Only the database source is polled as well, since with
    // the Log folder new pieces arrive through the piece listener.
    model_.Refresh();
    if (model_.Source() == StatsSource::Database) poll_.start(kPollMs);
}

void StatisticsView::hideEvent(QHideEvent* event) {
    poll_.stop();
    QWidget::hideEvent(event);
}

// Builds all three charts as new objects from the model's current figures instead of updating the
// old ones; Show then discards the old ones.
void StatisticsView::Redraw() {
    heading_->setText(Text(model_.Heading()));
    summary_->setText(Text(model_.Summary()));

    // The last hour per station and product: passed and failed stacked.
    {
        QChart* chart = NewChart(tr("Pieces in the last hour"));
        auto* passed = new QBarSet(tr("Passed"));
        auto* failed = new QBarSet(tr("Failed"));
        passed->setColor(QColor(0x2e, 0x9e, 0x4f));
        failed->setColor(QColor(0xd0, 0x3a, 0x2f));
        QStringList labels;
        int largest = 0;
        // Each bar adds one category and one passed and one failed value at the same index.
        // largest tracks the stacked height, so passed 18 and failed 5 give 23 and a 0..25 axis.
        for (const StatisticsModel::HourBar& bar : model_.LastHour()) {
            labels << Text(bar.label);
            *passed << bar.passed;
            *failed << bar.failed;
            largest = std::max(largest, bar.passed + bar.failed);
        }
        auto* series = new QStackedBarSeries;
        series->append(passed);
        series->append(failed);
        chart->addSeries(series);
        auto* axisX = new QBarCategoryAxis;
        axisX->append(labels);
        chart->addAxis(axisX, Qt::AlignBottom);
        series->attachAxis(axisX);
        QValueAxis* axisY = CountAxis(largest);
        axisY->setTitleText(tr("pieces per hour"));
        chart->addAxis(axisY, Qt::AlignLeft);
        series->attachAxis(axisY);
        Show(lastHour_, chart);
    }

    // The failures by result name, the most frequent on top.
    {
        QChart* chart = NewChart(tr("Failures by result"));
        chart->legend()->hide();
        auto* set = new QBarSet(tr("Failed pieces"));
        set->setColor(QColor(0xd0, 0x3a, 0x2f));
        QStringList names;
        int largest = 0;
        // Entries are (name, count) pairs. They are iterated in reverse so that the model's first
        // entry lands at the top of the chart.
        const auto failures = model_.Failures();
        // A horizontal bar chart draws its first category at the bottom.
        for (auto it = failures.rbegin(); it != failures.rend(); ++it) {
            names << Text(it->first);
            *set << it->second;
            largest = std::max(largest, it->second);
        }
        auto* series = new QHorizontalBarSeries;
        series->append(set);
        // Each bar shows its count as a label, since the legend is hidden.
        series->setLabelsVisible(true);
        chart->addSeries(series);
        auto* axisY = new QBarCategoryAxis;
        axisY->append(names);
        chart->addAxis(axisY, Qt::AlignLeft);
        series->attachAxis(axisY);
        QValueAxis* axisX = CountAxis(largest);
        chart->addAxis(axisX, Qt::AlignBottom);
        series->attachAxis(axisX);
        Show(failures_, chart);
    }

    // The yield per station and product.
    {
        QChart* chart = NewChart(tr("Yield %"));
        chart->legend()->hide();
        auto* set = new QBarSet(tr("Yield %"));
        set->setColor(QColor(0x2f, 0x6f, 0xb5));
        QStringList labels;
        const auto yields = model_.Yields();
        // The first row on top, as in the table of the stats step.
        for (auto it = yields.rbegin(); it != yields.rend(); ++it) {
            labels << Text(it->label);
            *set << it->percent;
        }
        auto* series = new QHorizontalBarSeries;
        series->append(set);
        series->setLabelsVisible(true);
        // Labels show the value with at most three significant digits, followed by a percent sign.
        series->setLabelsFormat(QStringLiteral("@value %"));
        series->setLabelsPrecision(3);
        chart->addSeries(series);
        auto* axisY = new QBarCategoryAxis;
        axisY->append(labels);
        chart->addAxis(axisY, Qt::AlignLeft);
        series->attachAxis(axisY);
        auto* axisX = new QValueAxis;
        // Fixed at 0..100, unlike the count charts, so yields of different refreshes stay
        // comparable.
        axisX->setRange(0, 100);
        axisX->setLabelFormat(QStringLiteral("%d"));
        chart->addAxis(axisX, Qt::AlignBottom);
        series->attachAxis(axisX);
        Show(yield_, chart);
    }
}

StatisticsView* AddStatisticsMenu(MainWindow& window, CMainDlg& model, LineRecords* line,
                                  const std::string& station) {
    // The statistics model is held by the main window model's piece listener, so it outlives
    // the view, which the main window owns.
    auto statistics =
        std::make_shared<StatisticsModel>(model.Time(), model.LogPath(), line, station);
    auto* view = new StatisticsView(*statistics, &window);
    // A QPointer becomes null when the view is destroyed, which the listener checks because the
    // model may still call it afterwards.
    QPointer<StatisticsView> shown(view);
    // The listener captures the shared model, which keeps it alive as long as the listener is
    // held.
    model.AddPieceListener([shown, statistics](const LoggedPiece& piece) {
        // Read again only while someone looks, and once the piece's handler is done: its
        // result is shown before the figures (or the line database) are asked.
        if (!shown || !shown->isVisible()) return;
        // A zero-delay single shot runs after the current event has been handled. With the view as
        // its context, the call is dropped if the view is destroyed first.
        QTimer::singleShot(0, shown.data(),
                           [statistics, piece] { statistics->PieceLogged(piece); });
    });
    QMenu* menu = window.AddMenu(QObject::tr("&Line"));
    QAction* open = menu->addAction(QObject::tr("&Statistics..."));
    open->setObjectName(QStringLiteral("statisticsAction"));
    // With the view as context, the connection ends when the view is destroyed.
    QObject::connect(open, &QAction::triggered, view, [view] {
        view->show();
        view->raise();
        view->activateWindow();
    });
    return view;
}

}  // namespace tav::gui
