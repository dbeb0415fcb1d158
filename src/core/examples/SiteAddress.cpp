#include "core/examples/SiteAddress.h"

namespace siteaddress {

std::optional<QUrl> webAddress(const QString& text)
{
    QString address = text.trimmed();
    if (address.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        address.prepend(QStringLiteral("http://"));
    const QUrl url = QUrl::fromUserInput(address); // percent-encodes what needs it
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    // The scheme must be the text's own: fromUserInput turns "C:\x" or "/bin/sh" into
    // file URLs and "example.com" into http; only explicit web addresses pass.
    if (!web || !url.isValid() || url.host().isEmpty() ||
        !address.startsWith(scheme + QLatin1String("://"), Qt::CaseInsensitive))
        return std::nullopt;
    return url;
}

} // namespace siteaddress
