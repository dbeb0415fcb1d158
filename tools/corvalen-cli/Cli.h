#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// corvalen-cli: the library installs of the window, for scripts. It shares the window's
// settings file, data folder and install steps; it asks nothing, writes one result line
// per library to `out` and progress to `err`.
namespace cli {

// Returns the exit code: 0 all done, 1 some library failed, 2 bad usage or an unusable
// host, server or board.
int run(const QStringList& arguments, const QString& programFolder, QTextStream& out,
        QTextStream& err);

} // namespace cli
