#pragma once

#include <QGroupBox>
#include <QPixmap>
#include <QStyleOptionGroupBox>

// A group box that keeps an image of its frame and title and paints that, so that a
// repaint under a moving child (the announcement) does not lay out the title again. The
// image is made anew when anything the style draws from changes: size, state, title,
// palette, font, style or style sheet. Scaled (a pixel ratio other than 1) it paints as a
// plain group box.
class StillGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPixmap m_image;
    QStyleOptionGroupBox m_drawn; // what the image shows
    qint64 m_paletteKey = 0;
};
