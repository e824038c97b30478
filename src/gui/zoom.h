#pragma once
// The zoom of every window's text: the application's font at a percentage of the font the
// program started with.  Windows opened afterwards, message boxes and menus take it up; the
// main window lays itself out again.
namespace tav::gui {

// Sets the zoom (a percentage, 100: the font the program started with).
void ApplyZoom(int percent);
int CurrentZoom();

}  // namespace tav::gui
