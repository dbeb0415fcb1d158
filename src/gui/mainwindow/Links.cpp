#include "mainwindow/Links.h"

#include "config/Addresses.h"
#include "mainwindow/WindowState.h"
#include "platform/ClickableLabel.h"
#include "platform/Launcher.h"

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

void Links::connectControls()
{
    const auto opener = [](QString address) { return [address] { platform::shellOpen(address); }; };
    QObject::connect(m_form.bangzhu, &QAction::triggered, &m_form, opener(helpPage()));
    QObject::connect(m_form.Command20, &QPushButton::clicked, &m_form, opener(sharePage()));
    for (ClickableLabel* label : {m_form.Label18, m_form.Label1, m_form.Label14})
        QObject::connect(label, &ClickableLabel::clicked, &m_form, opener(helpPage()));
    QObject::connect(m_form.Label21, &ClickableLabel::clicked, &m_form, opener(videoPage()));
    for (ClickableLabel* label : {m_form.Label19, m_form.Label11, m_form.Label17})
        QObject::connect(label, &ClickableLabel::clicked, &m_form, opener(chatLink()));
    for (ClickableLabel* label : {m_form.Label9, m_form.Label5})
        QObject::connect(label, &ClickableLabel::clicked, &m_form, opener(homePage()));
}
