#include "platform/FileSystem.h"

#include <QDir>

#include <objbase.h>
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

ShellOnThisThread::ShellOnThisThread()
    : m_started(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)))
{
}

ShellOnThisThread::~ShellOnThisThread()
{
    if (m_started)
        CoUninitialize();
}

} // namespace platform
