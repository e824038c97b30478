// A whole production run in the desktop window on the virtual Writer: type, load, download,
// AUTO.  With TAV_SCREENSHOTS set, the window is grabbed after each step into that folder's
// production_run/, for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

#include "app/clocks.h"
#include "app/control_ids.h"
#include "app/window_settings.h"
#include "config/type_dialog.h"
#include "gui/main_window.h"
#include "gui/model_view.h"
#include "gui/zoom.h"
#include "sim/virtual_bridge.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

using namespace main_ids;

// Selects every entry whose text matches, so with duplicates the last one stays selected; with no
// match nothing is selected.
void Pick(WindowModel& dialog, int id, const std::string& text) {
    const auto& entries = dialog.Ctl(id).entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == text) dialog.Select(id, static_cast<int>(i));
}

// The run at a zoom of the window's text; the screenshots go to production_run_ZOOM/.
void RunTheWholeJob(int zoom) {
    // Scoped, so the zoom goes back to normal even when an ASSERT returns early, and later tests
    // start at normal size.
    struct Zoom {
        explicit Zoom(int percent) { gui::ApplyZoom(percent); }
        ~Zoom() { gui::ApplyZoom(kZoomNormal); }
    } zoomed(zoom);
    test::TempDir dir;
    // The pictures are copied into the working folder, where the window's pictures are looked for
    // first.
    std::filesystem::copy(std::filesystem::path(TAV_SOURCE_DIR) / "res", dir / "res",
                          std::filesystem::copy_options::recursive);
    test::WriteFile(dir / "p.h16", ":04C00000021010001A\r\n:03C0040075F0AA2A\r\n:00000001FF\r\n");

    SessionSettings settings;
    settings.BaseFolder = dir.Path().string();
    test::ScriptedOperator op;
    // A fixed virtual time, so the times written into the message list are known in advance, as
    // the failure line's 09:30:18 checks.
    VirtualClock clock(LocalTime{2026, 12, 13, 9, 30, 15, 0, 346});
    sim::VirtualBridge bridge(&clock);
    sim::WriterOptions options;
    // The results of successive AUTO runs: two zeros for the two passes, then 0x0D for the third,
    // which fails.
    options.autoResults = {0x00, 0x00, 0x0D};
    bridge.Plug(options);
    bridge.DeliverEvents();  // attached before start: found by the first listing
    CMainDlg model(settings, CMainDlg::Ports{op, clock, bridge, nullptr});
    gui::MainWindow window(model, bridge);
    window.show();
    model.Initialize();

    const QByteArray folder = qgetenv("TAV_SCREENSHOTS");
    // Each zoom gets its own folder, so the two tests don't overwrite each other's screenshots.
    const auto shots =
        std::filesystem::path(folder.toStdString()) / ("production_run_" + std::to_string(zoom));
    if (!folder.isEmpty()) std::filesystem::create_directories(shots);
    int shot = 0;
    auto grab = [&](const char* step) {
        // Events are processed whether or not screenshots are taken, so every run brings the
        // window up to date at each step.
        QApplication::processEvents();
        if (folder.isEmpty()) return;
        const auto file = shots / (std::to_string(++shot) + "_" + step + ".png");
        EXPECT_TRUE(window.grab().save(QString::fromStdString(file.string()))) << file;
    };
    const gui::ModelView& view = *window.View();
    auto label = [&](int id) { return qobject_cast<QLabel*>(view.WidgetFor(id)); };
    grab("start");

    // The script takes the place of the operator in the type dialog that kType opens: it picks IC
    // and package, then presses OK.
    op.scripts[type_ids::kTemplate] = [](WindowModel& dialog) {
        Pick(dialog, type_ids::kIcType, "KR3579");
        Pick(dialog, type_ids::kPackage, "LQ032");
        dialog.Click(kIdOk);
    };
    model.Click(kType);
    // StepState goes 1, 2, 3 as type, load and download finish; each ASSERT stops the run if a
    // step did not complete.
    ASSERT_EQ(settings.StepState, 1);
    grab("type");

    op.files.push_back((dir / "p.h16").string());
    model.Click(kLoad);
    ASSERT_EQ(settings.StepState, 2);
    grab("load");

    model.Click(kDownload);
    ASSERT_EQ(settings.StepState, 3);
    EXPECT_EQ(qobject_cast<QProgressBar*>(view.WidgetFor(kProgress))->value(), 100);
    // Right after the download the counter holds a single space and no counts yet.
    EXPECT_EQ(label(kCounter)->text(), " ");
    grab("download");

    // What the window draws: the result picture's colour at its centre, and the counter's
    // two lines of text.
    const auto resultColour = [&] {
        QWidget* picture = view.WidgetFor(kResultPicture);
        // Sampled halfway across and a quarter of the way down.
        return picture->grab().toImage().pixelColor(picture->width() / 2, picture->height() / 4);
    };
    const auto counterInk = [&] {
        QWidget* counter = view.WidgetFor(kCounter);
        const QImage image = counter->grab().toImage();
        // The top-left pixel is taken as the background; each pixel of another colour counts as
        // ink, in the top or the bottom half.
        const QColor back = image.pixelColor(0, 0);
        int top = 0, bottom = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != back) ++(y < image.height() / 2 ? top : bottom);
        return std::pair(top, bottom);
    };
    model.Click(kAuto);
    // Both runs pass, using the first two zero results.
    model.Click(kAuto);
    EXPECT_EQ(label(kCounter)->text(), "PASS: 2 pcs / FAIL: 0 pcs");
    EXPECT_EQ(model.Ctl(kResultPicture).picture, "res/Pass 165x60.bmp");
    ASSERT_NE(label(kResultPicture), nullptr);
    EXPECT_FALSE(label(kResultPicture)->pixmap().isNull());
    const QColor pass = resultColour();
    // The pass picture must be clearly green: its green exceeds its red by more than 60.
    EXPECT_GT(pass.green(), pass.red() + 60) << pass.name().toStdString();
    const auto [passLine, failLine] = counterInk();
    // More than 50 ink pixels in each half means both lines of the counter were drawn.
    EXPECT_GT(passLine, 50);
    EXPECT_GT(failLine, 50);
    grab("auto_pass");

    model.Click(kAuto);
    EXPECT_EQ(label(kCounter)->text(), "PASS: 2 pcs / FAIL: 1 pcs");
    EXPECT_EQ(model.Ctl(kResultPicture).picture, "res/Fail 165x60.bmp");
    EXPECT_FALSE(label(kResultPicture)->pixmap().isNull());
    const QColor fail = resultColour();
    EXPECT_GT(fail.red(), fail.green() + 60) << fail.name().toStdString();
    // The third result, 0x0D, is named in the operator's last message.
    EXPECT_EQ(op.messages.back(), "Process Fail, ErrCode=0x0d, ERR_Erase  !!!");
    // The failure's line is drawn in red with the piece's number and time in front of it;
    // the lines of the good pieces keep the list's own colour.
    auto* list = qobject_cast<QListWidget*>(view.WidgetFor(kMessageList));
    ASSERT_NE(list, nullptr);
    const QListWidgetItem* failure = list->item(list->count() - 1);
    EXPECT_EQ(failure->text(), "#3 09:30:18  Process Fail, ErrCode=0x0d, ERR_Erase  !!!");
    EXPECT_EQ(failure->foreground().color(), QColor(0xC0, 0x00, 0x00));
    EXPECT_EQ(failure->toolTip(), "#3 09:30:18");
    EXPECT_EQ(model.MessageLineInfos().back().kind, LineKind::Failure);
    EXPECT_EQ(model.MessageLineInfos().back().piece, 3);
    // Drawn red also as the newest, selected line.
    const QImage drawn = list->viewport()->grab(list->visualItemRect(failure)).toImage();
    int red = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            red += pixel.red() > 150 && pixel.green() < 60 && pixel.blue() < 60;
        }
    // More than half the pixels must be strongly red.
    EXPECT_GT(red, drawn.width() * drawn.height() / 2);
    // Every row except the last has no brush of its own, so the earlier lines keep the list's
    // colour.
    for (int row = 0; row + 1 < list->count(); ++row)
        EXPECT_EQ(list->item(row)->foreground().style(), Qt::NoBrush) << row;
    grab("auto_fail");
}

TEST(ProductionRunView, TheWholeRunShowsInTheWindow) {
    RunTheWholeJob(kZoomNormal);
}

TEST(ProductionRunView, TheWholeRunShowsInTheWindowAt150Percent) {
    RunTheWholeJob(150);
}

}  // namespace
}  // namespace tav
