#include "mainwindow/Form1.h"

#include <QApplication>
#include <QNetworkProxyFactory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvalen"));
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    Form1 window(QCoreApplication::applicationDirPath());
    window.load();
    window.show();
    return app.exec();
}
