/*
 * Appends the whole name percent-encoded, slashes included, to the encoded base; StrictMode
 * rejects malformed results.
 */
#include "catalogue/ServerAddress.h"

namespace server {

QUrl fileUrl(const QString& base, const QString& fileName)
{
    return QUrl::fromEncoded(QUrl(base).toEncoded() + QUrl::toPercentEncoding(fileName),
                             QUrl::StrictMode);
}

} // namespace server
