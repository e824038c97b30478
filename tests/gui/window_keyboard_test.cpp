// The keyboard in the rendered windows: Enter presses the focused button, F5 and Space run
// AUTO, Tab visits the controls in the order they appear, arrow keys move within a radio group.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>

#include "app/window_settings.h"
#include "gui/main_window.h"
#include "gui/model_dialog.h"
#include "gui/model_view.h"
#include "gui/window_states.h"
#include "gui/zoom.h"

namespace tav {
namespace {

using namespace main_ids;

int IdOf(const gui::ModelView& view, const WindowModel& model, const QWidget* widget) {
    for (const Control& c : model.Controls())
        if (view.WidgetFor(c.id) == widget) return c.id;
    return 0;
}

// The controls Tab visits from `first`, once round.
std::vector<int> TabRound(const gui::ModelView& view, const WindowModel& model, int first) {
    view.WidgetFor(first)->setFocus(Qt::TabFocusReason);
    std::vector<int> visited{first};
    for (int i = 0; i < 100; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const int id = IdOf(view, model, QApplication::focusWidget());
        if (id == first) break;
        visited.push_back(id);
    }
    return visited;
}

class MainWindowKeys : public ::testing::Test, public test::GuiFixture {
  protected:
    void SetUp() override {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget* Widget(int id) { return window.View()->WidgetFor(id); }
    gui::MainWindow window{main, nullBridge};
};

TEST_F(MainWindowKeys, EnterPressesTheFocusedButtonOrBox) {
    Widget(kAbout)->setFocus();
    QTest::keyClick(Widget(kAbout), Qt::Key_Return);
    EXPECT_EQ(op.opened, std::vector<int>{CAboutDlg::kTemplateId});

    Widget(kChkErase)->setFocus();
    QTest::keyClick(Widget(kChkErase), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(main.Checked(kChkErase));
    EXPECT_EQ(settings.gChkProcess & 0x01, 0u);
}

TEST_F(MainWindowKeys, F5AndSpaceRunAutoWhereverTheFocusIsButInAnEdit) {
    // AUTO before a type is chosen: its handler asks for the type.
    const auto autoRuns = [this] {
        return std::count(op.messages.begin(), op.messages.end(), texts::kPromptAssignType);
    };
    Widget(kType)->setFocus();
    QTest::keyClick(Widget(kType), Qt::Key_F5);
    EXPECT_EQ(autoRuns(), 1);
    // Space on a focused button or box runs AUTO, not that button: a foot switch never
    // presses whatever happens to have the focus.
    QTest::keyClick(Widget(kType), Qt::Key_Space);
    Widget(kChkErase)->setFocus();
    QTest::keyClick(Widget(kChkErase), Qt::Key_Space);
    EXPECT_EQ(autoRuns(), 3);
    EXPECT_TRUE(op.opened.empty());
    EXPECT_TRUE(main.Checked(kChkErase));

    // An edit that takes text keeps its blanks.
    main.Show(kHiddenEdit, true);
    Widget(kHiddenEdit)->setFocus();
    QTest::keyClick(Widget(kHiddenEdit), Qt::Key_Space);
    EXPECT_EQ(main.Text(kHiddenEdit), " ");
    EXPECT_EQ(autoRuns(), 3);

    // A hidden AUTO (after Roll_END) does not run from the keyboard either.
    main.Show(kAuto, false);
    QTest::keyClick(Widget(kType), Qt::Key_F5);
    EXPECT_EQ(autoRuns(), 3);
}

// Ctrl+Plus, Ctrl+Minus and Ctrl+0 zoom the text of every window in steps, held at the
// ends; the window grows with its text, and the zoom is kept for the next start.
TEST_F(MainWindowKeys, ZoomKeysStepEveryWindowsTextAndTheZoomIsKept) {
    const qreal normal = QApplication::font().pointSizeF();
    const QSize normalSize = window.View()->size();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int zoom;
    } steps[] = {
        {Qt::Key_Plus, Qt::ControlModifier, 125},
        {Qt::Key_Equal, Qt::ControlModifier, 150},  // the plus key without Shift
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 175},
        {Qt::Key_Plus, Qt::ControlModifier, 200},
        {Qt::Key_Plus, Qt::ControlModifier, 200},
        {Qt::Key_Minus, Qt::ControlModifier, 175},
        {Qt::Key_Minus, Qt::ControlModifier, 150},
        {Qt::Key_0, Qt::ControlModifier, 100},
        {Qt::Key_Minus, Qt::ControlModifier, 100},
    };
    for (const auto& step : steps) {
        QTest::keyClick(Widget(kAbout), step.key, step.modifiers);
        SCOPED_TRACE(step.zoom);
        EXPECT_EQ(gui::CurrentZoom(), step.zoom);
        EXPECT_NEAR(QApplication::font().pointSizeF(), normal * step.zoom / 100, 0.01);
        // The window's own menus, status field and buttons follow at once.
        for (const QWidget* w :
             {static_cast<QWidget*>(window.menuBar()), static_cast<QWidget*>(window.WriterStatus()),
              Widget(kDownload), Widget(kMessageList)})
            EXPECT_NEAR(QFontInfo(w->font()).pointSizeF(),
                        QFontInfo(QApplication::font()).pointSizeF(),
                        w == Widget(kMessageList) ? 3 : 0.5)
                << w->metaObject()->className();
        EXPECT_EQ(ReadZoomPercent(dir.Path()), step.zoom);
        // The window's layout grows with the text, in proportion.
        EXPECT_NEAR(window.View()->width(), normalSize.width() * step.zoom / 100.0,
                    normalSize.width() * 0.08);
        // A window opened now shows its text at the zoom.
        CAboutDlg about("Qt", dir.Path().string());
        gui::ModelView aboutView(about, dir.Path());
        EXPECT_NEAR(aboutView.font().pointSizeF(), normal * step.zoom / 100, 0.01);
    }
    gui::ApplyZoom(kZoomNormal);
}

TEST_F(MainWindowKeys, CtrlKeysPressTheStepsOfAJobAndTheTooltipsTellThem) {
    const struct {
        Qt::Key key;
        int id;
        const char* tooltip;
        int opens;  // the dialog the step opens; 0: it asks for the type first
    } cases[] = {
        {Qt::Key_T, kType, "IC Type (Ctrl+T)", type_ids::kTemplate},
        {Qt::Key_L, kLoad, "Load H16 File (Ctrl+L)", 0},
        {Qt::Key_D, kDownload, "Download to Buffer (Ctrl+D)", 0},
        {Qt::Key_R, kRead, "Read IC (Ctrl+R)", 0},
        {Qt::Key_P, kProject, "Project File (Ctrl+P)", project_ids::kTemplate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tooltip);
        EXPECT_EQ(Widget(c.id)->toolTip().toStdString(), c.tooltip);
        op.opened.clear();
        op.messages.clear();
        Widget(kAbout)->setFocus();
        QTest::keyClick(Widget(kAbout), c.key, Qt::ControlModifier);
        if (c.opens) {
            EXPECT_EQ(op.opened, std::vector<int>{c.opens});
        } else {
            EXPECT_EQ(op.messages, std::vector<std::string>{texts::kPromptAssignType});
        }
    }
}

TEST_F(MainWindowKeys, TheMessageListShowsWhenItHasTheFocus) {
    QWidget* list = Widget(kMessageList);
    const QColor mark("#1d5fd0");
    Widget(kAbout)->setFocus();
    QApplication::processEvents();
    const QImage without = list->grab().toImage();
    EXPECT_NE(without.pixelColor(0, without.height() / 2), mark);
    list->setFocus();
    QApplication::processEvents();
    const QImage with = list->grab().toImage();
    EXPECT_EQ(with.pixelColor(0, with.height() / 2), mark);
}

TEST_F(MainWindowKeys, TabFollowsTheScreenLeftAreaThenProcessColumn) {
    const std::vector<int> expected{kType,       kLoad,     kRead,       kFileName,  kMessageList,
                                    kDownload,   kErase,    kBlank,      kProgram,   kVerify,
                                    kChkErase,   kChkBlank, kChkProgram, kChkVerify, kChkRolling,
                                    kChkProtect, kAuto,     kProject,    kSecurity,  kOption,
                                    kAbout,      kExit};
    EXPECT_EQ(TabRound(*window.View(), main, kType), expected);
}

TEST(DialogKeys, TabSkipsToTheCheckedRadioAndArrowsMoveWithinTheGroup) {
    using namespace type_ids;
    test::GuiFixture f;
    CType dlg(f.main);
    dlg.Open();
    test::PickEntry(dlg, kIcType, "KR3547");
    test::PickEntry(dlg, kPackage, "SP020");
    gui::ModelView view(dlg, f.dir.Path());
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));

