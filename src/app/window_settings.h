#pragma once
// The window's own preferences, kept in "tavwriter.ini" of the working folder, section
// [Window]: the zoom of every window's text, in percent of the system font.
#include <filesystem>

namespace tav {

inline constexpr char kWindowSection[] = "Window";
inline constexpr char kZoomKey[] = "Zoom";
// The zoom steps, smallest first; 100 is the system font.
inline constexpr int kZoomSteps[] = {100, 125, 150, 175, 200};
inline constexpr int kZoomNormal = 100;

// The zoom kept in the settings file; a missing or unknown value is 100.
int ReadZoomPercent(const std::filesystem::path& baseFolder);
// Keeps the zoom in the settings file; false when the file cannot be written.
bool WriteZoomPercent(const std::filesystem::path& baseFolder, int percent);
// The next step up (direction > 0) or down (direction < 0), held at the ends; a value that is
// no step moves to the nearest step in that direction.
int StepZoom(int percent, int direction);

}  // namespace tav
