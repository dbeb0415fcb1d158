#include "platform/FileSystem.h"

#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace platform {

bool copyLink(const QString& link, const QString& at)
{
    char target[4096];
    const ssize_t length =
        ::readlink(QFile::encodeName(link).constData(), target, sizeof target - 1);
    if (length <= 0)
        return false;
    target[length] = '\0';
    return ::symlink(target, QFile::encodeName(at).constData()) == 0;
}

bool replaceFile(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace platform