    std::vector<int> expected{kKr, kIcType, kPackage, kRollingCode};
    for (int id : kPinLeft) expected.push_back(id);
    for (int id : kPinRight) expected.push_back(id);
    for (int id : {kProtect, kExtLowOsc, kLoadCfg, kSaveCfg, kIdOk, kIdCancel})
        expected.push_back(id);
    EXPECT_EQ(TabRound(view, dlg, kKr), expected);

    QTest::keyClick(view.WidgetFor(kKr), Qt::Key_Right);
    EXPECT_TRUE(dlg.Checked(kVt));
    EXPECT_FALSE(dlg.Checked(kKr));
    EXPECT_EQ(QApplication::focusWidget(), view.WidgetFor(kVt));
    EXPECT_TRUE(dlg.ListText(kIcType).empty() || dlg.ListText(kIcType).starts_with("VT") ||
                dlg.ListText(kIcType) == "Select...");
    EXPECT_EQ(f.settings.gDeviceType, 255);  // the VT radio's handler ran
    // Now VT is the group's Tab stop.
    EXPECT_EQ(TabRound(view, dlg, kVt).at(1), kIcType);
    QTest::keyClick(view.WidgetFor(kVt), Qt::Key_Up);
    EXPECT_TRUE(dlg.Checked(kKr));
}

