/*
 * Matches a search query against Chinese text by the readings of its characters, loaded once from
 * a resource table that maps UTF-16 code units to comma-separated readings. table() builds the
 * hash on first use and every later lookup reuses it. matches() tries each start position in the
 * text with two strategies: fullFrom consumes whole readings recursively, and initialsFrom checks
 * one query letter per character. ASCII letters and digits stand for themselves while matching,
 * but readings() reports only what the table holds.
 */
#include "core/catalogue/Pinyin.h"

#include <QFile>
#include <QHash>

#include <algorithm>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped here ahead of the
// namespaces.
static void loadPinyinResource()
{
    Q_INIT_RESOURCE(pinyin); // the table lives in this static library
}

namespace pinyin {
namespace {

using Table = QHash<char16_t, QStringList>;

// Each line is "<hex code point> <reading>,<reading>…". A line with no space after its first
// character, with bad hex, or with a point above 0xFFFF is skipped, because the keys are single
// UTF-16 units. If the resource cannot be opened the table stays empty and no character matches by
// reading.
Table load()
{
    loadPinyinResource();
    Table table;
    QFile file(QStringLiteral(":/pinyin/readings.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QByteArray text = file.readAll();
    table.reserve(30000);
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        if (blank <= 0)
            continue;
        bool ok = false;
        const uint point = line.left(blank).toUInt(&ok, 16);
        if (ok && point <= 0xFFFF)
            table.insert(char16_t(point),
                         QString::fromLatin1(line.mid(blank + 1)).split(QLatin1Char(',')));
    }
    return table;
}

const Table& table()
{
    // A function-local static: the file is read on the first call only, and C++ makes that
    // initialisation thread-safe.
    static const Table loaded = load();
    return loaded;
}

// An ASCII letter or digit yields itself in lower case. Any other character yields its table
// readings, or an empty list, which matches nothing.
QStringList readingsOrSelf(QChar c)
{
    if (c.isLetterOrNumber() && c.unicode() < 0x80)
        return {QString(c.toLower())};
    return table().value(c.unicode());
}

// Example: text 舵机, query "duoj". At 0, "duo" does not start with "duoj", but "duoj" starts with
// "duo", so the call recurses at 1 with done 3 and rest "j". "ji" starts with "j", so the result
// is true.
bool fullFrom(const QString& text, qsizetype at, const QString& query, qsizetype done)
{
    // The text ran out while part of the query was still unmatched.
    if (at >= text.size())
        return false;
    const QStringView rest = QStringView(query).mid(done);
    for (const QString& reading : readingsOrSelf(text.at(at))) {
        if (reading.startsWith(rest))
            return true; // the query ends here, inside or at the end of this reading
        if (rest.startsWith(reading) && fullFrom(text, at + 1, query, done + reading.size()))
            return true;
    }
    return false;
}

bool initialsFrom(const QString& text, qsizetype at, const QString& query)
{
    // One query letter per consecutive character, so the whole run must fit inside the text.
    if (at + query.size() > text.size())
        return false;
    for (qsizetype i = 0; i < query.size(); ++i) {
        const QStringList options = readingsOrSelf(text.at(at + i));
        const bool any = std::any_of(options.begin(), options.end(),
                                     [&](const QString& r) { return r.startsWith(query.at(i)); });
        if (!any)
            return false;
    }
    return true;
}

} // namespace

QStringList readings(QChar c)
{
    return table().value(c.unicode());
}

bool matches(const QString& text, const QString& query)
{
    // Readings and self-standing letters are lower case. An empty query matches nothing.
    const QString wanted = query.toLower();
    if (wanted.isEmpty())
        return false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (fullFrom(text, at, wanted, 0) || initialsFrom(text, at, wanted))
            return true;
    }
    return false;
}

} // namespace pinyin
