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
    QSize SizeFor() const;
    // The focusable widgets in the order the Tab key visits them.
    const std::vector<QWidget*>& TabOrder() const { return tabOrder_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* Create(const Control& control);
    void Decorate(const Control& control, QWidget* widget);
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
    bool syncing_ = false;
};

}  // namespace tav::gui
