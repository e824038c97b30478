#pragma once
// The painted list of the read-back viewer: the Code Memory rows in their colours, or the
// User Parameter items.
namespace tav::gui {

// Registers the viewer's list with the generic renderer; called once at start.
void RegisterReadViews();

}  // namespace tav::gui
