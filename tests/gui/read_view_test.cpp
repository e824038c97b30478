// The read-back viewer in the desktop window: Read IC on the virtual Writer opens it, both
// views show their rows in their colours, and clicks reach the model.  With TAV_SCREENSHOTS
// set, the window and the viewer are grabbed into that folder's read_back/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QTableView>

#include "app/clocks.h"
#include "app/control_ids.h"
#include "config/type_dialog.h"
#include "gui/main_window.h"
#include "gui/model_dialog.h"
#include "gui/model_view.h"
#include "gui/read_views.h"
#include "readback/read_dlg.h"
#include "sim/virtual_bridge.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

using namespace main_ids;

// Collects screenshots in a subfolder of TAV_SCREENSHOTS. When the variable is unset or empty,
// folder_ stays empty and Grab only handles pending events.
class Shots {
  public:
    explicit Shots(const char* folder) {
        const QByteArray root = qgetenv("TAV_SCREENSHOTS");
        if (root.isEmpty()) return;
        folder_ = std::filesystem::path(root.toStdString()) / folder;
        std::filesystem::create_directories(folder_);
    }
    void Grab(QWidget& widget, const std::string& name) {
        // Pending layout and paint events are handled whether or not a picture is saved, so the
        // checks after Grab see the same widgets with and without screenshots.
        QApplication::processEvents();
        if (folder_.empty()) return;
        const auto file = folder_ / (name + ".png");
        EXPECT_TRUE(widget.grab().save(QString::fromStdString(file.string()))) << file;
    }

  private:
    std::filesystem::path folder_;
};

// The background brush of column 1 in the given row, as a colour; the colour checks below compare
// against it.
QColor Background(QTableView& table, int row) {
    return table.model()->index(row, 1).data(Qt::BackgroundRole).value<QColor>();
}

TEST(ReadView, ReadIcShowsTheChipInBothViews) {
    gui::RegisterReadViews();
    test::TempDir dir;
    std::filesystem::copy(std::filesystem::path(TAV_SOURCE_DIR) / "res", dir / "res",
                          std::filesystem::copy_options::recursive);
    // The code-memory checks further down, the first row at 0xC000 holding 02, rest on this file's
    // contents.
    test::WriteFile(dir / "p.h16",
                    ":10C00000020010758107E4F5A0F5B0F5C0F5D0D2B7\r\n"
                    ":04C010008080FE220C\r\n:00000001FF\r\n");

    SessionSettings settings;
    settings.BaseFolder = dir.Path().string();
    test::ScriptedOperator op;
    // A fixed virtual time keeps everything the session stamps with the clock the same from run to
    // run.
    VirtualClock clock(LocalTime{2026, 12, 13, 9, 30, 15, 0, 346});
    sim::VirtualBridge bridge(&clock);
    bridge.Plug();
    bridge.DeliverEvents();
    CMainDlg model(settings, CMainDlg::Ports{op, clock, bridge, nullptr});
    gui::MainWindow window(model, bridge);
    window.show();
    model.Initialize();
    Shots shots("read_back");

    // Picks the entries whose text is KR3579 and LQ032 by scanning each control's entry list, then
    // confirms with OK. If a text is not listed, that control keeps its selection.
    op.scripts[type_ids::kTemplate] = [](WindowModel& dialog) {
        for (auto [id, text] :
             {std::pair{type_ids::kIcType, "KR3579"}, {type_ids::kPackage, "LQ032"}}) {
            const auto& entries = dialog.Ctl(id).entries;
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i] == text) dialog.Select(id, static_cast<int>(i));
        }
        dialog.Click(kIdOk);
    };
    // Type, Load, Download and Auto must run in this order. PassCount 1 proves the automatic run
    // passed before Read is tried.
    model.Click(kType);
    op.files.push_back((dir / "p.h16").string());
    model.Click(kLoad);
    model.Click(kDownload);
    model.Click(kAuto);
    ASSERT_EQ(settings.PassCount, 1);

    bool shown = false;
    // Runs when Read opens its viewer model. It wraps that model in a real Qt dialog so the checks
    // reach actual widgets, and shown proves the script ran at all.
    op.scripts[read_ids::kTemplate] = [&](WindowModel& viewer) {
        shown = true;
        gui::ModelDialog dialog(viewer, dir.Path(), &window);
        dialog.show();
        auto* table = qobject_cast<QTableView*>(dialog.View()->WidgetFor(read_ids::kList));
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->model()->rowCount(), 7);
        EXPECT_EQ(table->model()->index(0, 1).data().toString(), "KR3579");
        EXPECT_EQ(table->model()->headerData(2, Qt::Horizontal).toString(), "Others");
        EXPECT_EQ(Background(*table, 0), QColor(Qt::white));
        shots.Grab(dialog, "1_user_parameter");
        // The columns fill the list's width: no empty strip after the last one.
        QApplication::processEvents();
        int filled = 0;
        for (int col = 0; col < table->model()->columnCount(); ++col)
            filled += table->columnWidth(col);
        EXPECT_EQ(filled, table->viewport()->width());

        // The operator clicks the radio button of the other view.
        qobject_cast<QRadioButton*>(dialog.View()->WidgetFor(read_ids::kCodeMemory))->click();
        ASSERT_EQ(table->model()->rowCount(), 1024);
        EXPECT_EQ(table->model()->index(0, 0).data().toString(), "0xC000");
        EXPECT_EQ(table->model()->index(0, 1).data().toString(), "02");
        EXPECT_EQ(table->columnWidth(0), 50);
        EXPECT_EQ(Background(*table, 0), QColor(0xB4, 0xB4, 0xFF));
        EXPECT_EQ(table->model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(),
                  QColor(Qt::blue));
        shots.Grab(dialog, "2_code_memory");
        // Closing the viewer with OK is what lets model.Click(kRead) return and the picture check
        // below run.
        viewer.Click(kIdOk);
    };
    model.Click(kRead);
    EXPECT_TRUE(shown);
    EXPECT_EQ(model.Ctl(kResultPicture).picture, "res/Pass 165x60.bmp");
    shots.Grab(window, "3_main_window_after_read");
}

