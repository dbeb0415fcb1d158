/*
 * Reads, looks up and rewrites the per-board file of held library versions. read() parses
 * "name=version" lines into a hash, heldVersion() looks a name up exactly and then without regard
 * to case, and set() reads the file, changes one entry and writes the whole file back atomically.
 */
#include "core/host/Holds.h"

#include "core/host/BoardData.h"
#include "core/settings/AtomicWrite.h"

#include <QDir>
#include <QFile>

namespace holds {
namespace {

// A holds file longer than this is parsed only up to this many bytes.
constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

QString fileOf(const QString& thirdParty)
{
    return QDir(boarddata::folder(thirdParty)).filePath(QStringLiteral("holds.txt"));
}

} // namespace

QHash<QString, QString> read(const QString& thirdParty)
{
    QHash<QString, QString> held;
    QFile file(fileOf(thirdParty));
    if (thirdParty.isEmpty() || !file.open(QIODevice::ReadOnly))
        return held;
    for (const QByteArray& raw : file.read(kMaxBytes).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // The last "=" splits name from version, so a name may contain "=".
        const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
        // Skips lines with no "=", with an empty name, and comment lines; a later line for the
        // same name replaces an earlier one.
        if (eq <= 0 || line.startsWith(QLatin1Char('#')))
            continue;
        const QString version = line.mid(eq + 1).trimmed();
        if (!version.isEmpty())
            held.insert(line.left(eq).trimmed(), version);
    }
    return held;
}

QString heldVersion(const QHash<QString, QString>& held, const QString& library)
{
    const auto exact = held.constFind(library);
    if (exact != held.cend())
        return *exact;
    // Folders compare without regard to case on Windows.
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (it.key().compare(library, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return {};
}

bool set(const QString& thirdParty, const QString& library, const QString& version,
         QString* error)
{
    QHash<QString, QString> held = read(thirdParty);
    // Every case variant of the name is dropped so the new spelling replaces the old rather than
    // standing beside it.
    for (auto it = held.begin(); it != held.end();) {
        if (it.key().compare(library, Qt::CaseInsensitive) == 0)
            it = held.erase(it);
        else
            ++it;
    }
    if (!version.isEmpty())
        held.insert(library, version);
    QStringList names = held.keys();
    // The file is rewritten whole, with a header comment and names in case-insensitive order.
    names.sort(Qt::CaseInsensitive);
    QByteArray text = "# Corvalen: library=version held in this board\n";
    for (const QString& name : names)
        text += name.toUtf8() + '=' + held.value(name).toUtf8() + '\n';
    const QString path = fileOf(thirdParty);
    if (QDir().mkpath(boarddata::folder(thirdParty)) && writeFileAtomically(path, text))
        return true;
    if (error)
        *error = QStringLiteral("无法写入 %1：请检查该文件夹的写入权限").arg(QDir::toNativeSeparators(path));
    return false;
}

} // namespace holds
