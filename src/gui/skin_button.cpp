/*
 * Draws a painted push button whose colours and line picture follow its art string. Hovering
 * lightens the gradient, pressing swaps it, and disabling greys it. Arts with a glyph show the
 * picture in the top 62% and a bold caption below when the face is taller than 36 pixels, and the
 * picture alone when it is shorter. Other arts show only the caption, word-wrapped. The caption of
 * a glyph button shrinks until it fits, unless SetCaptionPointSize fixes a size.
 */
#include "gui/skin_button.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tav::gui {

namespace {

// A vertical gradient from top to bottom, and the colour of the caption and glyph lines.
struct Palette {
    QColor top, bottom, text;
};

// One look per role: the steps of a job (Type, Load, Read, Download, AUTO) deep blue, the
// four processes teal, the buttons that open a dialog or end the program light grey.
Palette PaletteFor(const QString& art) {
    if (art == "type" || art == "load" || art == "read" || art == "download" || art == "auto")
        return {QColor(62, 110, 190), QColor(28, 62, 135), Qt::white};
    if (art == "erase" || art == "blank" || art == "program" || art == "verify")
        return {QColor(70, 150, 170), QColor(25, 90, 115), Qt::white};
    // Any other art, including an empty one, gets the light grey look.
    return {QColor(235, 238, 244), QColor(190, 197, 210), QColor(30, 40, 60)};
}

}  // namespace

