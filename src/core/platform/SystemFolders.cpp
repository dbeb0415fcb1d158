/*
 * Keeps a process-wide optional override of the folder list. Once set, even to an empty list, it
 * wins over the built-in Windows pair; setting nullopt brings the defaults back.
 */
#include "core/platform/SystemFolders.h"

namespace platform {
namespace {

std::optional<std::vector<SystemFolder>>& overridden()
{
    static std::optional<std::vector<SystemFolder>> folders;
    return folders;
}

} // namespace

std::vector<SystemFolder> systemFolders()
{
    if (overridden())
        return *overridden();
#ifdef Q_OS_WIN
    return {{QStringLiteral("C:\\Windows\\SysWOW64"), QStringLiteral("c:\\windows\\SysWOW64")},
            {QStringLiteral("C:\\Windows\\system32"), QStringLiteral("c:\\windows\\system32")}};
#else
    return {};
#endif
}

void setSystemFolders(std::optional<std::vector<SystemFolder>> folders)
{
    overridden() = std::move(folders);
}

const QStringList& componentFiles()
{
    // Built once on the first call; the returned reference stays valid for the program's life.
    static const QStringList files = {QStringLiteral("COMDLG32.OCX"), QStringLiteral("MSINET.OCX")};
    return files;
}

} // namespace platform
