#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Everything the program starts or hands to the desktop goes through here; nothing
// is waited for and no result is examined. Tests install a handler that records what
// would be opened or started, after the real URL has been built.
namespace platform {

struct Launch
{
    enum class Kind
    {
        Open,    // open a URL, folder or file with the desktop's default handler
        Program, // start a program (Varnoa)
        Process  // start a command line with a minimised window (component registration)
    };
    Kind kind = Kind::Open;
    QString target;
    QStringList arguments;
    QUrl url; // what the desktop is asked to open (Open, and Program on Windows)
};

void shellOpen(const QString& target);

// Starts a program detached. On Windows through the shell's open, elsewhere as a process.
void runProgram(const QString& path);

// Starts a program with arguments, detached, its window minimised. Returns false when
// it could not be started.
bool startMinimised(const QString& program, const QStringList& arguments);

using LaunchHandler = std::function<bool(const Launch&)>;
void setLaunchHandler(LaunchHandler handler);

} // namespace platform
