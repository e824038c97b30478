#pragma once
// The painted parts of the configuration dialog: the chip outline with its pin stubs, and the
// model name in large letters for the types without a pin drawing.
namespace tav::gui {

// Registers the painted controls with the generic renderer; called once at start.
void RegisterTypeDialogViews();

}  // namespace tav::gui
