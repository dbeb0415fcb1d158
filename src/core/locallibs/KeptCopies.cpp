#include "locallibs/KeptCopies.h"

#include "catalogue/Limits.h"
#include "catalogue/SafeName.h"
#include "locallibs/FolderTree.h"
#include "settings/ProfileFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace keptcopies {
namespace {

constexpr QDir::Filters kFolders = QDir::Dirs | QDir::NoDotAndDotDot;
// A copy being moved in is named so until it is complete; list() never shows it.
const QString kIncoming = QStringLiteral(".incoming-");

QString versionOf(const QString& libraryFolder, const QString& library)
{
    QFile readme(QDir(libraryFolder).filePath(QStringLiteral("readme.txt")));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    return profile::readValue(readme.read(limits::kMaxReadmeBytes), library,
                              QStringLiteral("库版本"));
}

// A version as a folder name: what a folder cannot hold becomes "_".
QString versionForName(const QString& version)
{
    static const QString unsafe = QStringLiteral("\\/:*?\"<>|-");
    QString name = version.trimmed().left(64);
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || unsafe.contains(c))
            c = QLatin1Char('_');
    }
    if (name.isEmpty())
        return QStringLiteral("未知");
    // "..", a trailing dot, a device name: made harmless by a prefix.
    const QString prefixed = QStringLiteral("v_") + name;
    return isSafePathComponent(name)       ? name
           : isSafePathComponent(prefixed) ? prefixed
                                           : QStringLiteral("未知");
}

// The time part of "<version>-<time>", which orders the copies.
QString stampOf(const QString& name)
{
    return name.mid(name.lastIndexOf(QLatin1Char('-')) + 1);
}

} // namespace

QString folder(const DataPaths& paths, const QString& board, const QString& library)
{
    return QDir(paths.recycleFolder()).filePath(board + QLatin1Char('/') + library);
}

QList<Copy> list(const DataPaths& paths, const QString& board, const QString& library)
{
    if (!isSafePathComponent(board) || !isSafeLibraryName(library))
        return {};
    const QDir root(folder(paths, board, library));
    QStringList names = root.entryList(kFolders);
    names.removeIf([](const QString& name) {
        return name.startsWith(QLatin1Char('.')) || !name.contains(QLatin1Char('-'));
    });
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return stampOf(a) > stampOf(b); });
    QList<Copy> copies;
    for (const QString& name : names)
        copies.append({root.filePath(name), name.left(name.lastIndexOf(QLatin1Char('-')))});
    return copies;
}

QString keep(const DataPaths& paths, const QString& board, const QString& library,
             const QString& oldCopy, bool pruneAfter)
{
    if (!isSafePathComponent(board) || !isSafeLibraryName(library))
        return QStringLiteral("板卡或库名称不能用作文件夹名");
    const QString root = folder(paths, board, library);
    if (!QDir().mkpath(root))
        return QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(root));
    // Leftovers of a keep that was killed half way.
    for (const QString& stale :
         QDir(root).entryList({kIncoming + QLatin1Char('*')}, kFolders | QDir::Hidden))
        QDir(QDir(root).filePath(stale)).removeRecursively();
    const QString version = versionForName(versionOf(oldCopy, library));
    QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    // Never older than the newest copy, whatever the clock did.
    const QList<Copy> before = list(paths, board, library);
    if (!before.isEmpty() && stampOf(QFileInfo(before.first().path).fileName()) >= stamp)
        stamp =
            QString::number(stampOf(QFileInfo(before.first().path).fileName()).toLongLong() + 1);
    const QString target = QDir(root).filePath(version + QLatin1Char('-') + stamp);
    if (!QDir().rename(oldCopy, target)) {
        // Another file system: copy under a name list() skips, then rename.
        const QString incoming = QDir(root).filePath(kIncoming + stamp);
        const foldertree::Result copied = foldertree::copyInto(oldCopy, incoming);
        if (!copied.ok || !QDir().rename(incoming, target)) {
            QDir(incoming).removeRecursively();
            return copied.ok ? QStringLiteral("无法保存 %1").arg(QDir::toNativeSeparators(target))
                             : copied.error;
        }
    }
    if (pruneAfter)
        prune(paths, board, library);
    return {};
}

void prune(const DataPaths& paths, const QString& board, const QString& library)
{
    const QList<Copy> copies = list(paths, board, library);
    for (int i = kKept; i < copies.size(); ++i)
        QDir(copies[i].path).removeRecursively();
}

Rollback rollback(const DataPaths& paths, const QString& thirdParty, const QString& board,
                  const QString& library)
{
    Rollback result;
    const QList<Copy> copies = list(paths, board, library);
    if (copies.isEmpty()) {
        result.nothingKept = true;
        result.error = QStringLiteral("【%1】在【%2】中没有可回退的版本").arg(library, board);
        return result;
    }
    const Copy& newest = copies.first();
    const foldertree::Staging staging(thirdParty, QStringLiteral("rollback"));
    if (!staging.isValid()) {
        result.error = staging.error();
        return result;
    }
    // A copy, not a move: until the swap the kept copy stays where it is.
    const foldertree::Result copied =
        foldertree::copyInto(newest.path, QDir(staging.path()).filePath(library));
    if (!copied.ok) {
        result.error = copied.error;
        return result;
    }
    const foldertree::Result swapped =
        foldertree::installInto(staging.path(), foldertree::resolved(thirdParty), {}, false);
    if (!swapped.ok) {
        result.error = swapped.error;
        return result;
    }
    for (const QString& replaced : swapped.replaced)
        keep(paths, board, library, replaced, false);
    QDir(newest.path).removeRecursively();
    prune(paths, board, library);
    result.ok = true;
    result.version = newest.version;
    return result;
}

} // namespace keptcopies
