#pragma once
// The skinned picture buttons of the main window: our own artwork, painted here, with a
// lighter face while the pointer is over them.
#include <QAbstractButton>
#include <QString>

namespace tav::gui {

class SkinButton : public QAbstractButton {
    Q_OBJECT
public:
    // art names the glyph drawn on the face ("type", "load", "auto", ...).
    SkinButton(const QString& art, const QString& caption, QWidget* parent);
    bool Hovered() const { return hovered_; }
    // Whether the face shows a picture with the caption under it.
    bool HasGlyph() const;
    // The caption's font: the button's own, bold; buttons with a picture use captionPointSize
    // when set (buttons of one row show their captions at one size).
    QFont CaptionFont() const;
    // The largest caption size, in points, at which the caption fits under the picture.
    qreal FittingCaptionSize() const;
    void SetCaptionPointSize(qreal points);
    // Where the caption is painted.
    QRectF CaptionBox() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void PaintGlyph(QPainter& p, const QRectF& box) const;
    QRectF Face() const;
    bool Tall() const;
    QString art_;
    bool hovered_ = false;
    qreal captionPointSize_ = 0;
};

}  // namespace tav::gui
