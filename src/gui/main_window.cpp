#include "gui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>

#include "app/control_ids.h"
#include "gui/model_view.h"

namespace tav::gui {

MainWindow::MainWindow(CMainDlg& model, Bridge& bridge, QWidget* parent)
    : QMainWindow(parent), model_(model), bridge_(bridge) {
    setWindowTitle(QString::fromStdString(model.Caption()));
    view_ = new ModelView(model, model.BasePath(), this);
    setCentralWidget(view_);
    setStyleSheet(QStringLiteral("QMainWindow{background:#e9edf3;}"));
    model_.SetChangeListener([this] { ModelChanged(); });

    QMenu* help = AddMenu(tr("&Help"));
    help->addAction(tr("&About Tav Writer..."), this,
                    [this] { model_.Click(main_ids::kAbout); });

    // Plug and unplug events reach the window model on this thread, and only while the
    // window is idle: a message box in the middle of a Writer exchange runs an event loop of
    // its own, and an unplug handled there would pull the handle from under the exchange.
    // The bridge keeps the events until then.
    connect(&events_, &QTimer::timeout, this, [this] {
        if (QApplication::activeModalWidget() || QApplication::overrideCursor()) return;
        bridge_.DeliverEvents();
    });
    events_.start(100);
}

MainWindow::~MainWindow() { model_.SetChangeListener({}); }

QMenu* MainWindow::AddMenu(const QString& title) {
    return menuBar()->addMenu(title);
}

void MainWindow::ModelChanged() {
    view_->Sync();
    if (model_.Ended()) close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The close box runs the Exit sequence, so User is emptied however the window closes.
    if (!model_.Ended()) model_.Exit();
    event->accept();
}

}  // namespace tav::gui
