/*
 * Starts the Qt application with Chinese translations and shows the registration window wired to
 * the real system platform.
 */
#include "RegwellWindow.h"
#include "gui/platform/Translations.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    platform::installChineseTranslations(app);
    RegwellWindow window(RegwellWindow::systemPlatform());
    window.show();
    return app.exec();
}