TEST(ReadView, AType1CodeViewPaintsItsThreeColours) {
    gui::RegisterReadViews();
    test::TempDir dir;
    std::filesystem::create_directories(dir / "User");
    // Byte i is i / 16, so every 16-byte row holds its own row number, and 0x1000 / 16 gives the
    // 256 rows asserted below.
    std::string code(0x1000, '\0');
    for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<char>(i / 16);
    // Every byte of the info block except 88 to 91 is 0xFF.
    std::string info(128, '\xFF');
    info[88] = 0x0E;
    info[89] = 0x04;
    info[90] = 0x00;
    info[91] = 0x08;
    test::WriteFile(dir / "User" / "iChipNVM.BIN", code);
    test::WriteFile(dir / "User" / "iChipInfo.BIN", info);
    SessionSettings settings;
    settings.gDeviceType = 1;
    settings.ProductName = "KR5547";
    settings.gRomSize = 0x1000;
    test::ScriptedOperator op;
    CReadDlg viewer(settings, op, dir / "User");
    viewer.Open();
    gui::ModelDialog dialog(viewer, dir.Path(), nullptr);
    dialog.show();
    // The click goes to the model, not the radio widget, so the dialog must follow a model-side
    // change of view.
    viewer.Click(read_ids::kCodeMemory);
    auto* table = qobject_cast<QTableView*>(dialog.View()->WidgetFor(read_ids::kList));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->model()->rowCount(), 256);
    EXPECT_EQ(table->model()->index(0x3F, 1).data(Qt::ForegroundRole).value<QColor>(),
              QColor(0xB4, 0xB4, 0xB4));
    EXPECT_EQ(Background(*table, 0x40), QColor(0xB4, 0xB4, 0xFF));
    EXPECT_EQ(table->model()->index(0x80, 1).data(Qt::ForegroundRole).value<QColor>(),
              QColor(Qt::black));
    // Puts row 0x38 at the top so the picture holds the 0x3F/0x40 edge between colours.
    table->scrollTo(table->model()->index(0x38, 0), QAbstractItemView::PositionAtTop);
    Shots("read_back").Grab(dialog, "4_type1_code_memory_three_colours");
}

}  // namespace
}  // namespace tav
