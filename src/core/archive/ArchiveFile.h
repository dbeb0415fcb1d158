#pragma once

#include <QFile>
#include <QString>

#include <archive.h>

#include <cstdio>

// Opens an archive file by its Qt path: wide characters on Windows, where the 8-bit
// code page cannot name every file, the local 8-bit encoding elsewhere.
inline int openArchiveForReading(archive* a, const QString& path)
{
#ifdef Q_OS_WIN
    return archive_read_open_filename_w(a, reinterpret_cast<const wchar_t*>(path.utf16()),
                                        64 * 1024);
#else
    return archive_read_open_filename(a, QFile::encodeName(path).constData(), 64 * 1024);
#endif
}

namespace archivefile {
// Reads an archive from an open device (a file opened and checked earlier), from its start.
inline la_ssize_t readDevice(archive*, void* device, const void** buffer)
{
    auto* io = static_cast<QIODevice*>(device);
    static thread_local char block[256 * 1024];
    *buffer = block;
    return static_cast<la_ssize_t>(io->read(block, sizeof block));
}

inline la_int64_t seekDevice(archive*, void* device, la_int64_t offset, int whence)
{
    auto* io = static_cast<QIODevice*>(device);
    const qint64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? io->pos() : io->size();
    if (!io->seek(base + offset))
        return ARCHIVE_FATAL;
    return io->pos();
}

inline la_int64_t skipDevice(archive*, void* device, la_int64_t request)
{
    auto* io = static_cast<QIODevice*>(device);
    const qint64 to = qMin(io->pos() + request, io->size());
    const qint64 skipped = to - io->pos();
    return io->seek(to) ? skipped : 0;
}
} // namespace archivefile

// Opens an archive held by an open device, read from its start. The device stays open and
// belongs to the caller.
inline int openArchiveForReading(archive* a, QIODevice& device)
{
    if (!device.seek(0))
        return ARCHIVE_FATAL;
    archive_read_set_read_callback(a, archivefile::readDevice);
    archive_read_set_seek_callback(a, archivefile::seekDevice);
    archive_read_set_skip_callback(a, archivefile::skipDevice);
    archive_read_set_callback_data(a, &device);
    return archive_read_open1(a);
}

inline int openArchiveForWriting(archive* a, const QString& path)
{
#ifdef Q_OS_WIN
    return archive_write_open_filename_w(a, reinterpret_cast<const wchar_t*>(path.utf16()));
#else
    return archive_write_open_filename(a, QFile::encodeName(path).constData());
#endif
}
