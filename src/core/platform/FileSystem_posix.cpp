/*
 * Gives the POSIX forms of the file-system steps. Links are never followed: folders are opened
 * with O_NOFOLLOW and entries are examined with AT_SYMLINK_NOFOLLOW. regularFiles opens the root
 * folder, and listInto recurses through descriptors, with each descriptor released by the closedir
 * of its own call.
 */
#include "core/platform/FileSystem.h"

#include <QFile>

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Lists the open folder `fd` (closed here) into `files`, its names after `prefix`.
void listInto(int fd, const QString& prefix, QList<TreeFile>& files)
{
    // fdopendir takes over the descriptor, so closedir closes it later. Only when fdopendir fails
    // is the descriptor closed directly.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        unsigned char type = entry->d_type;
        struct stat info;
        // Regular files are stat-ed for their size and time. DT_UNKNOWN, which some file systems
        // report, is resolved by the same call. A DT_DIR entry needs no stat, and a DT_LNK entry
        // falls through unlisted.
        if (type == DT_REG || type == DT_UNKNOWN) {
            if (::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            // Anything neither a regular file nor a folder, such as a link, FIFO or socket, is
            // marked DT_LNK and so skipped.
            type = S_ISREG(info.st_mode) ? DT_REG : S_ISDIR(info.st_mode) ? DT_DIR : DT_LNK;
        }
        const QString path = prefix + QFile::decodeName(name);
        if (type == DT_REG) {
            // Nanoseconds are cut down to milliseconds: 10 s and 2,500,000 ns give 10002.
            files.append({path, qint64(info.st_size),
                          qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000});
        } else if (type == DT_DIR) {
            // O_NOFOLLOW makes this open fail if the name is a link by now, so no link is ever
            // entered.
            const int child = ::openat(::dirfd(dir), name,
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                listInto(child, path + QLatin1Char('/'), files);
        }
    }
    ::closedir(dir);
}

} // namespace

bool copyLink(const QString& link, const QString& at)
{
    // readlink does not end its text with a NUL. Reading one byte less than the buffer leaves room
    // for one, and a length of 0 or -1 counts as failure.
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
    // On POSIX, rename over an existing file swaps it in one step.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QByteArray fileIdentity(const QFile& open)
{
    struct stat info;
    if (open.handle() < 0 || ::fstat(open.handle(), &info) != 0)
        return {};
    // The identity is the device and inode in decimal, joined by ":".
    return QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino));
}

QList<TreeFile> regularFiles(const QString& folder)
{
    QList<TreeFile> files;
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        listInto(fd, QString(), files);
    return files;
}

} // namespace platform
