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

// Maps dialog units of the window to pixels of a widget that covers `area`.
class UnitMap {
  public:
    UnitMap(const QWidget& widget, const DialogRect& area)
        : area_(area),
          sx_(area.width ? widget.width() / double(area.width) : 1.0),
          sy_(area.height ? widget.height() / double(area.height) : 1.0) {}
    QPointF Point(double x, double y) const { return {(x - area_.x) * sx_, (y - area_.y) * sy_}; }
    QRectF Rect(double x, double y, double w, double h) const {
        return {Point(x, y), QSizeF(w * sx_, h * sy_)};
    }

  private:
    DialogRect area_;
    double sx_, sy_;
};

// The chip outline between the two columns of pin rows, with a pin stub at every shown row.
class ChipOutline : public QWidget {
  public:
    ChipOutline(WindowModel& model, const Control& control, QWidget* parent)
        : QWidget(parent), model_(model), id_(control.id) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const UnitMap map(*this, model_.Ctl(id_).rect);
        int last = -1;
        for (int i = 0; i < 10; ++i)
            if (model_.Ctl(kPinLeft[i]).visible || model_.Ctl(kPinRight[i]).visible) last = i;
        if (last < 0) last = 9;
        const DialogRect first = model_.Ctl(kPinLeft[0]).rect;
        const double left = first.x + first.width + 3;
        const double right = model_.Ctl(kPinRight[0]).rect.x - 3;
        const double top = 4;
        const double bottom = first.y + 19.0 * last + first.height + 4;

        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(236, 240, 248));
        p.drawRect(map.Rect(left, top, right - left, bottom - top));
        for (int i = 0; i <= last; ++i) {
            for (bool leftColumn : {true, false}) {
                const Control& row = model_.Ctl(leftColumn ? kPinLeft[i] : kPinRight[i]);
                if (!row.visible) continue;
                const double y = row.rect.y + row.rect.height / 2.0;
                const double x0 = leftColumn ? row.rect.x + row.rect.width : right;
                const double x1 = leftColumn ? left : row.rect.x;
                p.setBrush(QColor(190, 190, 200));
                p.drawRect(map.Rect(std::min(x0, x1), y - 1.5, std::abs(x1 - x0), 3));
            }
        }
    }

  private:
    WindowModel& model_;
    int id_;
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
        if (name.isEmpty()) return;
        QFont font(QStringLiteral("Arial"));
        font.setBold(true);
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

void RegisterTypeDialogViews() {
    RegisterCustomControl(kTemplate, kChipFrame,
                          [](WindowModel& model, const Control& control, QWidget* parent) {
                              return new ChipOutline(model, control, parent);
                          });
    RegisterCustomControl(kTemplate, kTypeName,
                          [](WindowModel& model, const Control& control, QWidget* parent) {
                              return new TypeName(model, control, parent);
                          });
}

}  // namespace tav::gui
