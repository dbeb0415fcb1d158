/*
 * Formats a byte count in binary units with one decimal, for example 1536 as "1.5 KB". A negative
 * count shows as "0 字节".
 */
#include "core/net/SizeText.h"

namespace sizetext {

QString of(qint64 bytes)
{
    constexpr double kKilo = 1024.0;
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(qMax<qint64>(bytes, 0));
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(bytes / kKilo, 0, 'f', 1);
    if (bytes < 1024LL * 1024 * 1024)
        return QStringLiteral("%1 MB").arg(bytes / (kKilo * kKilo), 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(bytes / (kKilo * kKilo * kKilo), 0, 'f', 1);
}

} // namespace sizetext
