#include "gui/main_views.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <algorithm>

#include "app/control_ids.h"
#include "gui/custom_controls.h"

namespace tav::gui {

namespace {

// The counter text, "PASS: n pcs / FAIL: n pcs", with the FAIL count on a line of its own
// so that both counts stay large in the narrow column beside the result picture.  The text
// itself is the model's, unchanged.
class CounterLabel : public QLabel {
  public:
    explicit CounterLabel(QWidget* parent) : QLabel(parent) {}

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        int width = 0;
        const QStringList lines = Lines();
        for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
        return {width, metrics.height() * static_cast<int>(lines.size())};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The font the counts are drawn in: the label's own, or larger while they still fit the
    // label, so that the counts grow with the room the window gives them.
    QFont ShownFont() const {
        QFont f = font();
        const QStringList lines = Lines();
        const auto fits = [&](const QFont& candidate) {
            const QFontMetricsF metrics(candidate);
            qreal width = 0;
            for (const QString& line : lines)
                width = std::max(width, metrics.horizontalAdvance(line));
            return width <= this->width() - 2 && metrics.height() * lines.size() <= height();
        };
        const qreal start = f.pointSizeF();
        for (qreal points = start * 2; points > start; points -= 0.5) {
            QFont candidate = f;
            candidate.setPointSizeF(points);
            if (fits(candidate)) return candidate;
        }
        return f;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(ShownFont());
        p.drawText(rect(), Qt::AlignCenter, Lines().join('\n'));
    }

  private:
    // Broken after the slash; the blank after it ends the first line.
    QStringList Lines() const {
        const QString shown = text();
        const qsizetype slash = shown.indexOf(QStringLiteral(" / "));
        if (slash < 0) return {shown};
        return {shown.left(slash + 2), shown.mid(slash + 3)};
    }
};

}  // namespace

void RegisterMainWindowViews() {
    RegisterCustomControl(
        main_ids::kTemplate, main_ids::kCounter,
        [](WindowModel&, const Control&, QWidget* parent) { return new CounterLabel(parent); });
}

}  // namespace tav::gui
