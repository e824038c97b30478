#pragma once
// The generic renderer: one widget per control of a window model, placed by the control's
// position in dialog units, kept in step with the model, and forwarding what the operator
// does to the model's Click, Type and Select.
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <map>

#include "app/window_model.h"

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
    // Copies the model's state into the widgets.
    void Sync();
    // Pixels per dialog unit, from the font in use.
    static QPointF DialogUnit(const QFont& font);
    QSize SizeFor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* Create(const Control& control);
    void SyncOne(const Control& control, QWidget* widget);
    QPixmap Picture(const std::string& name) const;

    WindowModel& model_;
    std::filesystem::path pictureFolder_;
    std::map<int, QWidget*> widgets_;
    mutable std::map<std::string, QPixmap> pictures_;
    QPointF unit_;
    bool syncing_ = false;
};

}  // namespace tav::gui
