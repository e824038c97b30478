// The project dialog in the desktop window on the virtual Writer, drawn by the generic
// renderer: its texts before and after a load, the masked password edit, and the main window
// after OK.  With TAV_SCREENSHOTS set, each state is grabbed into that folder's project/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "app/clocks.h"
#include "app/control_ids.h"
#include "common/cformat.h"
#include "config/type_dialog.h"
#include "gui/main_window.h"
#include "gui/model_dialog.h"
#include "gui/model_view.h"
#include "project/project_dialog.h"
#include "sim/virtual_bridge.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

using namespace project_ids;

TEST(ProjectView, TheDialogShowsTheProjectBeforeAndAfterALoad) {
    test::TempDir dir;
    std::filesystem::copy(std::filesystem::path(TAV_SOURCE_DIR) / "res", dir / "res",
                          std::filesystem::copy_options::recursive);
    // The program file that the load step below receives through op.files.
    test::WriteFile(dir / "p.h16", ":04C00000021010001A\r\n:03C0040075F0AA2A\r\n:00000001FF\r\n");

    SessionSettings settings;
    settings.BaseFolder = dir.Path().string();
    test::ScriptedOperator op;
    VirtualClock clock(LocalTime{2026, 12, 13, 9, 30, 15, 0, 346});
    sim::VirtualBridge bridge(&clock);
    // A Writer with default options, attached before start so the first listing finds it.
    bridge.Plug({});
    bridge.DeliverEvents();
    CMainDlg model(settings, CMainDlg::Ports{op, clock, bridge, nullptr});
    gui::MainWindow window(model, bridge);
    window.show();
    model.Initialize();

    const QByteArray folder = qgetenv("TAV_SCREENSHOTS");
    const auto shots = std::filesystem::path(folder.toStdString()) / "project";
    if (!folder.isEmpty()) std::filesystem::create_directories(shots);
    auto grab = [&](QWidget& widget, const char* name) {
        QApplication::processEvents();
        if (folder.isEmpty()) return;
        const auto file = shots / (std::string(name) + ".png");
        EXPECT_TRUE(widget.grab().save(QString::fromStdString(file.string()))) << file;
    };

    // A set-up saved as a project, then a fresh start of the main window's texts.
    op.scripts[type_ids::kTemplate] = [](WindowModel& d) {
        for (auto [id, text] :
             {std::pair{type_ids::kIcType, "KR3579"}, {type_ids::kPackage, "LQ032"}}) {
            const auto& entries = d.Ctl(id).entries;
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i] == text) d.Select(id, static_cast<int>(i));
        }
        d.Click(kIdOk);
    };
    model.Click(main_ids::kType);
    op.files.push_back((dir / "p.h16").string());
    model.Click(main_ids::kLoad);
    ASSERT_EQ(settings.StepState, 2);
    op.files.push_back((dir / "p.Tav").string());
    // The project dialog opened by kProject saves at once to the path queued in op.files.
    op.scripts[kTemplate] = [](WindowModel& d) { d.Click(kTavSave); };
    model.Click(main_ids::kProject);
    ASSERT_TRUE(std::filesystem::exists(dir / "p.Tav"));
    // The dialog as a fresh start shows it: no program, device or checksum yet.
    model.SetProgramFile("");
    for (int id : {main_ids::kChecksumDetail, main_ids::kTavChecksum}) model.SetText(id, "");

    CPrj project(model);
    // Shown over the main window so the screenshots show the dialog as it opens there.
    gui::ModelDialog dialog(project, dir.Path(), &window);
    project.Open();
    dialog.View()->Sync();
    dialog.show();
    const gui::ModelView& view = *dialog.View();
    auto label = [&](int id) { return qobject_cast<QLabel*>(view.WidgetFor(id))->text(); };
    EXPECT_EQ(label(kChecksumLabel), "Tav CheckSum :");
    EXPECT_EQ(label(kDevice), "");
    // The password edit stays hidden until a load asks for it.
    EXPECT_FALSE(view.WidgetFor(kPassword)->isVisible());
    grab(dialog, "1_project_dialog_before_load");

    // Loading with "4943" as the project path makes the password edit appear, masked.
    project.Type(kProjectPath, "4943");
    project.Click(kTavLoad);
    auto* password = qobject_cast<QLineEdit*>(view.WidgetFor(kPassword));
    ASSERT_NE(password, nullptr);
    EXPECT_TRUE(password->isVisible());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    // With an empty path, the load takes the file queued in op.files.
    project.Type(kProjectPath, "");
    op.files.push_back((dir / "p.Tav").string());
    project.Click(kTavLoad);
    ASSERT_TRUE(project.Loaded());
    EXPECT_EQ(qobject_cast<QLineEdit*>(view.WidgetFor(kProjectPath))->text().toStdString(),
              (dir / "p.Tav").string());
    // The program is expected under User, not in the folder the p.h16 file was loaded from.
    EXPECT_EQ(qobject_cast<QLineEdit*>(view.WidgetFor(kProgramPath))->text().toStdString(),
              (dir / "User" / "p.h16").string());
    EXPECT_EQ(label(kDevice), "KR3579LQ032 ");
    // The shown checksum is the sum of three checksums in six hex digits plus a space; a sum of
    // 0x1234 would show "0x001234 ".
    EXPECT_EQ(label(kChecksum).toStdString(),
              Format("0x%.6X ", settings.gH16_Checksum + settings.gInfo_Checksum +
                                    settings.gUserDataFileChecksum));
    grab(dialog, "2_project_dialog_after_load");

    // After OK the main window shows the same checksum text as the dialog.
    project.Click(kOk);
    EXPECT_TRUE(project.Ended());
    dialog.hide();
    const gui::ModelView& main = *window.View();
    EXPECT_EQ(qobject_cast<QLabel*>(main.WidgetFor(main_ids::kTavChecksumLabel))->text(),
              "Tav CheckSum :");
    EXPECT_EQ(qobject_cast<QLabel*>(main.WidgetFor(main_ids::kTavChecksum))->text().toStdString(),
              label(kChecksum).toStdString());
    grab(window, "3_main_window_after_ok");

    // A service password shows the engineering controls beside the checksum display.
    CPrj service(model);
    service.Open();
    service.Type(kProjectPath, "4943");
    service.Click(kTavLoad);
    service.Type(kPassword, "Tav530417");
    service.Click(kOk);
    // Processed first so that the visibility changes reach the main window's widgets.
    QApplication::processEvents();
    EXPECT_TRUE(main.WidgetFor(main_ids::kConfiguration)->isVisible());
    EXPECT_TRUE(main.WidgetFor(main_ids::kSwReset)->isVisible());
    grab(window, "4_main_window_engineering_controls");
}

}  // namespace
}  // namespace tav
