// The device list in the desktop window when several Writers are attached.  With
// TAV_SCREENSHOTS set, the window is grabbed into that folder's several_writers.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>

#include "app/clocks.h"
#include "app/control_ids.h"
#include "gui/main_window.h"
#include "gui/model_view.h"
#include "sim/virtual_bridge.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

using namespace main_ids;

TEST(SeveralWritersView, TheDeviceListShowsBesideThePhotoAndKeepsTheChoice) {
    test::TempDir dir;
    std::filesystem::copy(std::filesystem::path(TAV_SOURCE_DIR) / "res", dir / "res",
                          std::filesystem::copy_options::recursive);
    SessionSettings settings;
    settings.BaseFolder = dir.Path().string();
    test::ScriptedOperator op;
    VirtualClock clock;
    sim::VirtualBridge bridge(&clock);
    // Plug returns the handle that Unplug takes later to remove this first Writer, sim-0.
    const int first = bridge.Plug();
    bridge.DeliverEvents();
    CMainDlg model(settings, CMainDlg::Ports{op, clock, bridge, nullptr});
    gui::MainWindow window(model, bridge);
    window.show();
    model.Initialize();
    QApplication::processEvents();

    auto* combo = qobject_cast<QComboBox*>(window.View()->WidgetFor(kDeviceList));
    const QWidget* photo = window.View()->WidgetFor(kWriterPhoto);
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isVisible());  // one Writer: nothing to choose

    // Two more Writers make three, so the list now has something to choose and must appear.
    for (int i = 0; i < 2; ++i) bridge.Plug();
    bridge.DeliverEvents();
    QApplication::processEvents();
    ASSERT_TRUE(combo->isVisible());
    EXPECT_TRUE(photo->isVisible());
    // A left edge at or past the photo's right edge means the list sits beside the photo, not over
    // it.
    EXPECT_GE(combo->geometry().left(), photo->geometry().right());
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), "Tav Writer  (sim-1)");

    // The operator picks sim-2; a re-listing after sim-0 leaves keeps it.
    emit combo->activated(2);
    EXPECT_EQ(model.ListedWriters()[2].key.place, "sim-2");
    // Removing sim-0 makes the list be built again; the check below shows the choice follows the
    // Writer, not the row it held.
    bridge.Unplug(first);
    bridge.DeliverEvents();
    QApplication::processEvents();
    EXPECT_EQ(combo->currentText(), "Tav Writer  (sim-2)");

    const QByteArray folder = qgetenv("TAV_SCREENSHOTS");
    if (!folder.isEmpty()) {
        // A Writer is plugged again only for the picture, so the list shows three entries.
        bridge.Plug();
        bridge.DeliverEvents();
        QApplication::processEvents();
        const QString file = QString(folder) + "/several_writers.png";
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
    }
}

}  // namespace
}  // namespace tav
