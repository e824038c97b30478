// What a screen reader and a UI test find in the rendered windows: every button by its
// accessible name, tooltips on picture buttons, secret edits that show only on request,
// window titles and icons, and dialogs opened where their models ask.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "gui/main_window.h"
#include "gui/model_view.h"
#include "gui/qt_operator.h"
#include "gui/skin_button.h"
#include "gui/window_states.h"

namespace tav {
namespace {

// Returns an empty string when Qt provides no accessible interface, so such a widget fails the
// non-empty name check.
QString NameOf(QWidget* w) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Name) : QString();
}

// The buttons of a window whose accessible name is `name`.
std::vector<QAbstractButton*> ButtonsNamed(QWidget* root, const QString& name) {
    std::vector<QAbstractButton*> found;
    // findChildren searches all descendants, including nested frames. The callers compare the
    // result with a one-element vector, which requires exactly one button to carry the name.
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (NameOf(b) == name) found.push_back(b);
    return found;
}

TEST(WindowNames, EveryButtonIsFoundByItsNameAndPictureButtonsHaveTooltips) {
    for (const test::WindowState& state : test::AllWindowStates()) {
        SCOPED_TRACE(state.name);
        test::GuiFixture f;
        std::unique_ptr<WindowModel> keep;
        WindowModel& model = state.make(f, keep);
        gui::ModelView view(model, f.dir.Path());
        view.Sync();
        // Only widgets in the view's tab order are checked, so controls that Tab never reaches
        // need no name.
        for (QWidget* w : view.TabOrder()) {
            const QString name = NameOf(w);
            EXPECT_FALSE(name.isEmpty()) << w->metaObject()->className();
            if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                // The name must lead back to this button alone, because a second button with the
                // same name would make lookup by name ambiguous.
                EXPECT_EQ(ButtonsNamed(&view, name), std::vector<QAbstractButton*>{button})
                    << name.toStdString();
            }
            const auto* push = qobject_cast<QPushButton*>(w);
            // Skin buttons, and push buttons that carry an icon, need a tooltip because their
            // picture may be all that is shown.
            if (qobject_cast<gui::SkinButton*>(w) || (push && !push->icon().isNull())) {
                EXPECT_FALSE(w->toolTip().isEmpty()) << name.toStdString();
            }
        }
    }
}

TEST(WindowNames, ButtonsFoundByNameRunTheirHandlers) {
    test::GuiFixture f;
    {
        // This view is scoped to the block so it is destroyed before the type dialog's view is
        // built on the same fixture.
        gui::ModelView view(f.main, f.dir.Path());
        // at(0) throws if nothing carries the name, which fails the test without dereferencing an
        // empty result.
        ButtonsNamed(&view, "About").at(0)->click();
        EXPECT_EQ(f.op.opened, std::vector<int>{CAboutDlg::kTemplateId});
        const QString autoTip = ButtonsNamed(&view, "AUTO").at(0)->toolTip();
        EXPECT_TRUE(autoTip.contains("F5") && autoTip.contains("Space")) << autoTip.toStdString();
    }
    CType dlg(f.main);
    dlg.Open();
    test::PickEntry(dlg, type_ids::kIcType, "KR3579");
    test::PickEntry(dlg, type_ids::kPackage, "LQ032");
    gui::ModelView view(dlg, f.dir.Path());
    view.Sync();
    QAbstractButton* ok = ButtonsNamed(&view, "OK").at(0);
    // The close picture stays, beside the caption.
    EXPECT_EQ(ok->text().remove('&'), "OK");
    EXPECT_FALSE(ok->icon().isNull());
    ok->click();
    EXPECT_TRUE(dlg.Ended());
    EXPECT_EQ(dlg.Result(), kIdOk);
    EXPECT_EQ(f.settings.StepState, 1);
}

