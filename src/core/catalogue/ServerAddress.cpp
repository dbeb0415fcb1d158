/*
 * Turns server address settings into base URLs and file URLs, and explains a missing file when the
 * server is a local folder. A non-empty user setting overrides the configured default.
 * baseAddresses splits a setting into several bases, and baseAddress normalises each one into URL
 * text ending in "/", so fileUrl can append a percent-encoded file name. shown and missingInFolder
 * render URLs for messages.
 */
#include "catalogue/ServerAddress.h"

#include "settings/ProfileFile.h"
#include "settings/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace server {

// Example: "D:\kits" becomes "D:/kits", then a fully encoded file URL, then gets "/" appended. An
// address that is not a path, such as one with a scheme, only gets the trailing slash.
QString baseAddress(const QString& setting, const QString& configured)
{
    QString base = setting.trimmed();
    if (base.isEmpty())
        base = configured.trimmed();
    // A folder, on a disk, a USB stick or a network share.
    const bool uncPath = base.startsWith(QLatin1String("\\\\"));
    // At least three characters are required, so "C:" alone or "C:x" is not taken as a drive.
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
    // Separators are ASCII or full-width semicolons. The configured value is used only when the
    // setting is blank.
    const QString chosen = setting.trimmed().isEmpty() ? configured : setting;
    QStringList parts = chosen.split(QRegularExpression(QStringLiteral("[;；]")));
    // A setting as long as the settings reader keeps may have been cut inside its last
    // address: that fragment is never contacted.
    if (!setting.trimmed().isEmpty() && parts.size() > 0 && mayBeCutSetting(setting))
        parts.removeLast();
    QStringList bases;
    for (const QString& part : std::as_const(parts)) {
        if (!part.trimmed().isEmpty())
            bases << baseAddress(part, QString());
    }
    // When every part was blank, or the only part was dropped, the configured address is used.
    if (bases.isEmpty())
        bases << baseAddress(QString(), configured);
    // Duplicates are compared after normalisation, and the first occurrence is kept.
    bases.removeDuplicates();
    return bases;
}

bool mayBeCutSetting(const QString& setting)
{
    // The length is measured in GBK bytes, the encoding the limit applies to. Reaching the limit
    // minus one is where a cut value would end.
    return gbk::encode(setting).size() >= profile::kMaxValueBytes - 1;
}

QString publicKey(const QString& setting, const QString& configured)
{
    const QString key = setting.trimmed();
    return key.isEmpty() ? configured.trimmed() : key;
}

QUrl fileUrl(const QString& base, const QString& fileName)
{
    // The file name is fully percent-encoded, so a "/" or "#" in it stays part of the name rather
    // than the path.
    return QUrl::fromEncoded(QUrl(base).toEncoded() + QUrl::toPercentEncoding(fileName),
                             QUrl::StrictMode);
}

QString shown(const QUrl& url)
{
    return url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile())
                             : url.toDisplayString();
}

QString missingInFolder(const QUrl& url)
{
    // Returns empty for a non-local URL or a file that exists.
    if (!url.isLocalFile())
        return {};
    const QFileInfo file(url.toLocalFile());
    if (file.exists())
        return {};
    // A missing folder, or a missing catalogue file itself, means the whole package is absent.
    // Otherwise only this one archive is missing from the package.
    if (file.fileName() == QLatin1String("KU.txt") || !QFileInfo(file.path()).isDir())
        return QStringLiteral("找不到离线库包【%1】，请插入U盘或检查路径").arg(shown(url));
    return QStringLiteral("离线库包里没有【%1】（%2）：请用有这个库的离线库包，或重新制作离线库包")
        .arg(file.fileName(), QDir::toNativeSeparators(file.path()));
}

} // namespace server
