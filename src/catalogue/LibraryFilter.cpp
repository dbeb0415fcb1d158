/*
 * Builds per-library search data from the catalogue, matches search words against it, and checks a
 * library's board list against the chosen board.
 */
#include "catalogue/LibraryFilter.h"

#include "settings/ProfileFile.h"

#include <QRegularExpression>

namespace libraryfilter {

QHash<QString, Listing> listings(const QByteArray& catalogue, const QStringList& names)
{
    const QStringList keys = {QStringLiteral("作者"), QStringLiteral("库简介"),
                              QStringLiteral("适用板卡")};
    const auto sections = profile::readSections(catalogue, keys);
    QHash<QString, Listing> result;
    result.reserve(names.size());
    for (const QString& name : names) {
        // Sections are keyed by lower-cased name; a library without one gets empty author,
        // description and boards, taken in the order of keys.
        const QStringList values = sections.value(name.toLower());
        result.insert(name, Listing{name, values.value(0), values.value(1), values.value(2)});
    }
    return result;
}

bool matches(const Listing& listing, const QString& query)
{
    // A query of only blanks yields no words, so the loop is skipped and everything matches.
    const QStringList words =
        query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        const bool found = listing.name.contains(word, Qt::CaseInsensitive) ||
                           listing.author.contains(word, Qt::CaseInsensitive) ||
                           listing.description.contains(word, Qt::CaseInsensitive) ||
                           listing.boards.contains(word, Qt::CaseInsensitive);
        if (!found)
            return false;
    }
    return true;
}

bool fitsBoard(const QString& boards, const QString& board)
{
    static const QRegularExpression separators(QStringLiteral("[,，、;；/\\s]+"));
    const QStringList names = boards.split(separators, Qt::SkipEmptyParts);
    if (names.isEmpty())
        return true;
    // Example: boards "UNO，Mega" with board " mega " splits into UNO and Mega, and the trimmed
    // board fits.
    return names.contains(board.trimmed(), Qt::CaseInsensitive);
}

} // namespace libraryfilter
