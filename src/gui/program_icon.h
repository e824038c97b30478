#pragma once
// The program's icon, from its artwork, built into the program so that every window shows it
// whatever the working folder is.
#include <QIcon>

namespace tav::gui {

QIcon ProgramIcon();

}  // namespace tav::gui
