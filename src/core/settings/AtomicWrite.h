#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's content as a whole: the bytes go to a temporary file in the same
// folder, which is renamed over the target only once everything is written. A crash
// or a full disk leaves the old file as it was. Where the folder allows no new file but
// the file itself is writable, the file is rewritten in place. The folder is never created.
bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error = nullptr);
