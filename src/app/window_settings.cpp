/*
 * Reads, writes and steps the zoom of the window text, kept under the Zoom key of the Window
 * section in the service settings file. A stored value counts only when it is one of kZoomSteps.
 * StepZoom moves between those steps and holds at the ends.
 */
#include "app/window_settings.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "app/service_settings.h"
#include "common/ini_file.h"

namespace tav {

int ReadZoomPercent(const std::filesystem::path& baseFolder) {
    const std::string text =
        ReadProfileString(baseFolder / kServiceSettingsFile, kWindowSection, kZoomKey, "");
    const std::optional<std::uint32_t> value = WholeProfileInt(text);
    // A value that is not a whole number, including an empty one, gives 100.
    if (!value) return kZoomNormal;
    const auto percent = static_cast<int>(*value);
    // A number outside the steps also gives 100; a stored 130 reads as 100.
    return std::find(std::begin(kZoomSteps), std::end(kZoomSteps), percent) != std::end(kZoomSteps)
               ? percent
               : kZoomNormal;
}

bool WriteZoomPercent(const std::filesystem::path& baseFolder, int percent) {
    // A file that stands there but cannot be read would be written over with this key alone,
    // losing the service and USB settings it holds.
    if (ServiceSettingsUnreadable(baseFolder)) return false;
    return WriteProfileString(baseFolder / kServiceSettingsFile, kWindowSection, kZoomKey,
                              std::to_string(percent));
}

int StepZoom(int percent, int direction) {
    // Going up from 130 gives 150, and from 80 gives 100; from 250, nothing is higher, so max(250,
    // 200) keeps 250.
    if (direction > 0) {
        for (int step : kZoomSteps)
            if (step > percent) return step;
        return std::max(percent, *std::rbegin(kZoomSteps));
    }
    if (direction < 0) {
        for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
            if (*it < percent) return *it;
        // Going down from 130 gives 125; from 80, nothing is lower, so min(80, 100) keeps 80.
        return std::min(percent, *std::begin(kZoomSteps));
    }
    return percent;
}

}  // namespace tav
