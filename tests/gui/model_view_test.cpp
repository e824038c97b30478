/*
 * Checks that a ModelView over the main window model works both ways: a click on a widget changes
 * the model and runs its handler, and model changes show in the widgets. Because the fixture's
 * change listener calls Sync, the tests below never call Sync themselves. QtFilter's translation
 * of filter strings is checked apart.
 */
#include "gui/model_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>

#include "app/control_ids.h"
#include "gui/qt_operator.h"
#include "support/main_window_fixture.h"

namespace tav {
namespace {

using namespace main_ids;

class ModelViewTest : public ::testing::Test, public test::MainWindowFixture {
protected:
    void SetUp() override {
        // The model is initialized before the view is built over it, so the view starts from the
        // initialized controls, including the start-up listing.
        main.Initialize();
        view = std::make_unique<gui::ModelView>(main, dir.Path());
        main.SetChangeListener([this] { view->Sync(); });
    }
    // Cleared because the listener captures this and would call Sync on a view that is destroyed
    // after TearDown.
    void TearDown() override { main.SetChangeListener({}); }
    std::unique_ptr<gui::ModelView> view;
};

TEST_F(ModelViewTest, ClickOnAWidgetReachesItsHandler) {
    auto* erase = qobject_cast<QCheckBox*>(view->WidgetFor(kChkErase));
    ASSERT_NE(erase, nullptr);
    // The erase box starts checked, so one click must clear both the model's state and the widget.
    EXPECT_TRUE(erase->isChecked());
    QTest::mouseClick(erase, Qt::LeftButton);
    EXPECT_FALSE(main.Checked(kChkErase));
    EXPECT_FALSE(erase->isChecked());

    // The About button runs its handler, which opens the About box through the Operator.
    op.opened.clear();
    QTest::mouseClick(view->WidgetFor(kAbout), Qt::LeftButton);
    EXPECT_EQ(op.opened.size(), 1u);
}

TEST_F(ModelViewTest, ModelChangesReachTheWidgets) {
    auto* list = qobject_cast<QListWidget*>(view->WidgetFor(kMessageList));
    ASSERT_NE(list, nullptr);
    const int before = list->count();  // the start-up listing's lines
    main.AddMessageLine("line one");
    main.AddMessageLine("line two");
    ASSERT_EQ(list->count(), before + 2);
    EXPECT_EQ(list->item(before + 1)->text(), "line two");
    // Adding a line also makes the newest line the current row.
    EXPECT_EQ(list->currentRow(), before + 1);

    main.SetText(kTavChecksum, "0x00ABCD");
    EXPECT_EQ(qobject_cast<QLabel*>(view->WidgetFor(kTavChecksum))->text(), "0x00ABCD");
    main.Ctl(kProgress).position = 40;
    main.Show(kAuto, false);
    EXPECT_EQ(qobject_cast<QProgressBar*>(view->WidgetFor(kProgress))->value(), 40);
    EXPECT_TRUE(view->WidgetFor(kAuto)->isHidden());
    // kTxBoard is hidden without any call in this test.
    EXPECT_TRUE(view->WidgetFor(kTxBoard)->isHidden());
}

TEST(QtFilter, WindowsFiltersBecomeQtFilters) {
    // Each description|pattern pair becomes one entry, the pairs are joined by ";;", and the
    // closing "||" adds no entry.
    EXPECT_EQ(gui::QtFilter("H16 Files (*.h16)|*.h16|All Files (*.*)|*.*||"),
              "H16 Files (*.h16);;All Files (*.*)");
    // A description with no pattern of its own gets it appended: "Tav|*.Tav" gives "Tav (*.Tav)".
    EXPECT_EQ(gui::QtFilter("Tav|*.Tav||"), "Tav (*.Tav)");
}

}  // namespace
}  // namespace tav
