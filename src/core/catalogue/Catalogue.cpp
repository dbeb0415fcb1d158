/*
 * Splits the parsed catalogue into its library list and its notices once. Per-key questions are
 * answered from columns, each built when first asked for by one profile::readSections pass over
 * the stored bytes and then cached by key.
 */
#include "core/catalogue/Catalogue.h"

#include "core/catalogue/LibraryInfo.h"
#include "core/settings/ProfileFile.h"

namespace catalogue {

Catalogue::Catalogue(const QByteArray& file) : m_file(file)
{
    for (Event& event : parse(file)) {
        if (event.kind == Event::Kind::Library)
            m_libraries.append(std::move(event.text));
        else
            m_notices.push_back(std::move(event));
    }
}

const QHash<QString, QString>& Catalogue::column(const QString& key) const
{
    const auto found = m_columns.find(key);
    if (found != m_columns.end())
        return found->second;
    QHash<QString, QString> column;
    const QHash<QString, QStringList> sections = profile::readSections(m_file, {key});
    column.reserve(sections.size());
    for (auto it = sections.cbegin(); it != sections.cend(); ++it)
        column.insert(it.key(), it.value().constFirst());
    // std::map keeps node references valid across later insertions, so a column returned earlier
    // stays usable after another key is cached.
    return m_columns.emplace(key, std::move(column)).first->second;
}

bool Catalogue::hasSection(const QString& library) const
{
    return column(QStringLiteral("库版本")).contains(library.toLower());
}

QString Catalogue::value(const QString& library, const QString& key) const
{
    return column(key).value(library.toLower());
}

const QStringList& Catalogue::keys()
{
    return libinfo::catalogueKeys();
}

QStringList Catalogue::values(const QString& library) const
{
    // Not cached: each call reads the library's section from the bytes again.
    return profile::readValues(m_file, library, keys());
}

} // namespace catalogue
