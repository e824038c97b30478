/*
 * Paints the type dialog's custom template controls: the chip outline with pin stubs and numbers,
 * the notch, the pin-1 ring and the enlarged type name. Each widget lets mouse events pass through
 * to controls beneath it. Each reads rectangles, text and visibility from the WindowModel at paint
 * time, so it follows model changes on its next repaint. UnitMap converts dialog-unit rectangles
 * of other controls into pixels of the painting widget, which lets the outline place itself
 * against the pin rows. RegisterTypeDialogViews binds each control id to a factory.
 */
#include "gui/type_views.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>

#include "config/type_dialog.h"
#include "gui/custom_controls.h"

namespace tav::gui {

namespace {

using namespace type_ids;

const QColor kInk(0, 0, 160);  // the dialog's dark blue
const QColor kBody(236, 240, 248);

// Maps dialog units of the window to pixels of a widget that covers `area`.
class UnitMap {
  public:
    // The scale is widget pixels per dialog unit on each axis: an area 200 units wide on a 300 px
    // widget gives sx 1.5. A zero-sized area gives scale 1 rather than dividing by zero.
    UnitMap(const QWidget& widget, const DialogRect& area)
        : area_(area),
          sx_(area.width ? widget.width() / double(area.width) : 1.0),
          sy_(area.height ? widget.height() / double(area.height) : 1.0) {}
    // Subtracts the area's origin first, so that the area's top-left corner maps to the widget's
    // (0, 0).
    QPointF Point(double x, double y) const { return {(x - area_.x) * sx_, (y - area_.y) * sy_}; }
    QRectF Rect(double x, double y, double w, double h) const {
        return {Point(x, y), QSizeF(w * sx_, h * sy_)};
    }

  private:
    DialogRect area_;
    double sx_, sy_;
};

// The chip outline between the two columns of pin rows, with a pin stub and the pin's number
// at every shown row.  Pins count down the left side and up the right side.
class ChipOutline : public QWidget {
  public:
    ChipOutline(WindowModel& model, const Control& control, QWidget* parent)
        : QWidget(parent), model_(model), id_(control.id) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // The map covers the chip frame control itself, while the pin rows are other controls
        // placed relative to it in dialog units.
        const UnitMap map(*this, model_.Ctl(id_).rect);
        int last = -1;
        // last becomes the lowest row index with a pin visible on either side. If no row is
        // visible, all ten rows are drawn.
        for (int i = 0; i < 10; ++i)
            if (model_.Ctl(kPinLeft[i]).visible || model_.Ctl(kPinRight[i]).visible) last = i;
        if (last < 0) last = 9;
        const DialogRect first = model_.Ctl(kPinLeft[0]).rect;
        const DialogRect lowest = model_.Ctl(kPinLeft[last]).rect;
        // The outline sits 3 units inside each pin column. Its top is fixed at 4 units, and its
        // bottom is 4 units below the lowest shown row.
        const double left = first.x + first.width + 3;
        const double right = model_.Ctl(kPinRight[0]).rect.x - 3;
        const double top = 4;
        const double bottom = lowest.y + lowest.height + 4;

        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kBody);
        p.drawRect(map.Rect(left, top, right - left, bottom - top));
        QFont numbers = font();
        numbers.setPointSizeF(numbers.pointSizeF() * 0.8);
        p.setFont(numbers);
        // Pins are numbered down the left side and back up the right side. With last 3 there are 8
        // pins: the left rows are 1..4, and right row 0 is 8 down to right row 3, which is 5.
        const int pins = 2 * (last + 1);
        for (int i = 0; i <= last; ++i) {
            for (bool leftColumn : {true, false}) {
                const Control& row = model_.Ctl(leftColumn ? kPinLeft[i] : kPinRight[i]);
                if (!row.visible) continue;
                const double y = row.rect.y + row.rect.height / 2.0;
                // Each stub runs from the row's inner edge to the outline's edge. min and abs keep
                // the width positive whichever end lies further left.
                const double x0 = leftColumn ? row.rect.x + row.rect.width : right;
                const double x1 = leftColumn ? left : row.rect.x;
                p.setPen(QPen(kInk, 1.5));
                p.setBrush(QColor(190, 190, 200));
                p.drawRect(map.Rect(std::min(x0, x1), y - 1.5, std::abs(x1 - x0), 3));
                const int number = leftColumn ? i + 1 : pins - i;
                // The 12-unit number box sits just inside the outline on the same side as the pin.
                const QRectF box = leftColumn ? map.Rect(left + 1.5, y - 5, 12, 10)
                                              : map.Rect(right - 13.5, y - 5, 12, 10);
                p.setPen(kInk);
                p.drawText(box, (leftColumn ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                           QString::number(number));
            }
        }
    }

