#pragma once

#include "core/catalogue/Catalogue.h"

#include "core/catalogue/CatalogueFetch.h"
#include "core/verify/Checksums.h"
#include "core/settings/DataPaths.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// Whether a fetched catalogue may replace the cache, in one place for the window and the
// command line: it must look like a catalogue, stay within the byte, line and library
// budgets, be vouched for by its checksums (and signature), and, when signed, must not be
// older than the last signed catalogue accepted here (an old catalogue served again would
// offer old versions as updates).
namespace acceptance {

// What one run accepted and checks its downloads against, kept in memory: another run
// may replace the files of the cache at any moment.
struct Accepted
{
    QByteArray catalogue;                // KU.txt as fetched
    std::optional<checksums::List> sums; // its checksums, when the server has them
    bool signatureRequired = false;      // a public key is configured
    // The checksum file and its signature as the server published them (empty when it
    // has none): what an offline kit copies so that it still verifies.
    QByteArray sumsText;
    QByteArray signatureText;
    bool fromCache = false; // read from the cache, which ends the catalogue with a CR LF

    // The catalogue read (catalogue::Catalogue): once for these bytes, shared by copies of
    // this, and read again only when the bytes are replaced or changed.
    const catalogue::Catalogue& contents() const;

    // What contents() read and from which bytes (sharing them, so a change is seen).
    mutable std::shared_ptr<const catalogue::Catalogue> readContents;
    mutable QByteArray readFrom;
};

// The catalogue bytes exactly as the server published them.
QByteArray publishedCatalogue(const Accepted& accepted);

enum class Refusal
{
    None,
    NotCatalogue, // an error page, an empty answer
    TooLarge,     // over a budget
    Unverified,   // checksums or signature do not vouch for it
    Replayed,     // older than the last signed catalogue accepted here
    NotStored     // checked and usable, but the cache could not be written
};

struct Verdict
{
    Refusal refusal = Refusal::None;
    QString reason; // for the user, when refused
    bool ok() const { return refusal == Refusal::None; }
};

// Checks the catalogue bytes against the budgets before anything parses them: bytes,
// lines and library sections. Empty when within them.
QString budgetProblem(const QByteArray& catalogue);

// The checks of accept() without storing anything: what a fetch asks before it settles
// for a server's catalogue instead of trying the next one.
Verdict judge(const DataPaths& paths, const CatalogueFetch::Result& fetched,
              bool signatureRequired);

// Checks `fetched` (a transfer that succeeded) and stores it as the cache; on success
// `accepted` holds what was accepted. NotStored: it passed every check and `accepted`
// holds it, but the cache (or the replay state) could not be written.
Verdict accept(const DataPaths& paths, const CatalogueFetch::Result& fetched,
               bool signatureRequired, Accepted& accepted);

// The cache as the last accepted catalogue, read once (the window's start): empty
// catalogue when there is no usable cache; `problem` says why a cache was not used when
// it is over a budget.
Accepted fromCache(const DataPaths& paths, bool signatureRequired, QString* problem = nullptr);

// What the next fetch may ask the server about conditionally: the cached catalogue, its
// checksums and signature exactly as fetched, with their ETag and Last-Modified.
CatalogueFetch::Conditional conditional(const DataPaths& paths);

// Checks an archive file against the accepted checksums: empty when it passes.
QString checkArchive(const Accepted& accepted, const QString& fileName, const QString& path);
// The same for an archive file held open, read from its start.
QString checkArchive(const Accepted& accepted, const QString& fileName, QIODevice& file);
// The same for an archive whose SHA-256 is known (taken as it was downloaded).
QString checkDigest(const Accepted& accepted, const QString& fileName, const QByteArray& sha256);

// The date of a catalogue's 库更新 line as numbers ("2026年12月10日" -> 2026, 12, 10).
// Empty when the line is missing or its numbers make no real date ("20261210").
QList<int> libraryDate(const QByteArray& catalogue);
// The same for the text of a 库更新 value.
QList<int> parseLibraryDate(const QString& text);

} // namespace acceptance
