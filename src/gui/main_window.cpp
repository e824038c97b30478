#include "gui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

#include "app/control_ids.h"
#include "app/window_settings.h"
#include "gui/main_views.h"
#include "gui/model_view.h"
#include "gui/program_icon.h"
#include "gui/zoom.h"

namespace tav::gui {

MainWindow::MainWindow(CMainDlg& model, Bridge& bridge, QWidget* parent)
    : QMainWindow(parent), model_(model), bridge_(bridge) {
    setWindowTitle(QString::fromStdString(model.StationTitle()));
    // Every window of the program shows its icon.
    QApplication::setWindowIcon(ProgramIcon());
    RegisterMainWindowViews();
    view_ = new ModelView(model, model.BasePath(), this);
    setCentralWidget(view_);
    setStyleSheet(QStringLiteral("QMainWindow{background:#e9edf3;}"));
    model_.SetChangeListener([this] { ModelChanged(); });
    // The Writer's state, where two stations side by side can be told apart at a glance.
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("writerStatus"));
    status_->setAccessibleName(tr("Writer status"));
    statusBar()->addWidget(status_, 1);
    statusBar()->setSizeGripEnabled(false);
    ShowStation();

    // Text that can be read from a step away: every window's text zooms in steps.
    view_menu_ = menuBar()->addMenu(tr("&View"));
    QAction* zoomIn = view_menu_->addAction(tr("Zoom &In"), this,
                                            [this] { SetZoom(StepZoom(CurrentZoom(), +1)); });
    zoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(QStringLiteral("Ctrl+="))});
    QAction* zoomOut = view_menu_->addAction(tr("Zoom &Out"), this,
                                             [this] { SetZoom(StepZoom(CurrentZoom(), -1)); });
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    QAction* zoomNormal =
        view_menu_->addAction(tr("&Normal Size"), this, [this] { SetZoom(kZoomNormal); });
    zoomNormal->setShortcut(QKeySequence(QStringLiteral("Ctrl+0")));
    for (QAction* action : {zoomIn, zoomOut, zoomNormal})
        action->setShortcutContext(Qt::WindowShortcut);

    help_ = menuBar()->addMenu(tr("&Help"));
    help_->addAction(tr("&Keyboard..."), this, [this] {
        QMessageBox::information(
            this, tr("Keyboard"),
            tr("F5 or Space: AUTO (also from a foot switch that sends one of these keys; Space "
               "types a blank while an edit has the focus)\n"
               "Ctrl+T: Type\n"
               "Ctrl+L: Load\n"
               "Ctrl+D: Download to Buffer\n"
               "Ctrl+R: Read IC\n"
               "Ctrl+P: Project\n"
               "Ctrl+Plus, Ctrl+Minus, Ctrl+0: larger, smaller, normal text in every window\n"
               "Enter: presses the focused button or box\n"
               "Tab, Shift+Tab: the next or previous control\n"
               "Arrow keys: the next choice of a radio group"));
    });
    help_->addAction(tr("&About Tav Writer..."), this, [this] { model_.Click(main_ids::kAbout); });
    // The window grows (maximise, a drag of its frame); its layout scales with it and never
    // gets smaller than at the zoom's font.
    view_->SetGrowable(true);
    resize(sizeHint());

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

MainWindow::~MainWindow() {
    model_.SetChangeListener({});
}

QMenu* MainWindow::AddMenu(const QString& title) {
    auto* menu = new QMenu(title, menuBar());
    menuBar()->insertMenu(help_->menuAction(), menu);
    return menu;
}

void MainWindow::SetZoom(int percent) {
    ApplyZoom(percent);
    // The new font reaches every widget of the window, its menus included, at once: under
    // the window's style sheet a change of the application's font alone does not.  The
    // controls of the window model take theirs from its layout.
    const QFont font = QApplication::font();
    for (QWidget* widget : findChildren<QWidget*>())
        if (widget != view_ && !view_->isAncestorOf(widget)) widget->setFont(font);
    // Kept for the next start; a settings file that cannot be written costs only that.
    WriteZoomPercent(model_.BasePath(), percent);
    view_->Relayout();
    // The smallest size follows the zoom at once; a window that is not maximised takes the
    // size of its layout at the zoom.
    layout()->activate();
    if (!isMaximized() && !isFullScreen()) resize(size() - view_->size() + view_->sizeHint());
}

void MainWindow::ShowStation() {
    const QString title = QString::fromStdString(model_.StationTitle());
    if (windowTitle() != title) setWindowTitle(title);
    const QString status = QString::fromStdString(model_.WriterStatusText());
    if (status_->text() != status) status_->setText(status);
}

void MainWindow::ModelChanged() {
    view_->Sync();
    ShowStation();
    if (model_.Ended()) close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The close box runs the Exit sequence, so User is emptied however the window closes.
    if (!model_.Ended()) model_.Exit();
    event->accept();
}

}  // namespace tav::gui
