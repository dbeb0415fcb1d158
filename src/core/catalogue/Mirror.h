#pragma once

#include "catalogue/CatalogueAcceptance.h"
#include "catalogue/HttpTransfer.h"
#include "catalogue/LibraryOps.h"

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

// Copies `files` into `folder` (made when missing), each downloaded into the archive
// folder, checked against the accepted checksums, written under a temporary name and
// renamed; a file whose checksum the kit already matches is not fetched again. Then the
// catalogue files, written only when they changed. A file that fails is not copied.
QList<FileResult> make(QNetworkAccessManager& network, const libraryops::Place& place,
                       const acceptance::Accepted& accepted, const QStringList& files,
                       const QString& folder, const Hooks& hooks);

} // namespace kit
