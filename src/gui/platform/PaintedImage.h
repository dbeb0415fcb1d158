#pragma once

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

// Helpers of the widgets that paint a kept image of themselves (MarqueeLabel,
// StillGroupBox).
namespace paintedimage {

// True when the widget is drawn one pixel per pixel: only then does a kept image look
// exactly like the widget drawn directly (at 150 % a frame's last row and column fell
// between pixels, at 200 % the antialiased edges came out lighter).
inline bool keepsImages(const QWidget& widget)
{
    return qFuzzyCompare(widget.devicePixelRatioF(), qreal(1));
}

// A transparent image of the widget's size at its pixel ratio.
inline QPixmap blank(const QWidget& widget)
{
    const qreal ratio = widget.devicePixelRatioF();
    QPixmap image(widget.size() * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// Paints the part of `image` the event asks for.
inline void paint(QWidget& widget, const QPaintEvent& event, const QPixmap& image)
{
    const qreal ratio = image.devicePixelRatio();
    QPainter painter(&widget);
    painter.drawPixmap(
        event.rect(), image,
        QRectF(QPointF(event.rect().topLeft()) * ratio, QSizeF(event.rect().size()) * ratio));
}

// True for the changes after which a kept image no longer shows the widget.
inline bool changesLook(QEvent::Type type)
{
    switch (type) {
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange:
        return true;
    default:
        return false;
    }
}

} // namespace paintedimage