TEST(DialogKeys, EnterInAnEditPressesOkAndButtonsHaveAltLetters) {
    test::GuiFixture f;
    {
        COption option(f.main);
        option.Open();
        gui::ModelDialog dialog(option, f.dir.Path(), nullptr);
        dialog.View()->Sync();
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        auto* delay = qobject_cast<QLineEdit*>(dialog.View()->WidgetFor(option_ids::kDelay));
        ASSERT_NE(delay, nullptr);
        delay->setFocus();
        QTest::keyClicks(delay, "7");
        QTest::keyClick(delay, Qt::Key_Return);
        EXPECT_TRUE(option.Ended());
        EXPECT_EQ(option.Result(), kIdOk);
    }

    using namespace type_ids;
    CType type(f.main);
    type.Open();
    gui::ModelDialog dialog(type, f.dir.Path(), nullptr);
    dialog.View()->Sync();
    const struct {
        int id;
        const char* shown;
    } buttons[] = {
        {kLoadCfg, "&Load CFG"}, {kSaveCfg, "&Save CFG"}, {kIdOk, "&OK"}, {kIdCancel, "&CANCEL"}};
    for (const auto& b : buttons) {
        const auto* button = qobject_cast<QAbstractButton*>(dialog.View()->WidgetFor(b.id));
        EXPECT_EQ(button->text(), b.shown);
        EXPECT_EQ(button->shortcut(), QKeySequence::mnemonic(b.shown));
    }
}

}  // namespace
}  // namespace tav
