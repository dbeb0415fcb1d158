/*
 * Finds a supported release by substring search; each match overwrites the earlier one, so the
 * last listed wins.
 */
#include "core/host/HostRelease.h"

namespace hostrelease {

QString detect(const QByteArray& configText)
{
    QString found;
    for (const QString& release : {kRelease3, kRelease2}) {
        if (configText.contains(release.toLatin1()))
            found = release;
    }
    return found;
}

} // namespace hostrelease
