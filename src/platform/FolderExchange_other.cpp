/*
 * Swaps two folders by moving `b` to a side name, `a` to `b`, then the side name to `a`. When the
 * second rename fails, the first one is moved back.
 */
#include "platform/FolderExchange.h"

#include <QDir>

namespace platform {

bool exchangeFolders(const QString& a, const QString& b)
{
    const QString aside = b + QStringLiteral(".corvalen-old");
    if (!QDir().rename(b, aside))
        return false;
    if (!QDir().rename(a, b)) {
        QDir().rename(aside, b);
        return false;
    }
    return QDir().rename(aside, a);
}

} // namespace platform
