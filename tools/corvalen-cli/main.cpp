// corvalen-cli: installs libraries from the command line, without a display.
#include "Cli.h"

#include <QCoreApplication>
#include <QNetworkProxyFactory>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int status =
        cli::run(app.arguments().mid(1), QCoreApplication::applicationDirPath(), out, err);
    out.flush();
    err.flush();
    return status;
}
