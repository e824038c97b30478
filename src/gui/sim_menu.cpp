/*
 * Adds a menu that plugs in a virtual Writer of model 1 or model 0, or unplugs the first one
 * plugged, on the simulated bridge. After each change it delivers the bridge's events and then
 * refreshes the Unplug item, which is enabled only while a Writer is plugged.
 */
#include "gui/sim_menu.h"

#include <QAction>
#include <QMenu>

namespace tav::gui {

namespace {
sim::WriterOptions WriterOfModel(std::uint8_t model) {
    // Every option other than the model keeps its default.
    sim::WriterOptions options;
    options.model = model;
    return options;
}
}  // namespace

void AddVirtualWriterMenu(MainWindow& window, sim::VirtualBridge& bridge) {
    QMenu* menu = window.AddMenu(QObject::tr("&Virtual Writer"));
    QAction* plugModel1 = menu->addAction(QObject::tr("Plug in a Writer (model 1)"));
    QAction* plugModel0 = menu->addAction(QObject::tr("Plug in a Writer (model 0)"));
    QAction* unplug = menu->addAction(QObject::tr("Unplug the Writer"));
    // The actions live as long as the menu, so the lambdas may hold them.
    auto refresh = [&bridge, unplug] { unplug->setEnabled(!bridge.Plugged().empty()); };
    QObject::connect(plugModel1, &QAction::triggered, &window, [&bridge, refresh] {
        bridge.Plug(WriterOfModel(1));
        bridge.DeliverEvents();
        refresh();
    });
    QObject::connect(plugModel0, &QAction::triggered, &window, [&bridge, refresh] {
        bridge.Plug(WriterOfModel(0));
        bridge.DeliverEvents();
        refresh();
    });
    QObject::connect(unplug, &QAction::triggered, &window, [&bridge, refresh] {
        const auto plugged = bridge.Plugged();
        // Unplug acts on the first Writer in Plugged(); with none plugged only the events are
        // delivered.
        if (!plugged.empty()) bridge.Unplug(plugged.front());
        bridge.DeliverEvents();
        refresh();
    });
    // Refreshing as the menu opens keeps Unplug right even when Writers change by other means.
    QObject::connect(menu, &QMenu::aboutToShow, &window, refresh);
}

}  // namespace tav::gui
