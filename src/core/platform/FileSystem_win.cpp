#include "core/platform/FileSystem.h"

#include <QDir>

#include <windows.h>

namespace platform {
namespace {

void listInto(const QString& folder, const QString& prefix, QList<TreeFile>& files)
{
    const QString pattern = folder + QStringLiteral("\\*");
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileExW(reinterpret_cast<LPCWSTR>(pattern.utf16()),
                                         FindExInfoBasic, &found, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        // Links and junctions, and what they lead to, are never part of a library.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            listInto(folder + QLatin1Char('\\') + name, prefix + name + QLatin1Char('/'), files);
            continue;
        }
        const qint64 size = (qint64(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        const qint64 ticks = (qint64(found.ftLastWriteTime.dwHighDateTime) << 32) |
                             found.ftLastWriteTime.dwLowDateTime;
        // 100 ns ticks since 1601 to milliseconds since 1970.
        files.append({prefix + name, size, (ticks - 116444736000000000LL) / 10000});
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

} // namespace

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

QByteArray fileIdentity(const QFile& open)
{
    // Asked by name (Qt keeps the open file's handle to itself): the file just opened.
    if (!open.isOpen())
        return {};
    const QString path = QDir::toNativeSeparators(open.fileName());
    const HANDLE handle = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known)
        return {};
    return QByteArray::number(quint64(info.dwVolumeSerialNumber)) + ':' +
           QByteArray::number((quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

QList<TreeFile> regularFiles(const QString& folder)
{
    QList<TreeFile> files;
    const QString native = QDir::toNativeSeparators(folder);
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(native.utf16()));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        listInto(native, QString(), files);
    return files;
}

} // namespace platform
