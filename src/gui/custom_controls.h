#pragma once
// Widgets for the few controls a window paints itself (the pin drawing, the model name, the
// counter).  A window's module registers a factory for them; the generic renderer asks the
// registry for every control, and uses its own widget when none is registered.
#include <QWidget>
#include <functional>

#include "app/window_model.h"

namespace tav::gui {

// A custom widget redraws itself from the model in update(); it never changes the model
// except through the model's own Click, Type and Select.
using CustomFactory = std::function<QWidget*(WindowModel& model, const Control& control,
                                             QWidget* parent)>;

// A custom widget that shows more of its model than one repaint picks up (rows, columns)
// implements this; the renderer calls it on every change of the model instead of update().
class ModelSynced {
  public:
    virtual ~ModelSynced() = default;
    virtual void SyncFromModel() = 0;
};

void RegisterCustomControl(int templateId, int controlId, CustomFactory factory);
// The factory for this control, or an empty function.
CustomFactory FindCustomControl(int templateId, int controlId);

}  // namespace tav::gui
