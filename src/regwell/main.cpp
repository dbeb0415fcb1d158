#include "RegwellWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    RegwellWindow window(RegwellWindow::systemPlatform());
    window.show();
    return app.exec();
}
