#pragma once

#include "settings/DataPaths.h"

#include <QList>
#include <QString>

// The versions an update replaced, kept for a way back: an update or reinstall moves the
// library folder it replaces into "Halvik/ku/Huishou/<board>/<library>/<version>-<time>/",
// keeping the last few per library and board; a rollback puts the newest back in place and
// keeps the version it replaces in turn, so a rollback can itself be undone.
namespace keptcopies {

inline constexpr int kKept = 3;

struct Copy
{
    QString path;    // the kept folder
    QString version; // 库版本 of the kept copy when it was kept
};

// "Halvik/ku/Huishou/<board>/<library>".
QString folder(const DataPaths& paths, const QString& board, const QString& library);

// The kept copies of a library in a board, newest first.
QList<Copy> list(const DataPaths& paths, const QString& board, const QString& library);

// Moves `oldCopy` (a replaced library folder) in as the newest kept copy, copying it when
// it lies on another file system; a half-moved copy never shows as kept. With `prune`,
// copies beyond kKept go, oldest first. Empty, or what went wrong.
QString keep(const DataPaths& paths, const QString& board, const QString& library,
             const QString& oldCopy, bool prune = true);

// Deletes the copies beyond kKept, oldest first.
void prune(const DataPaths& paths, const QString& board, const QString& library);

struct Rollback
{
    bool ok = false;
    bool nothingKept = false;
    QString error;
    QString version; // the version now in place
};

// Puts the newest kept copy of `library` back into `thirdParty` (whole: files the current
// version added go), keeping the current version as a kept copy. The library folder is at
// every moment one version or the other.
Rollback rollback(const DataPaths& paths, const QString& thirdParty, const QString& board,
                  const QString& library);

} // namespace keptcopies
