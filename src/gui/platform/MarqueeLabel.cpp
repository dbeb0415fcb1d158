#include "platform/MarqueeLabel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

void MarqueeLabel::paintEvent(QPaintEvent* event)
{
    const qreal ratio = devicePixelRatioF();
    if (m_image.isNull() || m_imageText != text() || m_image.devicePixelRatio() != ratio) {
        // The text alone on a transparent image, drawn as the label draws plain text: the
        // background stays the parent's.
        m_image = QPixmap(size() * ratio);
        m_image.setDevicePixelRatio(ratio);
        m_image.fill(Qt::transparent);
        QPainter image(&m_image);
        image.setFont(font());
        QRect area = contentsRect();
        area.adjust(margin(), margin(), -margin(), -margin());
        style()->drawItemText(&image, area, QStyle::visualAlignment(layoutDirection(), alignment()),
                              palette(), isEnabled(), text(), foregroundRole());
        m_imageText = text();
    }
    QPainter painter(this);
    painter.drawPixmap(
        event->rect(), m_image,
        QRectF(QPointF(event->rect().topLeft()) * ratio, QSizeF(event->rect().size()) * ratio));
}

void MarqueeLabel::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
        m_image = QPixmap();
        break;
    default:
        break;
    }
    ClickableLabel::changeEvent(event);
}

void MarqueeLabel::resizeEvent(QResizeEvent* event)
{
    m_image = QPixmap();
    ClickableLabel::resizeEvent(event);
}
