#pragma once
// The desktop program's main window: the main window model rendered by the generic renderer,
// the device events of the bridge delivered on this thread, and the window's own menu.
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <functional>

#include "app/main_dlg.h"

namespace tav::gui {

class ModelView;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    MainWindow(CMainDlg& model, Bridge& bridge, QWidget* parent = nullptr);
    ~MainWindow() override;

    ModelView* View() const { return view_; }
    // The status field with the Writer's state.
    QLabel* WriterStatus() const { return status_; }
    // Adds a menu with the given title before Help, which stays last; returns it for the
    // caller to fill.
    QMenu* AddMenu(const QString& title);
    // Zooms every window's text to a percentage and keeps it in the settings file; the
    // main window is laid out again at its natural size unless it is maximised.
    void SetZoom(int percent);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void ModelChanged();
    // The title names the station; the status field shows its Writer's state.
    void ShowStation();
    CMainDlg& model_;
    Bridge& bridge_;
    ModelView* view_;
    QMenu* help_;
    QMenu* view_menu_;
    QLabel* status_;
    QTimer events_;
};

}  // namespace tav::gui
