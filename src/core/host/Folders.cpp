#include "core/host/Folders.h"

#include "core/locallibs/FolderTree.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace folders {
namespace {

QStringList list(const QString& path, QDir::Filters kind, bool* ok)
{
    const QFileInfo info(path);
    // Only absolute paths: a host path box holding a hint text must not list the working folder.
    const bool listable = QDir::isAbsolutePath(path) && info.isDir() && info.isReadable();
    if (ok)
        *ok = listable;
    if (!listable)
        return {};
    // Only real folders and regular files: no pipes, sockets or dead links, and none of
    // the program's own staging folders.
    QStringList names;
    for (const QFileInfo& entry :
         QDir(path).entryInfoList(kind | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort)) {
        const bool wanted = kind == QDir::Dirs ? entry.isDir() : entry.isFile();
        if (wanted && !foldertree::isStagingName(entry.fileName()))
            names.append(entry.fileName());
    }
    sortNames(names);
    return names;
}

} // namespace

void sortNames(QStringList& names)
{
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
}

QStringList subFolders(const QString& path, bool* ok)
{
    return list(path, QDir::Dirs, ok);
}

QStringList files(const QString& path, bool* ok)
{
    return list(path, QDir::Files, ok);
}

} // namespace folders
