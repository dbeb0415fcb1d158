#include "catalogue/ServerAddress.h"

#include <QRegularExpression>

namespace server {

QString baseAddress(const QString& setting, const QString& configured)
{
    QString base = setting.trimmed();
    if (base.isEmpty())
        base = configured.trimmed();
    // A folder, on a disk, a USB stick or a network share.
    const bool uncPath = base.startsWith(QLatin1String("\\\\"));
    const bool drivePath = base.size() > 2 && base.at(1) == QLatin1Char(':') &&
                           base.at(0).isLetter() &&
                           (base.at(2) == QLatin1Char('\\') || base.at(2) == QLatin1Char('/'));
    if (uncPath || drivePath || base.startsWith(QLatin1Char('/'))) {
        QString path = base;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        base = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    }
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}

QStringList baseAddresses(const QString& setting, const QString& configured)
{
    const QString chosen = setting.trimmed().isEmpty() ? configured : setting;
    QStringList bases;
    for (const QString& part : chosen.split(QRegularExpression(QStringLiteral("[;；]")))) {
        if (!part.trimmed().isEmpty())
            bases << baseAddress(part, QString());
    }
    if (bases.isEmpty())
        bases << baseAddress(QString(), configured);
    bases.removeDuplicates();
    return bases;
}

QString publicKey(const QString& setting, const QString& configured)
{
    const QString key = setting.trimmed();
    return key.isEmpty() ? configured.trimmed() : key;
}

QUrl fileUrl(const QString& base, const QString& fileName)
{
    return QUrl::fromEncoded(QUrl(base).toEncoded() + QUrl::toPercentEncoding(fileName),
                             QUrl::StrictMode);
}

} // namespace server
