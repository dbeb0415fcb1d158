#include "core/locallibs/LibraryRemoval.h"

#include "core/classset/InstallRecord.h"
#include "core/host/Holds.h"

#include "core/archive/SafeName.h"
#include "core/locallibs/FolderTree.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace libraryremoval {
namespace {

// The trash of a desktop account lives in its data folder; a fresh account, a classroom
// login or a service account may have none, and then there is no trash to move into.
bool systemTrashUsable()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return !data.isEmpty() && QFileInfo(data).isDir();
}

// Where the platform says the folder went must be an absolute path inside a trash folder
// ("…/Trash/files/<name>", "…/.Trash-1000/files/<name>", "…\$Recycle.Bin\…").
bool isInTrash(const QString& trashed)
{
    if (trashed.isEmpty() || !QDir::isAbsolutePath(trashed) || !QFileInfo::exists(trashed))
        return false;
    const QStringList parts = QDir::fromNativeSeparators(trashed).split(QLatin1Char('/'));
    return std::any_of(parts.begin(), parts.end(), [](const QString& part) {
        return part.compare(QLatin1String("Trash"), Qt::CaseInsensitive) == 0 ||
               part.startsWith(QLatin1String(".Trash"), Qt::CaseInsensitive) ||
               part.startsWith(QLatin1String("$Recycle"), Qt::CaseInsensitive) ||
               part.compare(QLatin1String("RECYCLER"), Qt::CaseInsensitive) == 0;
    });
}

// Moves a folder, by copy and delete when `to` lies on another file system (a program on
// a USB stick, Varnoa on the hard disk): a copy that fails halfway is taken back and the
// folder stays where it was.
bool moveFolder(const QString& from, const QString& to)
{
    if (QDir().rename(from, to))
        return true;
    if (QFileInfo::exists(to) || !foldertree::copyInto(from, to).ok) {
        QDir(to).removeRecursively();
        return false;
    }
    return QDir(from).removeRecursively();
}

} // namespace

namespace {

Result moveAway(const QString& thirdParty, const QString& name, const QString& recycleFolder)
{
    if (!isSafeLibraryName(name))
        return {false, QStringLiteral("库名称“%1”不能用作文件夹名").arg(name), {}};
    const QString folder = QDir(thirdParty).filePath(name);
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink() ||
        QFileInfo(foldertree::resolved(folder)).path() != foldertree::resolved(thirdParty))
        return {false, QStringLiteral("%1 不是库文件夹中的库").arg(folder), {}};
    const QString target =
        QDir(recycleFolder)
            .filePath(name + QLatin1Char('-') +
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
    QString trashed;
    if (systemTrashUsable() && QFile::moveToTrash(folder, &trashed)) {
        if (isInTrash(trashed))
            return {true, {}, QDir::toNativeSeparators(trashed)};
        // The platform reported a trash it does not have (a relative "files/<name>" in the
        // working folder): the library goes on into the recycle folder.
        const QString landed = QFileInfo(trashed).absoluteFilePath();
        if (!trashed.isEmpty() && QFileInfo(landed).isDir() && QDir().mkpath(recycleFolder) &&
            moveFolder(landed, target))
            return {true, {}, QDir::toNativeSeparators(target)};
        return {false,
                QStringLiteral("库已被移到 %1，不在回收站中，请手动检查")
                    .arg(landed.isEmpty() ? folder : landed),
                {}};
    }
    // No trash here: a recycle folder of our own, one entry per removal.
    if (!QDir().mkpath(recycleFolder) || !moveFolder(folder, target))
        return {false, QStringLiteral("无法移走 %1").arg(folder), {}};
    return {true, {}, QDir::toNativeSeparators(target)};
}

} // namespace

Result remove(const QString& thirdParty, const QString& name, const QString& recycleFolder)
{
    Result removed = moveAway(thirdParty, name, recycleFolder);
    // What Corvalen kept about the library in this board goes with it.
    if (removed.ok) {
        installrecord::forget(thirdParty, name);
        holds::set(thirdParty, name, QString());
    }
    return removed;
}

} // namespace libraryremoval
