/*
 * Reads a library's version information from its catalogue section: the current version, a list of
 * older ones and withdrawn version/reason pairs. offer() gathers these into an Offer, whose
 * methods say which versions can be installed and from which archive. valueFor picks a version's
 * own keys. publicationNumber scans the raw catalogue bytes before the first section, and
 * parseChoice splits "name@version" input.
 */
#include "core/catalogue/Versions.h"

#include "core/settings/TextCodec.h"

#include <QRegularExpression>

namespace versions {

QString olderKey()
{
    return QStringLiteral("历史版本");
}

QString withdrawnKey()
{
    return QStringLiteral("撤回版本");
}

QString publicationKey()
{
    return QStringLiteral("发布序号");
}

QString keyOf(const QString& key, const QString& version)
{
    return key + QLatin1Char('@') + version;
}

QString archiveName(const QString& library, const QString& version)
{
    return version.isEmpty() ? library + QStringLiteral(".zip")
                             : library + QLatin1Char('@') + version + QStringLiteral(".zip");
}

QStringList splitVersions(const QString& value)
{
    // Separators are ASCII and full-width commas, the enumeration comma, semicolons and
    // whitespace.
    static const QRegularExpression separators(QStringLiteral("[,，、;；\\s]+"));
    QStringList result;
    // Duplicates are dropped and first-seen order is kept: "1.1, 1.0,1.1" gives [1.1, 1.0].
    for (const QString& part : value.split(separators, Qt::SkipEmptyParts)) {
        if (!result.contains(part))
            result << part;
    }
    return result;
}

QList<Withdrawal> parseWithdrawals(const QString& value)
{
    QList<Withdrawal> result;
    const QStringList parts = value.split(QLatin1Char('|'));
    // Parts are read in pairs. A pair with an empty version is dropped along with its reason.
    // Example: "1.2|r|1.1" gives {1.2, r} and, from the odd tail below, {1.1, ""}.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString version = parts[i].trimmed();
        if (!version.isEmpty())
            result.append({version, parts[i + 1].trimmed()});
    }
    if (parts.size() % 2 == 1 && !parts.last().trimmed().isEmpty())
        result.append({parts.last().trimmed(), QString()}); // a version without a reason
    return result;
}

QString formatWithdrawals(const QList<Withdrawal>& withdrawals)
{
    QStringList parts;
    for (const Withdrawal& withdrawal : withdrawals)
        parts << withdrawal.version << withdrawal.reason;
    // The inverse of parseWithdrawals. An empty reason is written as "1.1|", which splits into two
    // parts and parses back to the same pair.
    return parts.join(QLatin1Char('|'));
}

QStringList Offer::all() const
{
    QStringList result;
    // The current version comes first and duplicates are skipped.
    if (!current.isEmpty())
        result << current;
    for (const QString& version : older) {
        if (!result.contains(version))
            result << version;
    }
    return result;
}

bool Offer::offers(const QString& version) const
{
    // Rebuilds the list on every call.
    return all().contains(version);
}

bool Offer::isWithdrawn(const QString& version) const
{
    for (const Withdrawal& withdrawal : withdrawn) {
        if (withdrawal.version == version)
            return true;
    }
    return false;
}

QString Offer::reasonFor(const QString& version) const
{
    for (const Withdrawal& withdrawal : withdrawn) {
        if (withdrawal.version == version)
            return withdrawal.reason;
    }
    return {};
}

QString Offer::archiveFor(const QString& library, const QString& version) const
{
    // An empty version means the current one, which lives in the plain "<name>.zip".
    return version.isEmpty() || version == current ? archiveName(library)
                                                   : archiveName(library, version);
}

Offer offer(const catalogue::Catalogue& catalogue, const QString& library)
{
    Offer offered;
    offered.current = catalogue.value(library, QStringLiteral("库版本"));
    offered.older = splitVersions(catalogue.value(library, olderKey()));
    // Keeps the current version from appearing twice when a catalogue also lists it as older.
    offered.older.removeAll(offered.current);
    offered.withdrawn = parseWithdrawals(catalogue.value(library, withdrawnKey()));
    return offered;
}

QString valueFor(const catalogue::Catalogue& catalogue, const QString& library,
                 const QString& key, const QString& version)
{
    // An empty version or the current one reads the section's own key. Any other version reads
    // "<key>@<version>".
    if (version.isEmpty() || version == catalogue.value(library, QStringLiteral("库版本")))
        return catalogue.value(library, key);
    return catalogue.value(library, keyOf(key, version));
}

qint64 publicationNumber(const QByteArray& catalogue)
{
    // A head line: before the first section, at the start of a line.
    static const QByteArray prefix = gbk::encode(publicationKey() + QStringLiteral("："));
    qsizetype start = 0;
    while (start < catalogue.size()) {
        // Lines end at CR, and one LF right after it is skipped below.
        qsizetype end = catalogue.indexOf('\r', start);
        if (end < 0)
            end = catalogue.size();
        const QByteArrayView line(catalogue.constData() + start, end - start);
        // Only the head counts: the scan stops at the first section header.
        if (line.startsWith('['))
            break;
        if (line.startsWith(prefix)) {
            bool ok = false;
            const qint64 number =
                line.sliced(prefix.size()).toByteArray().trimmed().toLongLong(&ok);
            // A value that is not a number, or is not positive, counts as none.
            return ok && number > 0 ? number : 0;
        }
        start = end + 1;
        if (start < catalogue.size() && catalogue[start] == '\n')
            ++start;
    }
    return 0;
}

Choice parseChoice(const QString& text)
{
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    // No "@", or one only at the start, leaves the whole text as the name. The version is trimmed
    // but the name is not.
    if (at <= 0)
        return {text, QString()};
    return {text.left(at), text.mid(at + 1).trimmed()};
}

} // namespace versions
