#pragma once

#include <QHash>
#include <QString>

// The versions a board holds: a held library is not updated (全部更新, `update`) until the
// hold is lifted. Holds belong to the board of one Varnoa installation and are kept with it
// ("<board>/libraries/.corvalen/holds.txt", one "name=version" line each, UTF-8), so a
// program folder copied to another PC brings none along.
namespace holds {

// Held versions by library name as written (the folder's spelling).
QHash<QString, QString> read(const QString& thirdParty);
// The version `library` is held at, or empty.
QString heldVersion(const QHash<QString, QString>& held, const QString& library);

// Holds `library` at `version` (replacing an earlier hold) or lifts its hold (an empty
// version). False, with `error` set, when the file could not be written.
bool set(const QString& thirdParty, const QString& library, const QString& version,
         QString* error = nullptr);

} // namespace holds
