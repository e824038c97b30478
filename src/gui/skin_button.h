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

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void PaintGlyph(QPainter& p, const QRectF& box) const;
    QString art_;
    bool hovered_ = false;
};

}  // namespace tav::gui
