#include "platform/FileSystem.h"

#include <QDir>

#include <windows.h>

namespace platform {

// Making a symbolic link on Windows needs a privilege a student account lacks, and a
// junction is made by a tool, not by a library: links are not copied there.
bool copyLink(const QString&, const QString&)
{
    return false;
}

bool replaceFile(const QString& from, const QString& to)
{
    const QString source = QDir::toNativeSeparators(from);
    const QString target = QDir::toNativeSeparators(to);
    return MoveFileExW(reinterpret_cast<LPCWSTR>(source.utf16()),
                       reinterpret_cast<LPCWSTR>(target.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace platform
