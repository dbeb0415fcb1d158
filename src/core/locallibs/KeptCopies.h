#pragma once

#include "core/classset/InstallRecord.h"
#include "core/settings/DataPaths.h"

#include <QList>
#include <QString>

#include <optional>

// The versions an update replaced, kept for a way back: an update or reinstall moves the
// library folder it replaces into "Halvik/ku/Huishou/<board>@<identity>/<library>/
// <version>-<time>/", one copy per version and the last few versions per library; a
// rollback puts a kept version back in place, keeping the version it replaces first, so a
// rollback can itself be undone. The identity is the board's (see boarddata): copies belong
// to the Varnoa installation they came from, and a program folder copied to another PC
// offers none of them there. Links are never followed: a linked library folder is never
// kept, and a kept copy is never deleted through a link.
namespace keptcopies {

inline constexpr int kKept = 3; // versions kept besides the one installed

// Whose copies: the program's data folder and one board of one Varnoa installation.
struct Owner
{
    DataPaths paths;
    QString thirdParty; // the board's library folder
    QString board;
};

struct Copy
{
    QString path;    // the kept folder
    QString version; // 库版本 of the kept copy
    // What the install of that version recorded (see installrecord), kept beside the copy
    // as "<path>.record"; absent for a copy kept before records existed.
    QString recordFile() const { return path + QStringLiteral(".record"); }
};

// "Halvik/ku/Huishou/<board>@<identity>/<library>"; empty when the board has no identity
// yet (and `create` is false) or it cannot be made.
QString folder(const Owner& owner, const QString& library, bool create = false);

// The kept copies of a library in a board, newest first.
QList<Copy> list(const Owner& owner, const QString& library);

// Where a rollback goes: the newest kept copy of another version than the installed one;
// nothing when the library is not installed in the board.
std::optional<Copy> wayBack(const Owner& owner, const QString& library);

enum class How
{
    Move, // the folder goes (a replaced version inside a staging folder)
    Copy  // the folder stays (the installed version, kept before a rollback replaces it)
};

// Keeps `oldCopy` (a library folder) as the newest copy of its version, replacing an older
// copy of that version; moving it copies where it lies on another file system, and a
// half-made copy never shows as kept. Then copies beyond kKept versions besides the
// installed one go, oldest first. Empty, or what went wrong (nothing was kept).
QString keep(const Owner& owner, const QString& library, const QString& oldCopy,
             How how = How::Move);

struct Rollback
{
    bool ok = false;
    bool nothingKept = false;
    QString error;
    QString version; // the version now in place
    QString replaced; // the version it replaced, kept in turn
    // The library is held at the version put back, so that the next 全部更新 does not
    // install again what was rolled back; set when the hold could not be written.
    QString holdProblem;
    // "已回退到 2.3 版并锁定；解除锁定后可再次更新"
    QString doneText() const;
};

// What the install of a copy's version recorded, when the copy still holds exactly those
// files and came from an archive; nothing when it has no record or its files changed since.
std::optional<installrecord::Record> intactRecord(const Copy& copy);

// Puts the kept copy `copy` of `library` into the board as rollback() does (the library
// need not be installed); the record of the copy goes with it when its files are intact.
Rollback restore(const Owner& owner, const QString& library, const Copy& copy);

// Puts the way back of `library` into the board (whole: files the current version added
// go), having first kept the current version, and holds the library there. The library folder is at every moment one
// version or the other, and a kill at any moment loses neither.
Rollback rollback(const Owner& owner, const QString& library);

} // namespace keptcopies
