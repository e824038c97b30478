// Every window at several font sizes: no text needs more room than its control has, no two
// shown controls cover each other, the message list holds its longest prompts, and the
// windows fit a 1280 x 800 screen.  The whole program also runs these under QT_SCALE_FACTOR
// 1.25 and 1.5 (see tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

#include "app/window_settings.h"
#include "gui/main_window.h"
#include "gui/model_view.h"
#include "gui/skin_button.h"
#include "gui/window_states.h"
#include "gui/zoom.h"

namespace tav {
namespace {

// Room the text needs beyond the room it has, in pixels; 0 when it fits.
double Overflow(QWidget* w) {
    const QFontMetricsF fm(w->font());
    const auto lines = [&](const QString& text) {
        double width = 0;
        for (const QString& line : text.split('\n'))
            width = std::max(width, fm.horizontalAdvance(line));
        return std::pair(width, fm.height() * text.count('\n') + fm.height());
    };
    if (auto* skin = qobject_cast<gui::SkinButton*>(w)) {
        if (skin->HasGlyph() && skin->height() <= 36) return 0;  // picture only
        const QFontMetricsF cfm(skin->CaptionFont());
        const QRectF box = skin->CaptionBox();
        double widest = 0;
        for (const QString& word : skin->text().split(' '))
            widest = std::max(widest, cfm.horizontalAdvance(word));
        return std::max({0.0, widest - box.width(), cfm.height() - box.height()});
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        if (button->text().isEmpty()) return 0;
        const auto [width, height] = lines(button->text());
        const int chrome = w->style()->pixelMetric(QStyle::PM_ButtonMargin) +
                           2 * w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        const double icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        return std::max({0.0, width + icon + chrome - w->width(), height - w->height()});
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        // The height a box needs is its text's or its indicator's, whichever is taller.
        const double height =
            std::max<double>(fm.height(), w->style()->pixelMetric(QStyle::PM_IndicatorHeight));
        return std::max({0.0, w->sizeHint().width() - w->width() * 1.0, height - w->height()});
    }
    if (auto* tool = qobject_cast<QToolButton*>(w)) {
        return std::max(
            {0.0, fm.horizontalAdvance(tool->text()) + 6 - w->width(), fm.height() - w->height()});
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty()) return 0;
        if (label->wordWrap()) return std::max(0, label->heightForWidth(w->width()) - w->height());
        const QSize need = label->sizeHint();
        return std::max({0, need.width() - w->width(), need.height() - w->height()});
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->count() == 0) return 0;
        return std::max(0, combo->sizeHint().width() - w->width());
    }
    if (auto* group = qobject_cast<QGroupBox*>(w))
        return std::max(0.0, fm.horizontalAdvance(group->title()) + 16 - w->width());
    return 0;
}

// The controls that are drawn over others on purpose: frames, painted areas.
bool MayCover(const WindowModel& model, int id) {
    if (!model.Has(id)) return false;
    const ControlKind kind = model.Ctl(id).kind;
    return kind == ControlKind::GroupBox || kind == ControlKind::Custom;
}

struct Scale {
    const char* name;
    double font;
};

// No text of the view needs more room than its control has, every shown control lies inside
// the view, and no two of them cover each other.
void ExpectFits(const WindowModel& model, gui::ModelView& view) {
    std::vector<std::pair<int, QWidget*>> shown;
    for (const Control& c : model.Controls()) {
        QWidget* w = view.WidgetFor(c.id);
        EXPECT_EQ(Overflow(w), 0) << "control " << c.id << " \"" << c.caption << c.text << "\"";
        if (!w->isHidden()) shown.emplace_back(c.id, w);
        if (QToolButton* reveal = view.RevealFor(c.id)) {
            EXPECT_EQ(Overflow(reveal), 0) << "show switch of " << c.id;
        }
        if (QLabel* count = view.LengthFor(c.id)) {
            EXPECT_EQ(Overflow(count), 0) << "count of " << c.id;
            if (!count->isHidden()) shown.emplace_back(0, count);
        }
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto [a, wa] = shown[i];
        EXPECT_TRUE(view.rect().contains(wa->geometry())) << a << " leaves the window";
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const auto [b, wb] = shown[j];
            if (MayCover(model, a) || MayCover(model, b)) continue;
            EXPECT_FALSE(wa->geometry().intersects(wb->geometry()))
                << a << " and " << b << " cover each other";
        }
    }
}

