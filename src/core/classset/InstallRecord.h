#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What an install put into a board: the library's version, the checksum of the archive it
// came from, and each file with its size, time and checksum. Kept with the board of the
// Varnoa installation ("<board>/libraries/.corvalen/installed/<library>.txt", UTF-8), so a
// library changed on disk later is told from one installed whole. A library installed
// before records existed has none: its files are unknown, never "modified".
namespace installrecord {

struct File
{
    QString path;      // relative to the library folder, with "/"
    qint64 size = 0;
    qint64 mtimeMs = 0; // last modification, to pass over unchanged files without reading them
    QByteArray sha256;  // lower-case hex
};

struct Record
{
    QString version;
    QByteArray archiveSha256; // empty: not installed from an archive (a rollback)
    QList<File> files;
};

QString fileOf(const QString& thirdParty, const QString& library);

// Reads the library folder as it is now and records it; empty when written, else why not.
// `known` holds checksums already taken (as the files were unpacked), by path in the
// library folder: those files are not read again.
QString write(const QString& thirdParty, const QString& library, const QString& version,
              const QByteArray& archiveSha256, const QHash<QString, QByteArray>& known = {});
std::optional<Record> read(const QString& thirdParty, const QString& library);
// A record kept elsewhere (beside a kept copy of the library).
std::optional<Record> readFile(const QString& path);
// Forgets a library's record (it was removed).
void forget(const QString& thirdParty, const QString& library);

// How the library folder differs from its record.
struct Drift
{
    QStringList changed; // content differs
    QStringList missing; // recorded, gone
    QStringList added;   // there, not recorded
    bool any() const { return !changed.isEmpty() || !missing.isEmpty() || !added.isEmpty(); }
    // "a.js、b.js 被修改；c.js 缺失；d.js 多出"
    QString text() const;
};
// Files of the same size and time as recorded are taken as unchanged without being read.
Drift compare(const QString& thirdParty, const QString& library, const Record& record);
// The same for any folder holding the library's files (a kept copy).
Drift compareFolder(const QString& folder, const Record& record);

} // namespace installrecord
