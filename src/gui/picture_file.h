#pragma once
// Where the pictures are found.  The window models name them relative to the working folder
// ("res/Pass 165x60.bmp"), where the program has always looked; a program run from its build
// tree or installed finds its own pictures beside it, so it runs from any working folder.
#include <QString>
#include <filesystem>
#include <string>

namespace tav::gui {

// The first of workFolder/name, programFolder/name (a build tree keeps res/ beside the
// programs) and programFolder/../share/tavwriter/name (an installed program) that exists;
// empty when none does.
QString PictureFile(const std::filesystem::path& workFolder,
                    const std::filesystem::path& programFolder, const std::string& name);

}  // namespace tav::gui
