/*
 * Copies, merges and moves folder trees for installs, stopping at the first failure with a Result
 * that carries a message. copyInto copies a tree and overwrites files already there. installInto
 * moves a staged tree into place: a folder absent at the target is renamed in, while one already
 * present first gains the files of the old one that the new one lacks (addMissing) and is then
 * swapped in with platform::exchangeFolders. stagingTemplate names a hidden staging folder and
 * deletes old ones; isInside compares resolved paths.
 */
#include "locallibs/FolderTree.h"

#include "platform/FolderExchange.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace foldertree {
namespace {

// Hidden and system entries are included so that every file is moved or copied; . and .. are left
// out so recursion cannot loop.
constexpr QDir::Filters kEverything =
    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

Result failure(const QString& text)
{
    return Result{false, text};
}

// The absolute, link-free form of a path whose last parts may not exist yet.
QString resolved(const QString& path)
{
    QFileInfo info(path);
    QStringList missing;
    // Climbs to the nearest existing ancestor, remembering the missing names. Example: for
    // /a/b/new/x where only /a/b exists, missing becomes ["new", "x"] and the result is the
    // canonical /a/b followed by /new/x.
    while (!info.exists() && !info.isRoot() && info.absoluteFilePath() != info.absolutePath()) {
        missing.prepend(info.fileName());
        info = QFileInfo(info.absolutePath());
    }
    QString base = info.canonicalFilePath();
    // canonicalFilePath is empty when the path does not exist, as at a root that is missing.
    if (base.isEmpty())
        base = info.absoluteFilePath();
    for (const QString& part : missing)
        base = QDir(base).filePath(part);
    return QDir::cleanPath(base);
}

} // namespace

Result copyInto(const QString& from, const QString& to)
{
    if (!QFileInfo(to).isDir() && !QDir().mkpath(to))
        return failure(QStringLiteral("无法创建文件夹 %1").arg(to));
    const QDir source(from);
    if (!source.exists())
        return failure(QStringLiteral("找不到文件夹 %1").arg(from));
    for (const QFileInfo& entry : source.entryInfoList(kEverything)) {
        const QString target = QDir(to).filePath(entry.fileName());
        // A link to a folder is not descended into; it takes the file branch like any other entry.
        if (entry.isDir() && !entry.isSymLink()) {
            const Result inner = copyInto(entry.filePath(), target);
            if (!inner.ok)
                return inner;
            continue;
        }
        QFile file(entry.filePath());
        // QFile::copy does not overwrite an existing file, so any file already at the target is
        // removed first.
        if (QFileInfo::exists(target) && !QFile::remove(target))
            return failure(QStringLiteral("无法替换 %1").arg(target));
        if (!file.copy(target))
            return failure(
                QStringLiteral("无法复制 %1：%2").arg(entry.filePath(), file.errorString()));
    }
    return Result{true, {}};
}

// Copies into `to` everything below `from` that `to` does not have yet.
Result addMissing(const QString& from, const QString& to)
{
    for (const QFileInfo& entry : QDir(from).entryInfoList(kEverything)) {
        const QString target = QDir(to).filePath(entry.fileName());
        const QFileInfo existing(target);
        if (entry.isDir() && !entry.isSymLink()) {
            // An entry that is a folder in the old tree but a file in the new one is skipped.
            if (existing.exists() && !existing.isDir())
                continue; // the new version has a file there: it wins
            if (!existing.exists() && !QDir().mkdir(target))
                return failure(QStringLiteral("无法创建文件夹 %1").arg(target));
            const Result inner = addMissing(entry.filePath(), target);
            if (!inner.ok)
                return inner;
        } else if (!existing.exists() && !QFile::copy(entry.filePath(), target)) {
            return failure(QStringLiteral("无法保留原有文件 %1").arg(entry.filePath()));
        }
    }
    return Result{true, {}};
}

Result installInto(const QString& from, const QString& to)
{
    for (const QFileInfo& entry : QDir(from).entryInfoList(kEverything)) {
        const QString target = QDir(to).filePath(entry.fileName());
        const QFileInfo existing(target);
        if (entry.isDir()) {
            if (existing.exists() && !existing.isDir())
                return failure(QStringLiteral("%1 已存在且不是文件夹").arg(target));
            if (!existing.exists()) {
                if (!QDir().rename(entry.filePath(), target))
                    return failure(QStringLiteral("无法移动到 %1").arg(target));
                continue;
            }
            // Copies into the staged new folder what the installed one has and the new one lacks.
            // Example: the old folder has a.h and notes.txt and the new one has a.h; after this
            // the new folder has both, with its own a.h.
            const Result merged = addMissing(target, entry.filePath());
            if (!merged.ok)
                return merged;
            if (!platform::exchangeFolders(entry.filePath(), target))
                return failure(QStringLiteral("无法替换 %1").arg(target));
            continue; // the old version now lies in the staging folder and goes with it
        }
        if (existing.isDir())
            return failure(QStringLiteral("%1 已存在且是文件夹").arg(target));
        // QFile::rename refuses an existing target; remove it first.
        if (!QFile::rename(entry.filePath(), target)) {
            // Removes the existing file, then retries the rename.
            if (!QFile::remove(target) || !QFile::rename(entry.filePath(), target))
                return failure(QStringLiteral("无法替换 %1").arg(target));
        }
    }
    return Result{true, {}};
}

QString stagingTemplate(const QString& parent, const QString& kind)
{
    const QString prefix = QStringLiteral(".corvalen-%1-").arg(kind);
    // Folders with this prefix last modified more than an hour ago are deleted with their
    // contents.
    const QDateTime stale = QDateTime::currentDateTime().addSecs(-3600);
    for (const QFileInfo& entry :
         QDir(parent).entryInfoList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden)) {
        if (entry.lastModified() < stale)
            QDir(entry.filePath()).removeRecursively();
    }
    return QDir(parent).filePath(prefix + QStringLiteral("XXXXXX"));
}

bool isInside(const QString& inner, const QString& outer)
{
    const QString a = resolved(inner);
    const QString b = resolved(outer);
    // The added separator keeps /a/bc from counting as inside /a/b. A path ending in / here, such
    // as a root, is used as it is.
    return a == b || a.startsWith(b.endsWith(QLatin1Char('/')) ? b : b + QLatin1Char('/'));
}

} // namespace foldertree
