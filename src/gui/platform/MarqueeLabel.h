#pragma once

#include "gui/platform/ClickableLabel.h"

#include <QPixmap>

// A link label that moves often (the announcement): its text is drawn once into an image,
// and each move paints that image instead of laying the text out again. The image is made
// anew when the text, size, font, palette or style changes. Scaled (a pixel ratio other than
// 1) it paints as a plain label.
class MarqueeLabel : public ClickableLabel
{
    Q_OBJECT
public:
    using ClickableLabel::ClickableLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap m_image;
    QString m_imageText; // the text the image shows
};
