/*
 * Caches the label's text as a transparent image and paints that image. The image is rebuilt when
 * its text or pixel ratio no longer matches, and dropped on any resize or look-changing event.
 * Where paintedimage::keepsImages says no, the label paints as a plain ClickableLabel.
 */
#include "gui/platform/MarqueeLabel.h"

#include "gui/platform/PaintedImage.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

void MarqueeLabel::paintEvent(QPaintEvent* event)
{
    if (!paintedimage::keepsImages(*this)) {
        ClickableLabel::paintEvent(event);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    if (m_image.isNull() || m_imageText != text() || m_image.devicePixelRatio() != ratio) {
        // The text alone on a transparent image, drawn as the label draws plain text: the
        // background stays the parent's.
        m_image = paintedimage::blank(*this);
        QPainter image(&m_image);
        image.setFont(font());
        QRect area = contentsRect();
        area.adjust(margin(), margin(), -margin(), -margin());
        style()->drawItemText(&image, area, QStyle::visualAlignment(layoutDirection(), alignment()),
                              palette(), isEnabled(), text(), foregroundRole());
        m_imageText = text();
    }
    paintedimage::paint(*this, *event, m_image);
}

void MarqueeLabel::changeEvent(QEvent* event)
{
    if (paintedimage::changesLook(event->type()))
        m_image = QPixmap();
    ClickableLabel::changeEvent(event);
}

void MarqueeLabel::resizeEvent(QResizeEvent* event)
{
    // The image was laid out within the old contents rect, so any resize forces it to be drawn
    // again at the next paint.
    m_image = QPixmap();
    ClickableLabel::resizeEvent(event);
}
