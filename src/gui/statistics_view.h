#pragma once
// The Statistics window: the line's figures drawn with Qt Charts from the statistics model,
// redrawn whenever the model reads them again.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/main_dlg.h"
#include "production/statistics_model.h"

class QChartView;
class QLabel;

namespace tav::gui {

class MainWindow;

class StatisticsView : public QWidget {
    Q_OBJECT
  public:
    explicit StatisticsView(StatisticsModel& model, QWidget* parent = nullptr);
    ~StatisticsView() override;

    QChartView* LastHourChart() const { return lastHour_; }
    QChartView* FailuresChart() const { return failures_; }
    QChartView* YieldChart() const { return yield_; }
    QLabel* Heading() const { return heading_; }
    QLabel* Summary() const { return summary_; }

    // Draws the model's figures.
    void Redraw();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    StatisticsModel& model_;
    QLabel* heading_;
    QLabel* summary_;
    QChartView* lastHour_;
    QChartView* failures_;
    QChartView* yield_;
    // With a line database, the other stations' pieces arrive without this window's
    // knowing: the figures are read again now and then while it is shown.
    QTimer poll_;
};

// Adds the Line menu with its Statistics entry to the main window; the window owns what it
// makes.  line is the line database (none: the figures come from the Log folder), station
// this station's name.
StatisticsView* AddStatisticsMenu(MainWindow& window, CMainDlg& model, LineRecords* line,
                                  const std::string& station);

}  // namespace tav::gui