  private:
    WindowModel& model_;
    int id_;
};

// The notch at the top of the outline: a half circle cut into its edge.
class Notch : public QWidget {
  public:
    Notch(WindowModel&, const Control&, QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The rectangle reaches one widget height above the widget, so only the lower half of the
        // circle is visible. The 0.75 inset keeps the 1.5-wide pen inside the widget.
        const QRectF circle(0.75, -height() + 0.75, width() - 1.5, 2.0 * height() - 1.5);
        p.setPen(Qt::NoPen);
        // Filled with the window background, so the half circle covers the outline's top edge.
        p.setBrush(palette().window());
        // Qt angles are in sixteenths of a degree, counted counterclockwise from three o'clock:
        // starting at 180° and spanning 180° covers the lower half.
        p.drawPie(circle, 180 * 16, 180 * 16);
        p.setPen(QPen(kInk, 1.5));
        p.drawArc(circle, 180 * 16, 180 * 16);
    }
};

// The pin-1 mark: a small ring inside the outline beside pin 1.
class PinOneMark : public QWidget {
  public:
    PinOneMark(WindowModel&, const Control&, QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(Qt::NoBrush);
        // The diameter is the shorter side less 2 px, so the 1.5-wide pen is not clipped; the ring
        // is centred in the widget.
        const qreal side = std::min(width(), height()) - 2.0;
        p.drawEllipse(QRectF((width() - side) / 2, (height() - side) / 2, side, side));
    }
};

// The model name in large letters.
class TypeName : public QWidget {
  public:
    TypeName(WindowModel& model, const Control& control, QWidget* parent)
        : QWidget(parent), model_(model), id_(control.id) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const QString name = QString::fromStdString(model_.Ctl(id_).text);
        // The text is read at every paint; an empty name draws nothing.
        if (name.isEmpty()) return;
        QFont font(QStringLiteral("Arial"));
        font.setBold(true);
        // Starts at a quarter of the height, at least 12 px; a height of 80 gives 20 px. The loop
        // then shrinks the font 2 px at a time but stops at 12 px, where a very long name can
        // still overflow.
        font.setPixelSize(std::max(12, height() / 4));
        // Long names shrink until they fit.
        while (font.pixelSize() > 12 && QFontMetrics(font).horizontalAdvance(name) > width() * 0.95)
            font.setPixelSize(font.pixelSize() - 2);
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(kInk);
        p.drawText(rect(), Qt::AlignCenter, name);
    }

  private:
    WindowModel& model_;
    int id_;
};

}  // namespace

// Each factory creates a fresh widget for the control, with the renderer's parent widget.
void RegisterTypeDialogViews() {
    RegisterCustomControl(kTemplate, kChipFrame,
                          [](WindowModel& model, const Control& control, QWidget* parent) {
                              return new ChipOutline(model, control, parent);
                          });
    RegisterCustomControl(kTemplate, kNotch,
                          [](WindowModel& model, const Control& control, QWidget* parent) {
                              return new Notch(model, control, parent);
                          });
    RegisterCustomControl(kTemplate, kPinOneMark,
                          [](WindowModel& model, const Control& control, QWidget* parent) {
                              return new PinOneMark(model, control, parent);
                          });
    RegisterCustomControl(kTemplate, kTypeName,
                          [](WindowModel& model, const Control& control, QWidget* parent) {
                              return new TypeName(model, control, parent);
                          });
}

}  // namespace tav::gui
