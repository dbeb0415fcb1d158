/*
 * Removes an installed library folder by moving it to the system trash or, when that fails,
 * renaming it into a recycle folder. The name must be a single path component, and the folder must
 * sit directly in the library folder. The third field of the result tells where the folder went.
 */
#include "locallibs/LibraryRemoval.h"

#include "catalogue/SafeName.h"
#include "locallibs/FolderTree.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace libraryremoval {

Result remove(const QString& thirdParty, const QString& name, const QString& recycleFolder)
{
    if (!isSafePathComponent(name))
        return {false, QStringLiteral("库名称“%1”不能用作文件夹名").arg(name), {}};
    const QString folder = QDir(thirdParty).filePath(name);
    const QFileInfo info(folder);
    // Links are refused, and so is any folder whose resolved parent is not the resolved library
    // folder, so only a real folder directly inside `thirdParty` is moved.
    if (!info.isDir() || info.isSymLink() ||
        QFileInfo(foldertree::resolved(folder)).path() != foldertree::resolved(thirdParty))
        return {false, QStringLiteral("%1 不是库文件夹中的库").arg(folder), {}};
    QString trashed;
    // When the trash gives back no path, the word for the recycle bin stands in as the place
    // reported.
    if (QFile::moveToTrash(folder, &trashed))
        return {true, {}, trashed.isEmpty() ? QStringLiteral("回收站") : trashed};
    // No trash here: a recycle folder of our own, one entry per removal.
    const QString target =
        QDir(recycleFolder)
            .filePath(name + QLatin1Char('-') +
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
    // The entry is the library name plus the time to the millisecond, which keeps repeated
    // removals of one library apart; the recycle folder is created first when missing.
    if (!QDir().mkpath(recycleFolder) || !QDir().rename(folder, target))
        return {false, QStringLiteral("无法移走 %1").arg(folder), {}};
    return {true, {}, target};
}

} // namespace libraryremoval
