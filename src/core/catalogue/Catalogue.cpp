#include "catalogue/Catalogue.h"

#include "catalogue/LibraryInfo.h"
#include "settings/ProfileFile.h"

namespace catalogue {

Catalogue::Catalogue(const QByteArray& file) : m_sections(profile::readSections(file, keys()))
{
    for (Event& event : parse(file)) {
        if (event.kind == Event::Kind::Library)
            m_libraries.append(std::move(event.text));
        else
            m_notices.push_back(std::move(event));
    }
}

const QStringList& Catalogue::keys()
{
    return libinfo::catalogueKeys();
}

bool Catalogue::hasSection(const QString& library) const
{
    return m_sections.contains(library.toLower());
}

QString Catalogue::value(const QString& library, const QString& key) const
{
    const auto found = m_sections.constFind(library.toLower());
    return found == m_sections.cend() ? QString() : found->value(keyIndex(key));
}

QStringList Catalogue::values(const QString& library) const
{
    const auto found = m_sections.constFind(library.toLower());
    return found == m_sections.cend() ? QStringList(keys().size(), QString()) : *found;
}

} // namespace catalogue
