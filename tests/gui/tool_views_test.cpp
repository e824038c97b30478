// The options and tester dialogs in the window, and the firmware updater started for real.
// With TAV_SCREENSHOTS set, the rendered dialogs are kept there for a look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <filesystem>

#include "gui/model_view.h"
#include "gui/qt_operator.h"
#include "options/option_dialog.h"
#include "support/main_window_fixture.h"
#include "tools/tester_dialog.h"

namespace tav {
namespace {

class ToolViewsTest : public ::testing::Test, public test::MainWindowFixture {
  protected:
    void Keep(QWidget& view, const char* name) {
        const QByteArray folder = qgetenv("TAV_SCREENSHOTS");
        if (!folder.isEmpty()) view.grab().save(QString(folder) + "/" + name + ".png");
    }
    // The colour at a point of the rendered view.
    static QColor At(QWidget& view, int x, int y) { return view.grab().toImage().pixelColor(x, y); }
};

TEST_F(ToolViewsTest, OptionsDialogShowsItsControlsOverItsArtwork) {
    std::filesystem::copy(TAV_SOURCE_DIR "/res", dir / "res");
    settings.gDeviceType = 28;
    settings.ProductName = "VT8302";
    settings.gOptionCfg = 0xFE;
    COption dlg(main);
    dlg.Open();
    dlg.Click(option_ids::kUserData);
    dlg.SetText(option_ids::kFile, "/line3/data/serials-0412.bin");
    gui::ModelView view(dlg, dir.Path());
    view.Sync();
    auto* buzzer = qobject_cast<QCheckBox*>(view.WidgetFor(option_ids::kBuzzer));
    ASSERT_NE(buzzer, nullptr);
    EXPECT_TRUE(buzzer->isChecked());
    EXPECT_TRUE(view.WidgetFor(option_ids::kDebounce)->isHidden());
    EXPECT_TRUE(view.WidgetFor(option_ids::kCheckUpdates)->isHidden());
    EXPECT_TRUE(view.WidgetFor(option_ids::kLoadData)->isEnabled());
    EXPECT_FALSE(view.WidgetFor(option_ids::kStart)->isEnabled());
    // The artwork is painted, not the platform's plain window colour.
    const QColor corner = At(view, 2, 2);
    EXPECT_GT(corner.blue(), corner.red());
    // A click in the window reaches the model.
    qobject_cast<QPushButton*>(view.WidgetFor(option_ids::kLoadData))->click();
    EXPECT_EQ(op.fileRequests.size(), 1u);
    Keep(view, "options-vt8302-user-data");
}

TEST_F(ToolViewsTest, TesterDialogPaintsItsColour) {
    std::filesystem::copy(TAV_SOURCE_DIR "/res", dir / "res");
    CTester dlg(main);
    dlg.Open();
    gui::ModelView view(dlg, dir.Path());
    view.Sync();
    EXPECT_EQ(At(view, 2, 2), QColor(200, 160, 160));
    EXPECT_FALSE(view.WidgetFor(tester_ids::kRegisterList)->isHidden());
    // Every byte column of the register table shows whole, within the list.
    view.show();
    view.Sync();
    auto* table = qobject_cast<QTreeWidget*>(view.WidgetFor(tester_ids::kRegisterList));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columnCount(), 9);
    const QFontMetrics metrics(table->font());
    for (int col = 0; col < 9; ++col) {
        SCOPED_TRACE(col);
        const QHeaderView* header = table->header();
        EXPECT_LE(header->sectionViewportPosition(col) + header->sectionSize(col),
                  table->viewport()->width());
        EXPECT_GE(header->sectionSize(col),
                  metrics.horizontalAdvance(table->headerItem()->text(col)));
    }
    // The labels and the column heads are the tester's own texts.
    EXPECT_EQ(dlg.Text(tester_ids::kTarget), "0xFF");
    EXPECT_EQ(dlg.Ctl(tester_ids::kTargetLabel).caption, "Target :  0x");
    EXPECT_EQ(dlg.Ctl(tester_ids::kCodeLabel).caption, "Code :    0x");
    EXPECT_EQ(table->headerItem()->text(1), "0x00");
    Keep(view, "tester");
}

// A small script stands in for the updater: started on its own, with no arguments, it leaves
// a mark; a file that cannot be run is reported with its path.
TEST_F(ToolViewsTest, UpdateFirmwareStartsTheUpdaterProgram) {
    const std::filesystem::path updater = dir / "res" / "Kavrel.exe";
    const std::filesystem::path mark = dir / "started";
    std::filesystem::create_directories(updater.parent_path());
    test::WriteFile(updater, "#!/bin/sh\necho \"$#\" > '" + mark.string() + "'\n");
    std::filesystem::permissions(updater, std::filesystem::perms::owner_all);

    gui::QtOperator qtOp(dir.Path());
    EXPECT_TRUE(LaunchFirmwareUpdater(dir.Path(), qtOp));
    QElapsedTimer waited;
    waited.start();
    while (!std::filesystem::exists(mark) && waited.elapsed() < 10000) QThread::msleep(20);
    QThread::msleep(100);
    ASSERT_TRUE(std::filesystem::exists(mark));
    EXPECT_EQ(test::ReadFile(mark), "0\n");  // no arguments

    std::filesystem::permissions(
        updater, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_FALSE(gui::QtOperator(dir.Path()).Launch(updater.string()));
}

}  // namespace
}  // namespace tav
