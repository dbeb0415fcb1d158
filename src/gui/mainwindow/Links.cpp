/*
 * Gives each link control its page. The static getters build every address from the configured
 * ones; the help and share pages are the home page with a query added. The constructor connects
 * each control's click to the system opener with that page, and each address is read once, when
 * the constructor runs.
 */
#include "gui/mainwindow/Links.h"

#include "config/Addresses.h"
#include "gui/platform/ClickableLabel.h"
#include "gui/platform/Launcher.h"

#include <QAction>
#include <QPushButton>

QString Links::homePage()
{
    return QLatin1String(config::kWebsite);
}
QString Links::helpPage()
{
    return homePage() + QStringLiteral("?p=333");
}
QString Links::sharePage()
{
    return homePage() + QStringLiteral("?p=343");
}
QString Links::chatLink()
{
    return QLatin1String(config::kChatUrl);
}
QString Links::videoPage()
{
    return QLatin1String(config::kVideoUrl);
}

void Links::openHelpPage()
{
    platform::shellOpen(helpPage());
}

Links::Links(const Controls& c)
{
    // opener turns an address into a slot that holds its own copy of it. Each connection uses the
    // control itself as context, so the connection ends when that control is destroyed.
    const auto opener = [](QString address) { return [address] { platform::shellOpen(address); }; };
    QObject::connect(c.bangzhu, &QAction::triggered, c.bangzhu, opener(helpPage()));
    QObject::connect(c.Command20, &QPushButton::clicked, c.Command20, opener(sharePage()));
    QObject::connect(c.Label14, &ClickableLabel::clicked, c.Label14, opener(helpPage()));
    QObject::connect(c.Label21, &ClickableLabel::clicked, c.Label21, opener(videoPage()));
    for (ClickableLabel* label : {c.Label19, c.Label11, c.Label17})
        QObject::connect(label, &ClickableLabel::clicked, label, opener(chatLink()));
    for (ClickableLabel* label : {c.Label9, c.Label5})
        QObject::connect(label, &ClickableLabel::clicked, label, opener(homePage()));
}
