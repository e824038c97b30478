#include "gui/sim_menu.h"

#include <QAction>
#include <QMenu>

namespace tav::gui {

namespace {
sim::WriterOptions WriterOfModel(std::uint8_t model) {
    sim::WriterOptions options;
    options.model = model;
    return options;
}
}  // namespace

void AddVirtualWriterMenu(MainWindow& window, sim::VirtualBridge& bridge) {
    QMenu* menu = window.AddMenu(QObject::tr("&Virtual Writer"));
    QAction* unplug = nullptr;
    auto refresh = [&bridge, &unplug] {
        if (unplug) unplug->setEnabled(!bridge.Plugged().empty());
    };
    menu->addAction(QObject::tr("Plug in a Writer (model 1)"), &window, [&bridge, refresh] {
        bridge.Plug(WriterOfModel(1));
        bridge.DeliverEvents();
        refresh();
    });
    menu->addAction(QObject::tr("Plug in a Writer (model 0)"), &window, [&bridge, refresh] {
        bridge.Plug(WriterOfModel(0));
        bridge.DeliverEvents();
        refresh();
    });
    unplug = menu->addAction(QObject::tr("Unplug the Writer"), &window, [&bridge, refresh] {
        const auto plugged = bridge.Plugged();
        if (!plugged.empty()) bridge.Unplug(plugged.front());
        bridge.DeliverEvents();
        refresh();
    });
    QObject::connect(menu, &QMenu::aboutToShow, &window, refresh);
}

}  // namespace tav::gui