// The reveal switch toggles only its own row's echo mode. A change listener keeps the count label
// in step with the model.
TEST(WindowNames, SecretEditsShowWhatWasTypedOnlyOnRequest) {
    using namespace security_ids;
    test::GuiFixture f;
    f.settings.ProductName = "VT8372";
    f.settings.gTypeCfg = 0x52;
    CSecurity dlg(f.main, CSecurity::Placement::OverTypeDialog);
    dlg.Open();
    gui::ModelView view(dlg, f.dir.Path());
    // Without the listener, typing would update the model but not the count label beside the edit.
    dlg.SetChangeListener([&] { view.Sync(); });
    view.Sync();
    auto* edit = qobject_cast<QLineEdit*>(view.WidgetFor(kBlPassword));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // The count label reads as typed length over maximum length.
    EXPECT_EQ(view.LengthFor(kBlPassword)->text(), "0 / 32");
    QTest::keyClicks(edit, "3C5A3");
    EXPECT_EQ(dlg.Text(kBlPassword), "3C5A3");
    EXPECT_EQ(view.LengthFor(kBlPassword)->text(), "5 / 32");

    QToolButton* reveal = view.RevealFor(kBlPassword);
    EXPECT_EQ(ButtonsNamed(&view, "Show BL Password"), std::vector<QAbstractButton*>{reveal});
    reveal->click();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(edit->text(), "3C5A3");
    // Other rows stay masked, and a change of the model keeps the row shown.
    EXPECT_EQ(qobject_cast<QLineEdit*>(view.WidgetFor(kE16Key))->echoMode(), QLineEdit::Password);
    // Typing while the row is shown triggers a Sync through the listener, and the row must stay
    // revealed.
    QTest::keyClicks(edit, "C");
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    reveal->click();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg.Text(kBlPassword), "3C5A3C");

    // The password of the KR types: 16 to 40 digits.
    f.settings.gDeviceType = 0x05;
    f.settings.ProductName = "KR3548";
    CSecurity kr(f.main, CSecurity::Placement::BesideMainWindow);
    kr.Open();
    gui::ModelView krView(kr, f.dir.Path());
    // The KR password allows a range of lengths, and the label shows the range. kPnsa gets neither
    // a count nor a reveal switch.
    EXPECT_EQ(krView.LengthFor(kPassword)->text(), "0 / 16-40");
    EXPECT_EQ(krView.LengthFor(kPnsa), nullptr);
    EXPECT_EQ(krView.RevealFor(kPnsa), nullptr);
}

TEST(WindowNames, DialogsOpenWithTitleAndIconWhereTheirModelAsks) {
    test::GuiFixture f;
    gui::MainWindow window(f.main, f.nullBridge);
    window.move(40, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // It grows from its layout's size up (maximise works) and never gets smaller.
    EXPECT_EQ(window.minimumSize(), window.size());
    EXPECT_GT(window.maximumWidth(), window.width());
    EXPECT_EQ(window.menuBar()->actions().back()->text(), "&Help");
    // The added menu goes in before Help, which stays last.
    window.AddMenu("&Virtual Writer");
    EXPECT_EQ(window.menuBar()->actions().back()->text(), "&Help");
    EXPECT_FALSE(window.windowIcon().isNull());

    gui::QtOperator op(f.dir.Path());
    op.SetParent(&window);
    f.settings.gDeviceType = 0x05;
    f.settings.ProductName = "KR3548";
    CSecurity security(f.main, CSecurity::Placement::BesideMainWindow);
    QPoint at;
    QString title;
    bool icon = false;
    // The zero-delay timer fires inside RunModal's event loop, while the dialog is the active
    // modal widget. It records the dialog's position, title and icon, then rejects it, so RunModal
    // returns Cancel. An ASSERT here only leaves the lambda.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        at = dialog->pos();
        title = dialog->windowTitle();
        icon = !dialog->windowIcon().isNull();
        qobject_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_EQ(op.RunModal(security), DialogResult::Cancel);
    EXPECT_EQ(title, "Security");
    EXPECT_TRUE(icon);
    // The main window's corner plus (122, 75), unless the screen is too small for that.
    QWidget probe;
    // A probe of the dialog's size is placed by the same rule, so the recorded position can be
    // compared without redoing the placement arithmetic.
    probe.resize(gui::ModelView(security, f.dir.Path()).SizeFor());
    gui::PlaceDialog(probe, &window, security.Position());
    EXPECT_EQ(at, probe.pos());

    // A 100 x 80 widget fits beside the window's corner, so no screen clamping applies.
    QWidget small;
    small.resize(100, 80);
    gui::PlaceDialog(small, &window, security.Position());
    EXPECT_EQ(small.pos(), window.frameGeometry().topLeft() + QPoint(122, 75));
    // Near the screen's far corner the dialog stays on the screen.
    const QRect screen = window.screen()->availableGeometry();
    // Moving the window to within 150 by 120 pixels of the screen's far corner makes the plain
    // offset push the dialog off screen, so placement must pull it back inside the available area.
    window.move(screen.right() - 150, screen.bottom() - 120);
    gui::PlaceDialog(small, &window, security.Position());
    EXPECT_TRUE(screen.contains(small.frameGeometry()))
        << small.pos().x() << "," << small.pos().y();
}

}  // namespace
}  // namespace tav
