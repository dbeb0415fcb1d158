#include "core/settings/ReadFile.h"

#include <algorithm>

QByteArray readUpTo(QFile& file, qint64 limit)
{
    const qint64 left = file.size() - file.pos();
    if (left <= 0)
        return file.read(std::min<qint64>(limit, 64 * 1024)); // sizeless files: a little
    QByteArray bytes = file.read(std::min(left, limit));
    // Grown since its size was taken: the rest, up to the limit.
    if (bytes.size() == left && bytes.size() < limit && !file.atEnd())
        bytes += file.read(limit - bytes.size());
    return bytes;
}
