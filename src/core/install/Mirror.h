#pragma once

#include "core/verify/CatalogueAcceptance.h"
#include "core/net/HttpTransfer.h"
#include "core/catalogue/LibraryOps.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QNetworkAccessManager;

// An offline kit: a folder holding the accepted catalogue, its checksum list and signature
// exactly as published, and verified archives of chosen libraries and of every shared
// example. The folder then serves as a library server (kuDizhi, --server) on machines
// without internet, with the same checks as the server it came from.
namespace kit {

enum class Outcome
{
    Copied,
    Unchanged, // the kit already had these bytes
    Failed
};

struct FileResult
{
    QString file; // "Led.zip", "KU.txt"
    Outcome outcome = Outcome::Failed;
    QString reason;
};

// Which libraries a kit holds: those named (each must be listed; the others go to
// `unknown`), else with `thirdParty` those installed there, else all; with `withNeeds`
// followed by what they need (依赖库), each before the library that needs it.
QStringList chooseLibraries(const catalogue::Catalogue& catalogue, const QStringList& named,
                            const QString& thirdParty, bool withNeeds, QStringList* unknown);

// The archive files of `libraries` (in that order), then those of every shared example
// the catalogue lists; each once.
QStringList archiveFiles(const catalogue::Catalogue& catalogue, const QStringList& libraries);

struct Hooks
{
    // Runs one download to its end, with progress.
    std::function<http::Result(http::Transfer&, const QString& file)> download;
    // Before file `index` (from 0) of `total`; false stops the kit there.
    std::function<bool(int index, int total, const QString& file)> starting;
};

// A library installed in the board at a version the server no longer holds: a kit of the
// board could only carry another one (the catalogue's current version).
struct VersionDifference
{
    QString library;
    QString installed;
    QString inKit;
};
// "舵机驱动：本机 2.3，库服务器已不再提供这个版本，离线库包中将是 2.4"
QString describe(const VersionDifference& difference);

// A kit of a board carries exactly the versions installed there: "<name>.zip" for a library
// at the catalogue's current version (or not installed: a dependency), "<name>@<version>.zip"
// for one at an older version the server holds; a version it does not hold is named in
// `unavailable` and its library left out. Then the shared examples.
struct BoardArchives
{
    QStringList files;
    QStringList described; // "舵机驱动 2.3" for each library carried, in order
    QList<VersionDifference> unavailable;
};
BoardArchives boardArchives(const catalogue::Catalogue& catalogue, const QStringList& libraries,
                            const QString& thirdParty);

// Copies `files` into `folder` (made when missing), each downloaded into the archive
// folder, checked against the accepted checksums and written under a temporary name; a
// file whose checksum the kit already matches is not fetched again. Then the catalogue
// files. Everything that changed takes its place at the end, together, so the kit matches
// its own checksum list while the run goes on, and a run killed while switching over is
// finished by the next. A file that fails is not copied; a file the kit did not put there
// (a user's own, a link, a folder) is never replaced; one run at a time writes a folder.
QList<FileResult> make(QNetworkAccessManager& network, const libraryops::Place& place,
                       const acceptance::Accepted& accepted, const QStringList& files,
                       const QString& folder, const Hooks& hooks);

} // namespace kit
