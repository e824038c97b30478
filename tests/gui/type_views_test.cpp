/*
 * These tests build the type and security dialog models in a given state, render each through
 * gui::ModelView, and check which controls are shown and what is painted. SetUp registers the type
 * dialog views and initialises the main model before each test, so every ModelView built
 * afterwards can use them. Pick chooses list entries by their text, and Keep saves screenshots.
 */
#include "gui/type_views.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>

#include "config/security_dialog.h"
#include "config/type_dialog.h"
#include "gui/model_view.h"
#include "support/main_window_fixture.h"

namespace tav {
namespace {

using namespace type_ids;

class TypeViewsTest : public ::testing::Test, public test::MainWindowFixture {
  protected:
    void SetUp() override {
        gui::RegisterTypeDialogViews();
        main.Initialize();
        settings.WriterModel = 0;
    }
    void Pick(CType& dlg, int id, const std::string& text) {
        const auto& entries = dlg.Ctl(id).entries;
        // Every entry is checked and each match is selected in turn, so with duplicate texts the
        // last one wins; if nothing matches, no selection is made and the dialog stays as it was.
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == text) dlg.Select(id, static_cast<int>(i));
    }
    // With TAV_SCREENSHOTS set, the rendered dialog is kept there for a look.
    void Keep(QWidget& view, const char* name) {
        const QByteArray folder = qgetenv("TAV_SCREENSHOTS");
        if (!folder.isEmpty()) view.grab().save(QString(folder) + "/" + name + ".png");
    }
};

TEST_F(TypeViewsTest, PinDrawingShowsTheRowsOfThePackage) {
    CType dlg(main);
    dlg.Open();
    Pick(dlg, kIcType, "KR3547");
    Pick(dlg, kPackage, "SP020");
    gui::ModelView view(dlg, dir.Path());
    view.Sync();
    const auto* row = qobject_cast<QComboBox*>(view.WidgetFor(kPinRight[8]));
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->isHidden());
    EXPECT_EQ(row->currentText(), "P46/AIN6/KWI6");
    EXPECT_FALSE(view.WidgetFor(kChipFrame)->isHidden());
    EXPECT_TRUE(view.WidgetFor(kTypeName)->isHidden());
    // The painted outline is not a plain placeholder and lets clicks through to the rows.
    EXPECT_TRUE(view.WidgetFor(kChipFrame)->testAttribute(Qt::WA_TransparentForMouseEvents));
    // What is drawn: the outline's edge in the dialog's ink between the two columns, the body
    // inside it, and the notch cut into its top.
    const QImage image = view.grab().toImage();
    // The layout is given in dialog units, so sample points are converted to device pixels through
    // the font's unit and the image's pixel ratio. For example, x = 10 with unit.x = 1.75 at ratio
    // 2 gives qRound(35) = pixel 35.
    const QPointF unit = gui::ModelView::DialogUnit(view.font());
    const double dpr = image.devicePixelRatio();
    const auto pixel = [&](double x, double y) {
        return image.pixelColor(qRound(x * unit.x() * dpr), qRound(y * unit.y() * dpr));
    };
    const DialogRect leftRow = dlg.Ctl(kPinLeft[4]).rect;
    // The outline is expected 3 dialog units to the right of the left pin row, sampled 2 units
    // below that row's top.
    const double edge = leftRow.x + leftRow.width + 3, middle = leftRow.y + 2;
    bool ink = false;
    // Nine samples a quarter unit apart, from edge - 1 to edge + 1, mean a one-pixel shift from
    // rounding cannot miss the line.
    for (double x = edge - 1; x <= edge + 1; x += 0.25) {
        const QColor c = pixel(x, middle);
        // Ink here means a dark blue pixel: strong blue with weak red and green.
        ink = ink || (c.blue() > 120 && c.red() < 90 && c.green() < 90);
    }
    EXPECT_TRUE(ink) << "no outline edge at " << edge;
    const DialogRect notch = dlg.Ctl(kNotch).rect;
    const double centre = notch.x + notch.width / 2.0;
    EXPECT_EQ(pixel(centre, middle), QColor(236, 240, 248));       // the body
    // One unit inside the notch's top, the colour must differ from the body fill sampled at the
    // same x.
    EXPECT_NE(pixel(centre, notch.y + 1), QColor(236, 240, 248));  // the notch
    Keep(view, "type-kr3547-sp020");
}

TEST_F(TypeViewsTest, OtherTypesPaintTheModelName) {
    CType dlg(main);
    dlg.Open();
    dlg.Click(kVt);
    Pick(dlg, kIcType, "VT8372");
    gui::ModelView view(dlg, dir.Path());
    view.Sync();
    EXPECT_FALSE(view.WidgetFor(kTypeName)->isHidden());
    EXPECT_TRUE(view.WidgetFor(kChipFrame)->isHidden());
    EXPECT_TRUE(view.WidgetFor(kPinLeft[0])->isHidden());
    Keep(view, "type-vt8372");

    // The type configuration is set before the security model opens, so its Open reads the new
    // value.
    settings.gTypeCfg = 0x52;
    CSecurity security(main, CSecurity::Placement::OverTypeDialog);
    security.Open();
    gui::ModelView securityView(security, dir.Path());
    securityView.Sync();
    EXPECT_FALSE(securityView.WidgetFor(security_ids::kE16Key)->isHidden());
    EXPECT_TRUE(securityView.WidgetFor(security_ids::kPnsa)->isHidden());
    Keep(securityView, "security-vt8370");
}

TEST_F(TypeViewsTest, Ms010AndKrSecurityRows) {
    CType dlg(main);
    dlg.Open();
    Pick(dlg, kIcType, "KR3577");
    gui::ModelView view(dlg, dir.Path());
    view.Sync();
    // With this type's package, pin row 4 is in use and row 5 is not.
    EXPECT_FALSE(view.WidgetFor(kPinLeft[4])->isHidden());
    EXPECT_TRUE(view.WidgetFor(kPinLeft[5])->isHidden());
    Keep(view, "type-kr3577-ms010");

    settings.gDeviceType = 0x05;
    settings.ProductName = "KR3548";
    CSecurity security(main, CSecurity::Placement::BesideMainWindow);
    security.Open();
    gui::ModelView securityView(security, dir.Path());
    securityView.Sync();
    EXPECT_FALSE(securityView.WidgetFor(security_ids::kPnsa)->isHidden());
    Keep(securityView, "security-kr3548");
}

}  // namespace
}  // namespace tav