SkinButton::SkinButton(const QString& art, const QString& caption, QWidget* parent)
    : QAbstractButton(parent), art_(art) {
    setText(caption);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

void SkinButton::enterEvent(QEnterEvent* event) {
    // The hover flag only changes the colours, so a repaint is requested.
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SkinButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SkinButton::PaintGlyph(QPainter& p, const QRectF& box) const {
    // Simple line pictures, drawn for this program.
    const QPointF c = box.center();
    // Every shape is scaled by s, half the box's smaller side, so it fits the box. The pen is s/6
    // wide but never under 1.5; for example a 40x30 box gives s = 15 and a 2.5-pixel pen.
    const qreal s = std::min(box.width(), box.height()) / 2.0;
    p.save();
    // The line colour comes from the painter's pen, which paintEvent has set to the palette's text
    // colour.
    QPen pen(p.pen().color(), std::max<qreal>(1.5, s / 6));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (art_ == "type") {  // a chip with pins
        QRectF body(c.x() - s * 0.5, c.y() - s * 0.7, s, s * 1.4);
        p.drawRoundedRect(body, 2, 2);
        for (int i = 0; i < 4; ++i) {
            const qreal y = body.top() + body.height() * (i + 0.5) / 4;
            p.drawLine(QPointF(body.left() - s * 0.3, y), QPointF(body.left(), y));
            p.drawLine(QPointF(body.right(), y), QPointF(body.right() + s * 0.3, y));
        }
    } else if (art_ == "load") {  // a document with an arrow into it
        QPainterPath doc;
        doc.moveTo(c.x() - s * 0.5, c.y() - s * 0.8);
        doc.lineTo(c.x() + s * 0.2, c.y() - s * 0.8);
        doc.lineTo(c.x() + s * 0.5, c.y() - s * 0.5);
        doc.lineTo(c.x() + s * 0.5, c.y() + s * 0.8);
        doc.lineTo(c.x() - s * 0.5, c.y() + s * 0.8);
        doc.closeSubpath();
        p.drawPath(doc);
        p.drawLine(QPointF(c.x(), c.y() - s * 0.4), QPointF(c.x(), c.y() + s * 0.4));
        p.drawLine(QPointF(c.x() - s * 0.25, c.y() + s * 0.15), QPointF(c.x(), c.y() + s * 0.4));
        p.drawLine(QPointF(c.x() + s * 0.25, c.y() + s * 0.15), QPointF(c.x(), c.y() + s * 0.4));
    } else if (art_ == "read") {  // an eye
        QPainterPath eye;
        eye.moveTo(c.x() - s * 0.8, c.y());
        eye.quadTo(c.x(), c.y() - s * 0.8, c.x() + s * 0.8, c.y());
        eye.quadTo(c.x(), c.y() + s * 0.8, c.x() - s * 0.8, c.y());
        p.drawPath(eye);
        p.drawEllipse(c, s * 0.25, s * 0.25);
    } else if (art_ == "erase") {
        p.drawLine(QPointF(c.x() - s * 0.5, c.y() - s * 0.5),
                   QPointF(c.x() + s * 0.5, c.y() + s * 0.5));
        p.drawLine(QPointF(c.x() + s * 0.5, c.y() - s * 0.5),
                   QPointF(c.x() - s * 0.5, c.y() + s * 0.5));
    } else if (art_ == "blank") {
        p.drawRect(QRectF(c.x() - s * 0.5, c.y() - s * 0.5, s, s));
    } else if (art_ == "program") {
        p.drawLine(QPointF(c.x(), c.y() - s * 0.6), QPointF(c.x(), c.y() + s * 0.6));
        p.drawLine(QPointF(c.x() - s * 0.4, c.y() + s * 0.2), QPointF(c.x(), c.y() + s * 0.6));
        p.drawLine(QPointF(c.x() + s * 0.4, c.y() + s * 0.2), QPointF(c.x(), c.y() + s * 0.6));
    } else if (art_ == "verify") {
        p.drawLine(QPointF(c.x() - s * 0.5, c.y()), QPointF(c.x() - s * 0.1, c.y() + s * 0.4));
        p.drawLine(QPointF(c.x() - s * 0.1, c.y() + s * 0.4),
                   QPointF(c.x() + s * 0.55, c.y() - s * 0.45));
    }
    p.restore();
}

QRectF SkinButton::Face() const {
    // The half-pixel inset puts a 1-pixel outline on pixel centres, so it is drawn sharp.
    return QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
}

bool SkinButton::Tall() const {
    return Face().height() > 36;
}

bool SkinButton::HasGlyph() const {
    return art_ == "type" || art_ == "load" || art_ == "read" || art_ == "erase" ||
           art_ == "blank" || art_ == "program" || art_ == "verify";
}

QRectF SkinButton::CaptionBox() const {
    const QRectF r = Face();
    if (HasGlyph()) {
        // The caption starts 3 pixels plus 62% of the face height below the top, just under the
        // glyph area. For example, a 61-pixel-high widget has a face from 0.5 to 60.5, so the
        // caption box runs from 40.7 to the bottom, 19.8 pixels high.
        const qreal top = r.top() + 3 + r.height() * 0.62;
        return {r.left() + 2, top, r.width() - 4, r.bottom() - top};
    }
    return r.adjusted(4, 1, -4, -1);
}

QFont SkinButton::CaptionFont() const {
    QFont f = font();
    f.setBold(true);
    // The AUTO button's caption is 1.6 times the font's size.
    if (art_ == "auto") f.setPointSizeF(f.pointSizeF() * 1.6);
    if (HasGlyph())
        f.setPointSizeF(captionPointSize_ > 0 ? captionPointSize_ : FittingCaptionSize());
    return f;
}

qreal SkinButton::FittingCaptionSize() const {
    QFont f = font();
    f.setBold(true);
    const qreal room = CaptionBox().width();
    // The size steps down by 0.25 points until the caption fits the box width, and never goes
    // below 6 points.
    while (f.pointSizeF() > 6 && QFontMetricsF(f).horizontalAdvance(text()) > room)
        f.setPointSizeF(f.pointSizeF() - 0.25);
    return f.pointSizeF();
}

void SkinButton::SetCaptionPointSize(qreal points) {
    // A value of zero or less goes back to fitting the caption to the button.
    captionPointSize_ = points;
    update();
}

void SkinButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Palette pal = PaletteFor(art_);
    // Hover changes nothing on a disabled button.
    if (hovered_ && isEnabled()) {
        pal.top = pal.top.lighter(118);
        pal.bottom = pal.bottom.lighter(125);
    }
    // Swapping the colours inverts the gradient, so a pressed button looks sunk.
    if (isDown()) std::swap(pal.top, pal.bottom);
    // The disabled grey comes last, so it overrides hover and press.
    if (!isEnabled()) {
        pal.top = QColor(200, 200, 200);
        pal.bottom = QColor(170, 170, 170);
        pal.text = QColor(120, 120, 120);
    }
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, pal.top);
    fill.setColorAt(1, pal.bottom);
    p.setBrush(fill);
    p.setPen(QPen(pal.bottom.darker(140), 1));
    p.drawRoundedRect(r, 5, 5);
    // A dotted inner outline marks keyboard focus, since the button draws no other focus frame.
    if (hasFocus()) {
        p.setPen(QPen(pal.text, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(3, 3, -3, -3), 3, 3);
    }

    p.setPen(pal.text);
    p.setFont(CaptionFont());
    // A glyph is drawn with its caption only on a tall face.
    if (HasGlyph() && Tall()) {
        PaintGlyph(p, QRectF(r.left(), r.top() + 3, r.width(), r.height() * 0.62));
        p.drawText(CaptionBox(), Qt::AlignCenter, text());
    } else if (HasGlyph()) {
        // A short glyph button shows its picture alone, with a 4-pixel margin.
        PaintGlyph(p, r.adjusted(4, 4, -4, -4));
    } else {
        // Buttons without a glyph, AUTO among them, show their caption wrapped to fit the face.
        p.drawText(CaptionBox(), Qt::AlignCenter | Qt::TextWordWrap, text());
    }
}

}  // namespace tav::gui
