/*
 * Builds a graph of which libraries need which, from a catalogue or from the readme.txt of each
 * installed library folder, and answers questions about it. Names are matched without regard to
 * case, but each is shown as it was first spelled. plan() walks what a library needs, depth first,
 * to list what must be installed before it and which needed names are not in the graph.
 * dependents() finds installed libraries that name a given one directly. cycles() reports each
 * loop of needs once. A graph is filled only through add(), which ignores a library it already
 * holds.
 */
#include "catalogue/Dependencies.h"

#include "catalogue/CatalogueParser.h"
#include "catalogue/Limits.h"
#include "host/Folders.h"
#include "settings/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace deps {

QString key()
{
    return QStringLiteral("依赖库");
}

// Splits at ASCII or full-width commas and semicolons and at the enumeration comma. Parts are
// trimmed, empty ones are dropped, and a repeat in another case keeps the first spelling: "A, b；a"
// gives [A, b].
QStringList split(const QString& value)
{
    static const QRegularExpression separators(QStringLiteral("[,，、;；]"));
    QStringList names;
    QSet<QString> seen;
    for (const QString& part : value.split(separators)) {
        const QString name = part.trimmed();
        if (!name.isEmpty() && !seen.contains(name.toLower())) {
            seen.insert(name.toLower());
            names << name;
        }
    }
    return names;
}

Graph Graph::fromCatalogue(const QByteArray& catalogue)
{
    return fromCatalogue(catalogue::Catalogue(catalogue));
}

Graph Graph::fromCatalogue(const catalogue::Catalogue& catalogue)
{
    Graph graph;
    for (const QString& library : catalogue.libraries())
        graph.add(library, catalogue.value(library, key()));
    return graph;
}

// Only subfolders with a readable regular readme.txt count, and at most limits::kMaxReadmeBytes of
// it are read. values holds the name key first and the dependency key second. A folder whose name
// value is empty is skipped.
Graph Graph::fromInstalled(const QString& thirdParty)
{
    Graph graph;
    const QStringList keys{QStringLiteral("库名"), key()};
    for (const QString& name : folders::subFolders(thirdParty)) {
        QFile readme(QDir(thirdParty).filePath(name + QStringLiteral("/readme.txt")));
        if (!QFileInfo(readme.fileName()).isFile() || !readme.open(QIODevice::ReadOnly))
            continue;
        const QStringList values =
            profile::readValues(readme.read(limits::kMaxReadmeBytes), name, keys);
        if (!values.value(0).isEmpty()) // as install::isInstalled counts a library
            graph.add(name, values.value(1));
    }
    return graph;
}

// m_order keeps the order of first appearance and m_spelling maps lower case to that first
// spelling. m_needs holds only non-empty lists, so dependencies() gives an empty list both for a
// library with no needs and for an unknown one.
void Graph::add(const QString& library, const QString& dependencies)
{
    const QString lower = library.toLower();
    if (m_spelling.contains(lower))
        return; // of libraries listed twice the first counts, as everywhere
    m_order << library;
    m_spelling.insert(lower, library);
    const QStringList names = split(dependencies);
    if (!names.isEmpty())
        m_needs.insert(lower, names);
}

bool Graph::contains(const QString& library) const
{
    return m_spelling.contains(library.toLower());
}

QString Graph::spelling(const QString& library) const
{
    // An unknown name comes back as it was passed in.
    return m_spelling.value(library.toLower(), library);
}

QStringList Graph::dependencies(const QString& library) const
{
    return m_needs.value(library.toLower());
}

Plan plan(const Graph& graph, const QString& library,
          const std::function<bool(const QString&)>& installed, const QStringList& skip)
{
    Plan result;
    // The library itself and the skipped names start as seen, so none of them is listed. Marking
    // each name the first time it is met visits it once and also ends loops.
    QSet<QString> seen{library.toLower()};
    for (const QString& name : skip)
        seen.insert(name.toLower());
    // Depth first, each library after what it needs.
    const std::function<void(const QString&)> visit = [&](const QString& from) {
        for (const QString& needed : graph.dependencies(from)) {
            const QString lower = needed.toLower();
            if (seen.contains(lower))
                continue;
            seen.insert(lower);
            // A needed name absent from the graph is recorded with the spelling of the library
            // that named it, and it is not descended into.
            if (!graph.contains(needed)) {
                result.missing.append({needed, graph.spelling(from)});
                continue;
            }
            // Installed libraries are still descended into, so what they need but lack is listed.
            // Each name is appended after its own needs: if A needs B, B needs C and none is
            // installed, extra is [C, B].
            visit(needed);
            const QString name = graph.spelling(needed);
            if (!installed(name))
                result.extra << name;
        }
    };
    visit(library);
    return result;
}

QStringList dependents(const Graph& graph, const QString& library,
                       const QStringList& installedLibraries)
{
    QStringList found;
    // Only direct dependents are found, compared without regard to case. The library itself is
    // never its own dependent.
    for (const QString& other : installedLibraries) {
        if (other.compare(library, Qt::CaseInsensitive) == 0)
            continue;
        if (graph.dependencies(other).contains(library, Qt::CaseInsensitive))
            found << other;
    }
    return found;
}

QStringList installedDependents(const QString& thirdParty, const QString& library)
{
    const Graph installed = Graph::fromInstalled(thirdParty);
    return dependents(installed, library, installed.libraries());
}

QList<QStringList> cycles(const Graph& graph)
{
    enum class Mark
    {
        New,
        OnPath,
        Done
    };
    QHash<QString, Mark> marks;
    QStringList path; // lower case
    QList<QStringList> found;
    QSet<QString> reported;
    // This is a three-state depth-first walk over lower-case names: OnPath while on the current
    // path, Done once all its needs have been walked.
    const std::function<void(const QString&)> visit = [&](const QString& lower) {
        marks.insert(lower, Mark::OnPath);
        path << lower;
        for (const QString& needed : graph.dependencies(lower)) {
            const QString next = needed.toLower();
            if (next == lower || !graph.contains(next))
                continue; // a library naming itself is reported on its own
            const Mark mark = marks.value(next, Mark::New);
            if (mark == Mark::New) {
                visit(next);
            } else if (mark == Mark::OnPath) {
                // A need that is still on the path closes a loop from its place in path to the
                // end. With path [a, b, c] and c needing b, the loop is [b, c].
                QStringList cycle = path.mid(path.indexOf(next));
                // The identifier is the sorted member list, so the same loop reached from another
                // starting library is reported only once.
                const QString id = [&] {
                    QStringList sorted = cycle;
                    sorted.sort();
                    return sorted.join(QLatin1Char('\n'));
                }();
                if (reported.contains(id))
                    continue;
                reported.insert(id);
                QStringList named;
                for (const QString& name : cycle)
                    named << graph.spelling(name);
                // The first name is repeated at the end so the loop reads as a chain, for example
                // [A, B, A].
                named << named.first();
                found << named;
            }
        }
        path.removeLast();
        marks.insert(lower, Mark::Done);
    };
    // Every library is a possible start, so parts of the graph not linked to the rest are also
    // walked. A library already marked Done is not walked again.
    for (const QString& library : graph.libraries()) {
        if (marks.value(library.toLower(), Mark::New) == Mark::New)
            visit(library.toLower());
    }
    return found;
}

} // namespace deps
