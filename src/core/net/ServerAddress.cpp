/*
 * Turns the user's kuDizhi setting, or else the configured value, into base URLs that end in "/",
 * and builds file URLs and user messages from them. Folder paths become file: URLs. A list can be
 * split on ";" or "；", and a last entry that the GBK settings reader may have cut is dropped.
 * baseAddresses runs baseAddress on each entry, and both baseAddresses and settingProblem rely on
 * mayBeCutSetting for the length rule.
 */
#include "core/net/ServerAddress.h"

#include "core/settings/ProfileFile.h"
#include "core/settings/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace server {

QString baseAddress(const QString& setting, const QString& configured)
{
    QString base = setting.trimmed();
    if (base.isEmpty())
        base = configured.trimmed();
    // A folder, on a disk, a USB stick or a network share.
    const bool uncPath = base.startsWith(QLatin1String("\\\\"));
    // A drive path needs a letter, a colon and a separator: "D:\ku" qualifies, but "D:" or "D:ku"
    // stays as written.
    const bool drivePath = base.size() > 2 && base.at(1) == QLatin1Char(':') &&
                           base.at(0).isLetter() &&
                           (base.at(2) == QLatin1Char('\\') || base.at(2) == QLatin1Char('/'));
    if (uncPath || drivePath || base.startsWith(QLatin1Char('/'))) {
        QString path = base;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        base = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    }
    // The trailing "/" lets fileUrl append a name directly.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}

QStringList baseAddresses(const QString& setting, const QString& configured)
{
    const QString chosen = setting.trimmed().isEmpty() ? configured : setting;
    // Both the ASCII ";" and the full-width "；" separate entries, so "a；b" gives two.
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
    // Blank entries such as ";;", or a single entry dropped as cut, fall back to the configured
    // address.
    if (bases.isEmpty())
        bases << baseAddress(QString(), configured);
    bases.removeDuplicates();
    return bases;
}

QStringList settingEntries(const QString& setting)
{
    QStringList entries;
    for (const QString& part : setting.split(QRegularExpression(QStringLiteral("[;；]")))) {
        if (!part.trimmed().isEmpty())
            entries << part.trimmed();
    }
    return entries;
}

QString settingFromEntries(const QStringList& entries)
{
    QStringList kept;
    for (const QString& entry : entries) {
        if (!entry.trimmed().isEmpty())
            kept << entry.trimmed();
    }
    // Always joins with the ASCII ";", so a "；" the user typed is not written back.
    return kept.join(QLatin1Char(';'));
}

QString settingProblem(const QString& setting)
{
    // The encoding is checked first, because the byte count below only means something for a value
    // GBK can hold.
    if (const auto bad = gbk::firstUnencodable(setting))
        return QStringLiteral("地址中的字符“%1”无法保存到设置文件（GBK 编码），请换一个文件夹或地址")
            .arg(QString(*bad));
    if (mayBeCutSetting(setting))
        return QStringLiteral("地址加起来有 %1 字节，设置文件只能保存 %2 字节，请减少地址")
            .arg(gbk::encode(setting).size())
            .arg(profile::kMaxValueBytes - 2);
    return {};
}

bool mayBeCutSetting(const QString& setting)
{
    // A value of kMaxValueBytes - 2 bytes passes, and one byte more is refused. This matches the
    // limit settingProblem reports.
    return gbk::encode(setting).size() >= profile::kMaxValueBytes - 1;
}

QString publicKey(const QString& setting, const QString& configured)
{
    const QString key = setting.trimmed();
    return key.isEmpty() ? configured.trimmed() : key;
}

QUrl fileUrl(const QString& base, const QString& fileName)
{
    // toPercentEncoding also escapes "/", "#" and "?", so "a/b#1.zip" becomes the single segment
    // "a%2Fb%231.zip".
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
    if (!url.isLocalFile())
        return {};
    const QFileInfo file(url.toLocalFile());
    if (file.exists())
        return {};
    // A missing KU.txt or a missing folder means the whole kit is absent. Otherwise the folder
    // exists but lacks this one file.
    if (file.fileName() == QLatin1String("KU.txt") || !QFileInfo(file.path()).isDir())
        return QStringLiteral("找不到离线库包【%1】，请插入U盘或检查路径").arg(shown(url));
    return QStringLiteral("离线库包里没有【%1】（%2）：请用有这个库的离线库包，或重新制作离线库包")
        .arg(file.fileName(), QDir::toNativeSeparators(file.path()));
}

} // namespace server
