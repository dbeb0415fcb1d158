#pragma once

#include <QFile>
#include <QString>

#include <archive.h>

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

inline int openArchiveForWriting(archive* a, const QString& path)
{
#ifdef Q_OS_WIN
    return archive_write_open_filename_w(a, reinterpret_cast<const wchar_t*>(path.utf16()));
#else
    return archive_write_open_filename(a, QFile::encodeName(path).constData());
#endif
}
