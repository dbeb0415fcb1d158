// The archive entry-name validator: an accepted name never leaves its folder.
#include "core/archive/Unzip.h"

#include <QDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString name =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto parts = unzip::safeEntryPath(name);
    if (!parts)
        return 0;
    // The parts are joined under a fixed root and normalised by cleanPath; a .. that climbed above
    // /root would make the result stop starting with /root/.
    const QString joined =
        QDir::cleanPath(QStringLiteral("/root/") + parts->join(QLatin1Char('/')));
    if (!joined.startsWith(QStringLiteral("/root/")))
        __builtin_trap();
    // Each part must also be one nonempty name that is not .. and holds neither kind of slash.
    for (const QString& part : *parts) {
        if (part.isEmpty() || part == QLatin1String("..") || part.contains(QLatin1Char('/')) ||
            part.contains(QLatin1Char('\\')))
            __builtin_trap();
    }
    return 0;
}
