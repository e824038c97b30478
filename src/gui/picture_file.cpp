/*
 * Looks for a named picture in the working folder, beside the program, then in the installed share
 * folder, and returns the first regular file's path, or an empty string.
 */
#include "gui/picture_file.h"

namespace tav::gui {

QString PictureFile(const std::filesystem::path& workFolder,
                    const std::filesystem::path& programFolder, const std::string& name) {
    const std::filesystem::path candidates[] = {
        workFolder / name,
        programFolder / name,
        programFolder.parent_path() / "share" / "tavwriter" / name,
    };
    for (const std::filesystem::path& file : candidates) {
        std::error_code ec;
        // The error_code overload makes a missing or unreadable path count as absent instead of
        // throwing.
        if (std::filesystem::is_regular_file(file, ec))
            return QString::fromStdString(file.string());
    }
    return {};
}

}  // namespace tav::gui
