#pragma once
// The painted parts of the main window: the production counter in two large lines.
namespace tav::gui {

// Registers the painted controls with the generic renderer; the main window calls it.
void RegisterMainWindowViews();

}  // namespace tav::gui
