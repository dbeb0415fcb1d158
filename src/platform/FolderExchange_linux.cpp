#include "platform/FolderExchange.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace platform {

bool exchangeFolders(const QString& a, const QString& b)
{
    const QByteArray first = QFile::encodeName(a);
    const QByteArray second = QFile::encodeName(b);
    if (::renameat2(AT_FDCWD, first.constData(), AT_FDCWD, second.constData(), RENAME_EXCHANGE) ==
        0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without atomic exchange: two renames through a third name.
    const QString aside = b + QStringLiteral(".corvalen-old");
    return QDir().rename(b, aside) && QDir().rename(a, b) && QDir().rename(aside, a);
}

} // namespace platform
