#pragma once
// The generic renderer: one widget per control of a window model, placed by the control's
// position in dialog units, kept in step with the model, and forwarding what the operator
// does to the model's Click, Type and Select.  It also gives every window the same keyboard:
// Tab in the order the controls appear on the screen, Enter presses the focused button or
// box, the arrow keys move within a radio group, and a button's keys press it.
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <map>
#include <vector>

#include "app/window_model.h"

class QLabel;
class QToolButton;

namespace tav::gui {

class ModelView : public QWidget {
    Q_OBJECT
  public:
    // pictureFolder: the working folder that picture names are relative to.
    ModelView(WindowModel& model, std::filesystem::path pictureFolder, QWidget* parent = nullptr);
    ~ModelView() override;

    WindowModel& Model() { return model_; }
    // The widget that shows a control (tests, custom wiring).
    QWidget* WidgetFor(int id) const;
    // The show/hide switch and the length count of a secret edit; null for other controls.
    QToolButton* RevealFor(int id) const;
    QLabel* LengthFor(int id) const;
    // Copies the model's state into the widgets.
    void Sync();
    // Pixels per dialog unit, from the font in use.
    static QPointF DialogUnit(const QFont& font);
    // The size the controls take: the window's layout at the font in use, times the scale.
    QSize SizeFor() const;
    // A view that may grow (the main window): it takes any size from its layout's size up,
    // and scales its layout to fill it, keeping its proportions: controls, pictures and text
    // grow together.  Other views keep the size of their layout.
    void SetGrowable(bool growable);
    // How much the layout is enlarged beyond its size at the font in use.
    double Scale() const { return scale_; }
    // Lays the controls out again for the font in use (after a zoom) and the view's size.
    void Relayout();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The focusable widgets in the order the Tab key visits them.
    const std::vector<QWidget*>& TabOrder() const { return tabOrder_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* Create(const Control& control);
    void Decorate(const Control& control, QWidget* widget);
    // The control's font and place, from the view's font and dialog unit.
    void Place(const Control& control, QWidget* widget);
    void PlaceSecretParts(const Control& control);
    // The layout's size at the font the view inherits, not scaled.
    QSize NaturalSize() const;
    QFont InheritedFont() const;
    void AddSecretParts(const Control& control, QWidget* widget);
    void AddKeys(const Control& control);
    void SetTabOrder();
    // Alt and a letter press a dialog's buttons; the letter is underlined in the caption.
    void ChooseMnemonics();
    QString WithMnemonic(const Control& control) const;
    void ShareCaptionSizes();
    void SyncOne(const Control& control, QWidget* widget);
    bool MoveInRadioGroup(int id, int step);
    QString AccessibleName(const Control& control) const;
    QPixmap Picture(const std::string& name) const;

    WindowModel& model_;
    std::filesystem::path pictureFolder_;
    std::map<int, QWidget*> widgets_;
    std::map<int, QToolButton*> reveal_;
    std::map<int, QLabel*> lengths_;
    std::vector<QWidget*> tabOrder_;
    std::map<int, int> mnemonics_;  // button id: the index of its letter in the caption
    mutable std::map<std::string, QPixmap> pictures_;
    QPointF unit_;
    QPoint origin_;  // where the layout starts (a grown view centres it)
    double scale_ = 1.0;
    bool growable_ = false;
    bool placing_ = false;
    bool syncing_ = false;
};

}  // namespace tav::gui