TEST(WindowFit, EveryTextFitsItsControlAtEveryScale) {
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    const std::string screenScale = factor.isEmpty() ? "1" : factor.toStdString();
    const double screenFactor = factor.isEmpty() ? 1.0 : factor.toDouble();
    const Scale scales[] = {{"system font", 1.0},
                            {"font 125%", 1.25},
                            {"font 150%", 1.5},
                            {"font 200%, the largest zoom", 2.0}};
    for (const Scale& scale : scales) {
        test::ScaledFont font(scale.font);
        for (const test::WindowState& state : test::AllWindowStates()) {
            SCOPED_TRACE(state.name + " at " + scale.name + ", screen scale " + screenScale);
            test::GuiFixture f;
            std::unique_ptr<WindowModel> keep;
            WindowModel& model = state.make(f, keep);
            gui::ModelView view(model, f.dir.Path());
            view.Sync();
            EXPECT_FALSE(model.Caption().empty()) << "a window without a title";
            // With TAV_SCREENSHOTS set, each window at the system font and at 150 % is kept for
            // a look.
            if (const QByteArray folder = qgetenv("TAV_SCREENSHOTS");
                !folder.isEmpty() && (scale.font == 1.0 || scale.font == 1.5)) {
                QString file = QString::fromStdString(state.name).replace(' ', '-');
                if (scale.font == 1.5) file += "-150";
                view.grab().save(QString(folder) + "/window-" + file + ".png");
            }

            ExpectFits(model, view);
            if (scale.font * screenFactor <= 1.5) {
                // Up to 150%, a 1280 x 800 screen holds the window with its title and menu bars.
                EXPECT_LE(view.width() * screenFactor, 1280) << "wider than the screen";
                EXPECT_LE(view.height() * screenFactor, 800 - 60) << "taller than the screen";
            }
            if (model.TemplateId() == main_ids::kTemplate) {
                // The longest prompt and the checksum line show whole, without scrolling.
                auto* list = qobject_cast<QListWidget*>(view.WidgetFor(main_ids::kMessageList));
                const QFontMetricsF fm(list->font());
                const double room = list->viewport()->width() -
                                    list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 6;
                const auto& lines = model.Ctl(main_ids::kMessageList).entries;
                const std::string checksumLine = lines[lines.size() - 2];
                EXPECT_LE(fm.horizontalAdvance(QString(texts::kStep3).trimmed()), room);
                EXPECT_LE(fm.horizontalAdvance(QString::fromStdString(checksumLine)), room);
            }
        }
    }
}

// The main window at every zoom step, at its smallest and grown as a maximised window on a
// large screen, with two Writers to choose from and the engineering controls shown.
TEST(WindowFit, TheMainWindowFitsSmallestAndGrownAtEveryZoom) {
    for (const int zoom : kZoomSteps) {
        SCOPED_TRACE("zoom " + std::to_string(zoom) + "%");
        gui::ApplyZoom(zoom);
        test::GuiFixture f;
        std::unique_ptr<WindowModel> keep;
        test::AllWindowStates().front().make(f, keep);
        CMainDlg& m = f.main;
        m.SetEntries(main_ids::kDeviceList, {"Tav Writer", "Tav Writer"});
        m.SetSelection(main_ids::kDeviceList, 0);
        m.Show(main_ids::kDeviceList, true);
        m.Show(main_ids::kConfiguration, true);
        gui::MainWindow window(m, f.nullBridge);
        window.show();
        QApplication::processEvents();
        gui::ModelView& view = *window.View();
        // It can grow: maximise and a drag of the frame work.
        EXPECT_GT(window.maximumWidth(), window.minimumSizeHint().width());
        EXPECT_EQ(view.size(), view.sizeHint()) << "not at its smallest";
        {
            SCOPED_TRACE("smallest");
            ExpectFits(m, view);
        }
        // The Writer list has its label, shown with it.
        auto* writerLabel = qobject_cast<QLabel*>(view.WidgetFor(main_ids::kDeviceListLabel));
        EXPECT_FALSE(writerLabel->isHidden());
        EXPECT_EQ(writerLabel->buddy(), view.WidgetFor(main_ids::kDeviceList));
        EXPECT_FALSE(view.WidgetFor(main_ids::kInAutoLabel)->isHidden());
        window.resize(2560, 1400);
        QApplication::processEvents();
        EXPECT_GT(view.Scale(), 1.2);
        {
            SCOPED_TRACE("grown");
            ExpectFits(m, view);
        }
        // The picture buttons of a row show their captions at one size.
        for (const auto& row : {std::vector<int>{main_ids::kType, main_ids::kLoad, main_ids::kRead},
                                std::vector<int>{main_ids::kErase, main_ids::kBlank,
                                                 main_ids::kProgram, main_ids::kVerify}}) {
            const auto size = [&](int id) {
                return qobject_cast<gui::SkinButton*>(view.WidgetFor(id))
                    ->CaptionFont()
                    .pointSizeF();
            };
            for (int id : row) EXPECT_EQ(size(id), size(row.front())) << id;
        }
        m.Show(main_ids::kDeviceList, false);
        EXPECT_TRUE(writerLabel->isHidden());
        if (const QByteArray folder = qgetenv("TAV_SCREENSHOTS");
            !folder.isEmpty() && (zoom == 100 || zoom == 150)) {
            window.resize(window.sizeHint());
            QApplication::processEvents();
            window.grab().save(QString(folder) +
                               QStringLiteral("/main-two-writers-%1.png").arg(zoom));
        }
    }
    gui::ApplyZoom(kZoomNormal);
}

}  // namespace
}  // namespace tav
