/*
 * Shows one window model in a fixed-size modal dialog, syncing the view on each model change and
 * closing with the model's result once a handler ends the model.
 */
#include "gui/model_dialog.h"

#include <QVBoxLayout>

#include "gui/model_view.h"

namespace tav::gui {

ModelDialog::ModelDialog(WindowModel& model, const std::filesystem::path& pictureFolder,
                         QWidget* parent)
    : QDialog(parent), model_(model) {
    setWindowTitle(QString::fromStdString(model.Caption()));
    view_ = new ModelView(model, pictureFolder, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    model_.SetChangeListener([this] { ModelChanged(); });
}

// The listener captures this dialog, so it is cleared before the dialog goes.
ModelDialog::~ModelDialog() { model_.SetChangeListener({}); }

void ModelDialog::ModelChanged() {
    view_->Sync();
    if (model_.Ended() && isVisible()) done(model_.Result());
}

void ModelDialog::reject() {
    model_.CloseByFrame();
    // The model may refuse the close; the dialog then stays open.
    if (model_.Ended()) QDialog::done(model_.Result());
}

}  // namespace tav::gui
