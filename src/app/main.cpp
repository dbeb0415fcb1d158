/*
 * Starts the Qt application with Chinese translations and the system proxy, shows the main window
 * built on the program's folder, runs the event loop, and ends the process with its exit status.
 */
#include "gui/mainwindow/Form1.h"
#include "core/platform/ProcessEnd.h"
#include "gui/platform/Translations.h"

#include <QApplication>
#include <QNetworkProxyFactory>

int main(int argc, char* argv[])
{
    // Declared outside the block so the status outlives the application.
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Corvalen"));
        platform::installChineseTranslations(app);
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        Form1 window(QCoreApplication::applicationDirPath());
        window.load(startup::BoardListing::AfterFirstFrame);
        window.show();
        status = app.exec();
    } // the window, its jobs and the application are gone: everything is written
    platform::endProcess(status);
    return status;
}
