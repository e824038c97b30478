// How the project dialog and the read-back viewer look when they open: their own pictures
// painted over them, and the project dialog's "File :" text selected so that the end of a
// long path shows.  With TAV_SCREENSHOTS set, the opened project dialog is grabbed there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "app/control_ids.h"
#include "gui/model_dialog.h"
#include "gui/model_view.h"
#include "project/project_dialog.h"
#include "readback/read_dlg.h"
#include "support/main_window_fixture.h"

namespace tav {
namespace {

// Whether two colours differ by little more than smoothing does.
bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
           std::abs(a.blue() - b.blue()) <= 8;
}

TEST(DialogLook, TheProjectDialogAndTheViewerPaintTheirPictures) {
    test::MainWindowFixture window;
    std::filesystem::copy(std::filesystem::path(TAV_SOURCE_DIR) / "res", window.dir / "res",
                          std::filesystem::copy_options::recursive);
    CPrj project(window.main);
    CReadDlg viewer(window.settings, window.op, window.dir / "User");
    const struct {
        WindowModel& model;
        const char* picture;
        QColor bottom;  // the picture's bottom row
    } cases[] = {
        {project, "res/Project back.bmp", QColor(0xd3, 0xdc, 0xea)},
        {viewer, "res/Read back.bmp", QColor(0xd6, 0xdf, 0xd3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(c.model.BackgroundPicture(), c.picture);
        gui::ModelDialog dialog(c.model, window.dir.Path(), nullptr);
        c.model.Open();
        dialog.View()->Sync();
        dialog.show();
        QApplication::processEvents();
        const QImage image = dialog.View()->grab().toImage();
        // A corner no control covers.
        const QColor corner = image.pixelColor(2, image.height() - 3);
        EXPECT_TRUE(Near(corner, c.bottom)) << corner.name().toStdString();
    }
}

TEST(DialogLook, TheProjectDialogOpensWithTheProgramPathSelected) {
    test::MainWindowFixture window;
    const std::string path =
        "/srv/line/products/customer-with-a-long-name/firmware/release-2026-12/program.h16";
    window.main.SetProgramFile(path);
    CPrj project(window.main);
    gui::ModelDialog dialog(project, window.dir.Path(), nullptr);
    project.Open();
    dialog.View()->Sync();
    dialog.show();
    QApplication::processEvents();
    auto* edit = qobject_cast<QLineEdit*>(dialog.View()->WidgetFor(project_ids::kProgramPath));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text().toStdString(), path);
    EXPECT_EQ(edit->selectedText().toStdString(), path);
    EXPECT_EQ(edit->cursorPosition(), static_cast<int>(path.size()));
    if (const QByteArray folder = qgetenv("TAV_SCREENSHOTS"); !folder.isEmpty()) {
        EXPECT_TRUE(dialog.grab().save(folder + "/project-opened.png"));
    }

    // What the operator types stays as typed; a text the dialog sets is selected again.
    auto* name = qobject_cast<QLineEdit*>(dialog.View()->WidgetFor(project_ids::kProjectPath));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClicks(name, "49");
    EXPECT_EQ(name->text(), "49");
    EXPECT_EQ(name->selectedText(), "");
    project.SetText(project_ids::kProjectPath, "/srv/line/p.Tav");
    dialog.View()->Sync();
    EXPECT_EQ(name->selectedText(), "/srv/line/p.Tav");
}

}  // namespace
}  // namespace tav
