/*
 * Windows version: exchange always reports Unsupported, and flushing walks every file below the
 * folder, hidden and system files included, and flushes each one through its own write handle.
 */
#include "core/platform/FolderExchange.h"

#include <QDirIterator>

#include <windows.h>

namespace platform {

Exchange exchangeFolders(const QString&, const QString&)
{
    return Exchange::Unsupported; // Windows has no one-step exchange of folders
}

void flushToDisk(const QString& folder)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const HANDLE file =
            CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        // A file that cannot be opened for writing is skipped without any report.
        if (file == INVALID_HANDLE_VALUE)
            continue;
        FlushFileBuffers(file);
        CloseHandle(file);
    }
}

} // namespace platform
