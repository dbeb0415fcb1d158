/*
 * Keeps the group box's style drawing in a pixmap and repaints from it. changeEvent drops the
 * pixmap on changes of look. paintEvent draws a new one only when the pixel ratio, the style
 * option or the palette key differs from what was drawn last; otherwise it copies the part the
 * event asks for.
 */
#include "gui/platform/StillGroupBox.h"

#include "gui/platform/PaintedImage.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

void StillGroupBox::changeEvent(QEvent* event)
{
    if (paintedimage::changesLook(event->type()))
        m_image = QPixmap();
    QGroupBox::changeEvent(event);
}

void StillGroupBox::paintEvent(QPaintEvent* event)
{
    if (!paintedimage::keepsImages(*this)) {
        QGroupBox::paintEvent(event);
        return;
    }
    // What QGroupBox paints, drawn once into an image.
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const qreal ratio = devicePixelRatioF();
    // The font enters only through its metrics' height and the palette only through its cacheKey,
    // which is kept in m_paletteKey because m_drawn's palette is not compared.
    const bool same = !m_image.isNull() && m_image.devicePixelRatio() == ratio &&
                      option.rect == m_drawn.rect && option.state == m_drawn.state &&
                      option.text == m_drawn.text && option.subControls == m_drawn.subControls &&
                      option.activeSubControls == m_drawn.activeSubControls &&
                      option.fontMetrics.height() == m_drawn.fontMetrics.height() &&
                      option.palette.cacheKey() == m_paletteKey &&
                      option.features == m_drawn.features;
    if (!same) {
        m_image = paintedimage::blank(*this);
        QPainter image(&m_image);
        image.setFont(font());
        style()->drawComplexControl(QStyle::CC_GroupBox, &option, &image, this);
        m_drawn = option;
        m_paletteKey = option.palette.cacheKey();
    }
    paintedimage::paint(*this, *event, m_image);
}
