#pragma once
// The "Virtual Writer" menu of `tavwriter --simulate`: plug and unplug virtual Writers of
// either model, so that an operator can try the whole program without hardware.
#include "gui/main_window.h"
#include "sim/virtual_bridge.h"

namespace tav::gui {

void AddVirtualWriterMenu(MainWindow& window, sim::VirtualBridge& bridge);

}  // namespace tav::gui
