/*
 * Searching, sorting and board matching for the network library list. listings() reads the
 * catalogue sections once into Listing records, and words() splits a query. matches() and
 * matchesName() test every word against a listing by substring, by boardKey() form and, for words
 * of ASCII letters only, by pinyin. sortKey() orders names by their pinyin readings. fitsBoard()
 * and unusualBoardNames() split a 适用板卡 value at the same separators, either to compare the names
 * in it or to flag the ones that look odd.
 */
#include "core/catalogue/LibraryFilter.h"

#include "core/catalogue/Pinyin.h"
#include "core/settings/ProfileFile.h"

#include <QRegularExpression>

#include <algorithm>

namespace libraryfilter {

const QStringList& listingKeys()
{
    static const QStringList keys = {QStringLiteral("作者"), QStringLiteral("库简介"),
                                     QStringLiteral("适用板卡")};
    return keys;
}

Listing listing(const QString& name, const QStringList& values, int first)
{
    // QStringList::value gives an empty string for a missing index, so a short or empty list
    // yields empty fields.
    return Listing{name, values.value(first), values.value(first + 1), values.value(first + 2)};
}

QHash<QString, Listing> listings(const QByteArray& catalogue, const QStringList& names)
{
    const auto sections = profile::readSections(catalogue, listingKeys());
    QHash<QString, Listing> result;
    result.reserve(names.size());
    for (const QString& name : names)
        result.insert(name, listing(name, sections.value(name.toLower())));
    return result;
}

QStringList words(const QString& query)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // SkipEmptyParts drops blanks at either end, so a blank query gives no words, and no words
    // match everything.
    return query.split(blanks, Qt::SkipEmptyParts);
}

namespace {

bool isLetters(const QString& word)
{
    // Only ASCII letters qualify for pinyin matching: "duoji" does, while "duoji2" or any Chinese
    // character does not.
    return std::all_of(word.begin(), word.end(),
                       [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); });
}

bool matchesWord(const Listing& listing, const QString& word)
{
    if (listing.name.contains(word, Qt::CaseInsensitive) ||
        listing.author.contains(word, Qt::CaseInsensitive) ||
        listing.description.contains(word, Qt::CaseInsensitive) ||
        listing.boards.contains(word, Qt::CaseInsensitive))
        return true;
    // Board names as the board fit compares them: "arduino_uno" finds "Arduino UNO".
    const QString key = boardKey(word);
    // A word made only of blanks, "_" or "-" has an empty key, which every string contains, so the
    // empty check stops it from matching all listings. The whole boards value is keyed at once,
    // separators included: "arduino_uno" becomes "arduinouno", which is found in "arduinouno,nano"
    // from "Arduino UNO, Nano".
    if (!key.isEmpty() && boardKey(listing.boards).contains(key))
        return true;
    // Chinese names by their pinyin or its initials.
    return isLetters(word) && pinyin::matches(listing.name, word);
}

} // namespace

bool matchesName(const QString& name, const QStringList& words)
{
    return std::all_of(words.begin(), words.end(), [&](const QString& word) {
        // Unlike matches(), author, description, boards and board keys are not looked at.
        return name.contains(word, Qt::CaseInsensitive) ||
               (isLetters(word) && pinyin::matches(name, word));
    });
}

QString sortKey(const QString& name)
{
    // Each Chinese character by its first reading, the rest as it stands, in lower case;
    // the name itself decides between names that read alike.
    QString key;
    // Room for three characters per input character; the string still grows if readings are
    // longer.
    key.reserve(name.size() * 3);
    for (const QChar c : name) {
        const QStringList readings = pinyin::readings(c);
        if (readings.isEmpty())
            key += c.toLower();
        else
            key += readings.first() + QLatin1Char(' ');
    }
    // U+0001 sorts below any printable character, so the readings decide first, and the original
    // name only breaks ties between names whose readings are the same.
    return key + QChar(0x1) + name;
}

bool matches(const Listing& listing, const QStringList& words)
{
    return std::all_of(words.begin(), words.end(),
                       [&](const QString& word) { return matchesWord(listing, word); });
}

QString boardKey(const QString& name)
{
    QString key;
    key.reserve(name.size());
    for (const QChar c : name) {
        // Example: "Arduino_UNO-R3 " becomes "arduinounor3".
        if (!c.isSpace() && c != QLatin1Char('_') && c != QLatin1Char('-'))
            key.append(c.toLower());
    }
    return key;
}

QStringList unusualBoardNames(const QString& boards)
{
    static const QRegularExpression separators(QStringLiteral("[,，、;；/]"));
    // A name must start with an ASCII letter or digit and continue with these, blanks, ".", "_",
    // "+", ":" or "-"; "UNO和Nano" fails at 和, and "全部" fails at its first character.
    static const QRegularExpression usual(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9 ._+:\\-]*$"));
    QStringList unusual;
    for (const QString& name : boards.split(separators)) {
        const QString trimmed = name.trimmed();
        // Empty pieces from doubled or trailing separators are skipped rather than reported.
        if (!trimmed.isEmpty() && !usual.match(trimmed).hasMatch())
            unusual << trimmed;
    }
    return unusual;
}

bool fitsBoard(const QString& boards, const QString& board)
{
    static const QRegularExpression separators(QStringLiteral("[,，、;；/]"));
    bool anyName = false;
    const QString wanted = boardKey(board);
    for (const QString& name : boards.split(separators)) {
        const QString key = boardKey(name);
        // Pieces that are empty after boardKey(), such as " - ", do not count as names.
        if (key.isEmpty())
            continue;
        anyName = true;
        if (key == wanted)
            return true;
    }
    // A value with no names at all, whether empty or only separators, fits every board. Example:
    // "UNO/Nano" with board "nano" gives the keys "uno" and "nano" and returns true at the second.
    return !anyName;
}

} // namespace libraryfilter
