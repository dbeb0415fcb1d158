#pragma once

#include <QString>
#include <QUrl>

// Addresses of the files on the library server.
namespace server {

// The base address followed by `fileName` as one percent-encoded path segment, so a
// name holding "#", "?", "%" or "/" still names exactly that file.
QUrl fileUrl(const QString& base, const QString& fileName);

} // namespace server
