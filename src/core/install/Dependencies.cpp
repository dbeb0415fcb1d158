/*
 * Holds which library needs which and answers install and removal questions from that. A Graph is
 * filled from the catalogue or from the installed libraries' readme files, keyed by lower-case
 * name with the first spelling kept. plan() walks the needs of one library depth-first and lists
 * what must come first. dependents() finds the libraries that need a given one. cycles() finds
 * libraries that need each other in a ring.
 */
#include "core/install/Dependencies.h"

#include "core/catalogue/CatalogueParser.h"
#include "core/catalogue/Limits.h"
#include "core/host/Folders.h"
#include "core/settings/ProfileFile.h"
#include "core/settings/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <vector>

namespace deps {

QString key()
{
    return QStringLiteral("依赖库");
}

// Splits on ASCII or full-width commas and semicolons and on "、"; empty parts are dropped, and
// duplicates are dropped without regard to case. Example: "A, b；a" gives ["A","b"].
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

Graph Graph::fromInstalled(const QString& thirdParty)
{
    Graph graph;
    // The first value is checked only to decide whether the folder counts as an installed library;
    // the second is its dependency list.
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

bool mayBeCut(const QString& value)
{
    // A value whose GBK encoding reaches kMaxValueBytes - 1 bytes may have been truncated when
    // stored, so its list of needs may be incomplete.
    return gbk::encode(value).size() >= profile::kMaxValueBytes - 1;
}

void Graph::add(const QString& library, const QString& dependencies)
{
    const QString lower = library.toLower();
    // A name seen before, in any case, is ignored, so its first spelling and first dependency list
    // stay.
    if (m_spelling.contains(lower))
        return; // of libraries listed twice the first counts, as everywhere
    m_order << library;
    m_spelling.insert(lower, library);
    if (deps::mayBeCut(dependencies))
        m_cut.insert(lower);
    const QStringList names = split(dependencies);
    if (!names.isEmpty())
        m_needs.insert(lower, names);
}

void Graph::setDependencies(const QString& library, const QString& dependencies)
{
    const QString lower = library.toLower();
    if (!m_spelling.contains(lower)) {
        add(library, dependencies);
        return;
    }
    // Old marks are cleared before the new value is applied, so a shorter or empty list replaces
    // the old one fully.
    m_cut.remove(lower);
    m_needs.remove(lower);
    if (deps::mayBeCut(dependencies))
        m_cut.insert(lower);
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
    // A library that is not in the graph comes back spelled as it was given.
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
    // The root and every skipped name start as seen, so none of them is ever listed as extra or
    // missing.
    QSet<QString> seen{library.toLower()};
    for (const QString& name : skip)
        seen.insert(name.toLower());
    // Depth first, each library after what it needs; an explicit stack, as a chain of
    // thousands of libraries would overflow the call stack.
    struct Frame
    {
        QString name;
        QStringList needs;
        qsizetype next = 0;
    };
    std::vector<Frame> stack{{library, graph.dependencies(library)}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        // Checked once per frame, on its first visit, so each possibly cut list is reported one
        // time.
        if (top.next == 0 && graph.mayBeCut(top.name))
            result.cut << graph.spelling(top.name);
        // A frame is popped only after all its needs are handled, so dependencies come before what
        // needs them. Example: A needs B, B needs C, none installed: extra is [C, B].
        if (top.next == top.needs.size()) {
            const QString name = graph.spelling(top.name);
            const bool root = stack.size() == 1;
            stack.pop_back();
            if (!root && !installed(name))
                result.extra << name;
            continue;
        }
        const QString needed = top.needs[top.next++];
        const QString lower = needed.toLower();
        // `seen` is shared by the whole walk, so a library reached twice is handled once and a
        // cycle cannot loop.
        if (seen.contains(lower))
            continue;
        seen.insert(lower);
        if (!graph.contains(needed)) {
            // Records the unknown name together with the spelling of the library that needs it.
            result.missing.append({needed, graph.spelling(top.name)});
            continue;
        }
        // push_back may move the frames; `top` is fetched again at the top of the loop before it
        // is next used.
        stack.push_back({needed, graph.dependencies(needed)});
    }
    return result;
}

QStringList dependents(const Graph& graph, const QString& library,
                       const QStringList& installedLibraries)
{
    QStringList found;
    for (const QString& other : installedLibraries) {
        if (other.compare(library, Qt::CaseInsensitive) == 0)
            continue;
        // Counts only direct needs, without regard to case; the library itself is skipped.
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

// Depth-first search with three marks: OnPath for the libraries on the current path, Done for
// those fully explored.
QList<QStringList> cycles(const Graph& graph)
{
    enum class Mark
    {
        New,
        OnPath,
        Done
    };
    QHash<QString, Mark> marks;
    QList<QStringList> found;
    QSet<QString> reported;
    // Depth first with an explicit stack: the stack is the path (lower case).
    struct Frame
    {
        QString lower;
        QStringList needs;
        qsizetype next = 0;
    };
    std::vector<Frame> stack;
    const auto enter = [&](const QString& lower) {
        marks.insert(lower, Mark::OnPath);
        stack.push_back({lower, graph.dependencies(lower)});
    };
    // The cycle is the frames from the first occurrence of `next` up to the top. Its sorted
    // members form an id, so the same ring reached from another starting library is reported once.
    // Each result repeats its first name at the end, e.g. ["A","B","A"].
    const auto report = [&](const QString& next) {
        QStringList cycle;
        bool on = false;
        for (const Frame& frame : stack) {
            on = on || frame.lower == next;
            if (on)
                cycle << frame.lower;
        }
        QStringList sorted = cycle;
        sorted.sort();
        const QString id = sorted.join(QLatin1Char('\n'));
        if (reported.contains(id))
            return;
        reported.insert(id);
        QStringList named;
        for (const QString& name : cycle)
            named << graph.spelling(name);
        named << named.first();
        found << named;
    };
    for (const QString& library : graph.libraries()) {
        if (marks.value(library.toLower(), Mark::New) != Mark::New)
            continue;
        enter(library.toLower());
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next == top.needs.size()) {
                marks.insert(top.lower, Mark::Done);
                stack.pop_back();
                continue;
            }
            const QString lower = top.lower;
            const QString next = top.needs[top.next++].toLower();
            // Self-references and unknown names are not followed.
            if (next == lower || !graph.contains(next))
                continue; // a library naming itself is reported on its own
            // Meeting a library still on the path closes a cycle; a Done library is already
            // explored and is passed over.
            const Mark mark = marks.value(next, Mark::New);
            if (mark == Mark::New)
                enter(next); // `top` is not used after this
            else if (mark == Mark::OnPath)
                report(next);
        }
    }
    return found;
}

} // namespace deps
