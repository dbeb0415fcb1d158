#pragma once

#include <QString>
#include <QStringList>

// Folder listings in the order users see on their usual file system: ascending by
// name without regard to case. Hidden entries are listed like any other.
namespace folders {

// Names of the immediate sub-folders; `ok` is false when the folder cannot be listed.
QStringList subFolders(const QString& path, bool* ok = nullptr);

// Names of the files directly inside the folder (no sub-folders).
QStringList files(const QString& path, bool* ok = nullptr);

void sortNames(QStringList& names);

} // namespace folders
