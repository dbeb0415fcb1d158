/*
 * Accepts a name only when it is not empty, "." or "..", and holds no control character, DEL, "/",
 * "\" or ":".
 */
#include "catalogue/SafeName.h"

bool isSafePathComponent(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == u'/' || u == u'\\' || u == u':')
            return false;
    }
    return true;
}
