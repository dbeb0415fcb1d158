#pragma once

#include "core/catalogue/Catalogue.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// Libraries that need other libraries: the 依赖库 key of a library's section lists the
// names of the libraries it is built on. Installing a library brings in those not yet
// in the board, transitively; removing one that another installed library needs asks first.
namespace deps {

// The key in readme.txt and in the catalogue.
QString key(); // 依赖库

// The names of a 依赖库 value: separated by "," "，" "、" ";" "；", blanks around names
// ignored, each name once (the first spelling counts), empty names dropped.
QStringList split(const QString& value);

// Who depends on whom, as the catalogue says: the catalogue's spelling of each library
// name, and the names each one's 依赖库 lists. Names compare without regard to case,
// as folders of Windows do.
class Graph
{
public:
    Graph() = default;
    // From a catalogue's bytes, one pass.
    static Graph fromCatalogue(const QByteArray& catalogue);
    // From a catalogue already read.
    static Graph fromCatalogue(const catalogue::Catalogue& catalogue);

    // From the readme.txt of every library installed in a board's library folder: what
    // the installed copies need, known without the catalogue.
    static Graph fromInstalled(const QString& thirdParty);

    // Adds a library and its 依赖库 value (tests and corvalen-ku build their graphs so).
    void add(const QString& library, const QString& dependencies);

    // Replaces what a library needs (an older version may need other libraries).
    void setDependencies(const QString& library, const QString& dependencies);
    bool contains(const QString& library) const;
    // True when the library's 依赖库 value is as long as the profile reader keeps: it may
    // have been cut, and the libraries past the cut are unknown.
    bool mayBeCut(const QString& library) const { return m_cut.contains(library.toLower()); }
    // The catalogue's own spelling of a name, or the name itself when it is not listed.
    QString spelling(const QString& library) const;
    // The 依赖库 of a library, as written.
    QStringList dependencies(const QString& library) const;
    QStringList libraries() const { return m_order; }
    bool isEmpty() const { return m_order.isEmpty(); }

private:
    QStringList m_order;                 // catalogue order
    QHash<QString, QString> m_spelling;  // lower case -> as listed
    QHash<QString, QStringList> m_needs; // lower case -> 依赖库
    QSet<QString> m_cut;                 // lower case, see mayBeCut()
};

// True when a 依赖库 value of this length in GBK may have been cut by the profile reader
// (which keeps 254 bytes and never cuts inside a character): corvalen-ku refuses such
// values, and an install refuses a library whose list reads so.
bool mayBeCut(const QString& value);

// What installing `library` brings in.
struct Plan
{
    // Libraries to install before it, dependencies before what needs them, each once;
    // never the library itself.
    QStringList extra;
    // Dependencies the catalogue does not list, as "B（A 需要）"-ready pairs.
    struct Missing
    {
        QString name;
        QString neededBy;
    };
    QList<Missing> missing;
    // Libraries on the way whose 依赖库 may have been cut (see Graph::mayBeCut).
    QStringList cut;
};

// The dependencies of `library` that `installed` says are not in the board, followed
// through every level (also through those already installed); `skip` holds names this
// run has already dealt with. A cycle ends where it meets a library already seen.
Plan plan(const Graph& graph, const QString& library,
          const std::function<bool(const QString&)>& installed, const QStringList& skip = {});

// The libraries among `installedLibraries` whose 依赖库 names `library`.
QStringList dependents(const Graph& graph, const QString& library,
                       const QStringList& installedLibraries);

// The libraries installed in a board's library folder whose readme.txt names `library`
// as a dependency: removing it would break them.
QStringList installedDependents(const QString& thirdParty, const QString& library);

// The cycles a search in catalogue order meets, each once, as the names along it with the
// first repeated at the end (A, B, A). A library naming itself is not counted here.
QList<QStringList> cycles(const Graph& graph);

} // namespace deps
