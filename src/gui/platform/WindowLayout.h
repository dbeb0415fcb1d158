#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>

// The windows were designed in twips (1/1440 inch); these place controls by those
// numbers at 96 dpi and let Qt scale for high-DPI screens.
constexpr int tw(int twips)
{
    return twips >= 0 ? (twips + 7) / 15 : -((7 - twips) / 15);
}

inline void place(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(tw(left), tw(top), tw(width), tw(height));
}

// SimSun 9 pt as designed, with CJK fonts found on other systems as fallbacks.
inline QFont interfaceFont(int pointSize = 9)
{
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Microsoft YaHei")});
    font.setPointSize(pointSize);
    return font;
}
