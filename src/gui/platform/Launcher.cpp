/*
 * Routes every launch through dispatch. dispatch first builds the URL the desktop would be given,
 * then hands the launch either to the installed handler or to the desktop services and QProcess.
 * The handler lives in a function-local static, so setting it affects every later launch, and an
 * empty handler falls back to the real calls.
 */
#include "gui/platform/Launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace platform {
namespace {

LaunchHandler& handler()
{
    static LaunchHandler instance;
    return instance;
}

QUrl toUrl(const QString& target)
{
    const QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A one-letter scheme is a Windows drive ("D:\..."), not a URL.
    if (url.isValid() && scheme.size() > 1)
        return url;
    // Anything that is not a valid URL with a scheme of two or more letters is treated as a local
    // path. For example, "D:\work" ends up here whether it fails to parse or parses with the
    // one-letter scheme "d".
    return QUrl::fromLocalFile(target);
}

bool dispatch(Launch launch)
{
    if (launch.kind == Launch::Kind::Open)
        launch.url = toUrl(launch.target);
#ifdef Q_OS_WIN
    if (launch.kind == Launch::Kind::Program)
        launch.url = QUrl::fromLocalFile(launch.target);
#endif
    if (handler())
        return handler()(launch);
    switch (launch.kind) {
    case Launch::Kind::Open:
        return QDesktopServices::openUrl(launch.url);
    case Launch::Kind::Program:
#ifdef Q_OS_WIN
        return QDesktopServices::openUrl(launch.url);
#else
        return QProcess::startDetached(launch.target, {});
#endif
    case Launch::Kind::Process: {
        QProcess process;
        process.setProgram(launch.target);
        process.setArguments(launch.arguments);
#ifdef Q_OS_WIN
        // Asks Windows, through the process start-up info, to show the started program's window
        // minimised.
        process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
            args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
            args->startupInfo->wShowWindow = SW_SHOWMINIMIZED;
        });
#endif
        return process.startDetached();
    }
    }
    return false;
}

} // namespace

void shellOpen(const QString& target)
{
    dispatch({Launch::Kind::Open, target, {}});
}

void runProgram(const QString& path)
{
    dispatch({Launch::Kind::Program, path, {}});
}

bool startMinimised(const QString& program, const QStringList& arguments)
{
    return dispatch({Launch::Kind::Process, program, arguments});
}

void setLaunchHandler(LaunchHandler newHandler)
{
    handler() = std::move(newHandler);
}

} // namespace platform
