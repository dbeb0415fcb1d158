#include "core/platform/FolderExchange.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

Exchange exchangeFolders(const QString& a, const QString& b)
{
    const QByteArray first = QFile::encodeName(a);
    const QByteArray second = QFile::encodeName(b);
    if (::renameat2(AT_FDCWD, first.constData(), AT_FDCWD, second.constData(), RENAME_EXCHANGE) ==
        0)
        return Exchange::Done;
    // exFAT, FUSE and older kernels: the caller falls back to two renames.
    return (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) ? Exchange::Unsupported
                                                                       : Exchange::Failed;
}

void flushToDisk(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::syncfs(fd); // one call for the whole file system, not one per file
    ::close(fd);
}

} // namespace platform
