/*
 * Fallback for other systems: exchange always reports Unsupported, and flushing syncs every
 * mounted file system.
 */
#include "core/platform/FolderExchange.h"

#include <QFile>

#include <unistd.h>

namespace platform {

Exchange exchangeFolders(const QString&, const QString&)
{
    return Exchange::Unsupported;
}

void flushToDisk(const QString&)
{
    ::sync();
}

} // namespace platform
