#include "mainwindow/Form1.h"
#include "platform/Translations.h"

#include <QApplication>
#include <QNetworkProxyFactory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvalen"));
    platform::installChineseTranslations(app);
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    Form1 window(QCoreApplication::applicationDirPath());
    window.load(startup::BoardListing::AfterFirstFrame);
    window.show();
    return app.exec();
}
