#pragma once

#include <QByteArray>
#include <QFile>

// Reads at most `limit` bytes from the open file's position: a buffer as large as what is
// there, not as large as the limit (a 64 MB limit would otherwise be allocated for a
// 1 KB file, and a 60 MB file would be copied once more when the buffer shrinks).
QByteArray readUpTo(QFile& file, qint64 limit);
