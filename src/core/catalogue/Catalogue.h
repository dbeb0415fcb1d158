#pragma once

#include "core/catalogue/CatalogueParser.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace catalogue {

// A catalogue read once, for everything that shows or uses it: the library list in file
// order and the lines of its head (version, dates, announcement, shared sites and
// examples), decoding only the lines that say something. A key of every library's section
// (库版本 for the statuses, 依赖库 for an install) is read when first asked for, in one
// pass, and kept; the sections stay bytes until then.
class Catalogue
{
public:
    Catalogue() = default;
    explicit Catalogue(const QByteArray& file);

    // The libraries as the list shows them, in file order.
    const QStringList& libraries() const { return m_libraries; }
    // Every other line that says something, in file order.
    const std::vector<Event>& notices() const { return m_notices; }

    // One key of every section, by lower-case library name (every section has an entry,
    // empty when it lacks the key; of sections with the same name the first counts).
    const QHash<QString, QString>& column(const QString& key) const;
    bool hasSection(const QString& library) const;
    // A key in a library's section: empty when either is missing.
    QString value(const QString& library, const QString& key) const;

    // The keys the information panel shows, in the order values() gives them.
    static const QStringList& keys();
    // Every key of keys() in a library's section, read from the bytes.
    QStringList values(const QString& library) const;

private:
    QByteArray m_file;
    QStringList m_libraries;
    std::vector<Event> m_notices;
    mutable std::map<QString, QHash<QString, QString>> m_columns;
};

} // namespace catalogue
