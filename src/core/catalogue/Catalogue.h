#pragma once

#include "catalogue/CatalogueParser.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace catalogue {

// A catalogue read once, for everything that shows or uses it: the library list in file
// order, the lines of its head (version, dates, announcement, shared sites and examples)
// and the values of each library's section. Reading it costs two passes over the bytes,
// decoding only the lines that say something; everything after is a lookup.
class Catalogue
{
public:
    Catalogue() = default;
    explicit Catalogue(const QByteArray& file);

    // The libraries as the list shows them, in file order.
    const QStringList& libraries() const { return m_libraries; }
    // Every other line that says something, in file order.
    const std::vector<Event>& notices() const { return m_notices; }

    // The keys kept of each library's section, in the order values() gives them.
    static const QStringList& keys();
    static int keyIndex(const QString& key) { return int(keys().indexOf(key)); }

    // The sections by lower-case library name; of sections with the same name the first
    // counts. Each holds the values of keys().
    const QHash<QString, QStringList>& sections() const { return m_sections; }
    bool hasSection(const QString& library) const;
    // A key of keys() in a library's section: empty when either is missing.
    QString value(const QString& library, const QString& key) const;
    // Every key of keys() in a library's section, in order.
    QStringList values(const QString& library) const;

private:
    QStringList m_libraries;
    std::vector<Event> m_notices;
    QHash<QString, QStringList> m_sections;
};

} // namespace catalogue
