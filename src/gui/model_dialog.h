#pragma once
// A modal dialog showing one window model; it closes when a handler of the model ends it.
#include <QDialog>
#include <filesystem>

#include "app/window_model.h"

namespace tav::gui {

class ModelView;

class ModelDialog : public QDialog {
    Q_OBJECT
public:
    ModelDialog(WindowModel& model, const std::filesystem::path& pictureFolder, QWidget* parent);
    ~ModelDialog() override;
    ModelView* View() const { return view_; }

public slots:
    void reject() override;  // Escape and the close box

private:
    void ModelChanged();
    WindowModel& model_;
    ModelView* view_;
};

}  // namespace tav::gui
