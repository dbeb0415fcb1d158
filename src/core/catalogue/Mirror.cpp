/*
 * Builds an offline kit folder that can later serve as a library server. chooseLibraries picks
 * libraries from the catalogue's dependency graph, and archiveFiles turns them, plus the shared
 * examples, into archive names. make downloads each archive through install::downloadChecked into
 * the archive folder, then copies it into the kit under a temporary name, checks it again and
 * renames it. It writes the catalogue, checksum and signature files last. The helpers report a
 * file as Unchanged when the kit already has it, so running make again over the same folder only
 * fetches and writes what differs.
 */
#include "catalogue/Mirror.h"

#include "catalogue/CatalogueParser.h"
#include "catalogue/Checksums.h"
#include "catalogue/Dependencies.h"
#include "catalogue/InstallOperation.h"
#include "catalogue/SafeName.h"
#include "examples/EntryKey.h"
#include "settings/AtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace kit {
namespace {

FileResult result(const QString& file, Outcome outcome, const QString& reason = {})
{
    return FileResult{file, outcome, reason};
}

// Sizes are compared before reading, so a file of another length is never read; a missing path
// gives false, so the file is then written.
bool sameBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return QFileInfo(path).isFile() && file.size() == bytes.size() &&
           file.open(QIODevice::ReadOnly) && file.readAll() == bytes;
}

// Both files must exist and have equal sizes before either is hashed.
bool sameFiles(const QString& a, const QString& b)
{
    const QFileInfo first(a), second(b);
    return first.isFile() && second.isFile() && first.size() == second.size() &&
           checksums::sha256OfFile(a) == checksums::sha256OfFile(b);
}

// The kit already holds `file` as the accepted checksums have it.
bool alreadyThere(const acceptance::Accepted& accepted, const QString& file, const QString& path)
{
    // Without checksums, or when the file is not listed in them, this is false and the archive is
    // always downloaded.
    return accepted.sums && accepted.sums->contains(file) && QFileInfo(path).isFile() &&
           checksums::mismatch(*accepted.sums, file, checksums::sha256OfFile(path)).isEmpty();
}

// A checked archive from the archive folder into the kit: a temporary name, checked
// again there, then renamed over the kit's file.
FileResult copyIn(const acceptance::Accepted& accepted, const QString& file, const QString& archive,
                  const QString& target)
{
    // Identical bytes already in the kit are left untouched and reported as Unchanged.
    if (sameFiles(archive, target))
        return result(file, Outcome::Unchanged);
    const QString temporary = target + QStringLiteral(".corvalen-tmp");
    // QFile::copy does not overwrite an existing destination, so a temporary file left over from
    // an earlier run is removed first.
    QFile::remove(temporary);
    if (!QFile::copy(archive, temporary))
        return result(file, Outcome::Failed,
                      QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(temporary)));
    // The copy itself is checked, not its source, so damage caused by copying is caught before the
    // kit's file is replaced.
    const QString wrong = acceptance::checkArchive(accepted, file, temporary);
    if (!wrong.isEmpty()) {
        QFile::remove(temporary);
        return result(file, Outcome::Failed, wrong);
    }
    // QFile::rename does not replace an existing file, so the old target is removed first.
    if ((QFileInfo::exists(target) && !QFile::remove(target)) ||
        !QFile::rename(temporary, target)) {
        QFile::remove(temporary);
        return result(file, Outcome::Failed,
                      QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(target)));
    }
    return result(file, Outcome::Copied);
}

FileResult writeIfChanged(const QString& folder, const QString& file, const QByteArray& bytes)
{
    const QString path = QDir(folder).filePath(file);
    if (sameBytes(path, bytes))
        return result(file, Outcome::Unchanged);
    QString error;
    if (!writeFileAtomically(path, bytes, &error))
        return result(file, Outcome::Failed, error);
    return result(file, Outcome::Copied);
}

} // namespace

QStringList chooseLibraries(const catalogue::Catalogue& catalogue, const QStringList& named,
                            const QString& thirdParty, bool withNeeds, QStringList* unknown)
{
    const deps::Graph graph = deps::Graph::fromCatalogue(catalogue);
    QStringList libraries;
    if (!named.isEmpty()) {
        for (const QString& name : named) {
            // A listed name is added in the spelling the graph gives; unlisted names go to
            // `unknown` when the caller asked for them.
            if (graph.contains(name))
                libraries << graph.spelling(name);
            else if (unknown)
                *unknown << name;
        }
    } else if (!thirdParty.isEmpty()) {
        for (const QString& name : graph.libraries()) {
            if (install::isInstalled(thirdParty, name))
                libraries << name;
        }
    } else {
        libraries = graph.libraries();
    }
    if (!withNeeds)
        return libraries;
    QStringList withTheirNeeds;
    for (const QString& library : libraries) {
        // A library already added, for example as the need of an earlier one, is not added twice;
        // the comparison ignores case.
        if (withTheirNeeds.contains(library, Qt::CaseInsensitive))
            continue;
        // The predicate reports nothing as installed. The list built so far is passed in, so for
        // [A] where A needs B, the result is [B, A].
        const deps::Plan plan = deps::plan(
            graph, library, [](const QString&) { return false; }, withTheirNeeds);
        withTheirNeeds << plan.extra << library;
    }
    return withTheirNeeds;
}

QStringList archiveFiles(const catalogue::Catalogue& catalogue, const QStringList& libraries)
{
    QStringList files;
    QSet<QString> seen;
    const auto add = [&](const QString& name) {
        const QString file = name + QStringLiteral(".zip");
        // Names are compared in lower case: "Led.zip" and "led.zip" count once, and the first
        // spelling is kept.
        if (!seen.contains(file.toLower())) {
            seen.insert(file.toLower());
            files << file;
        }
    };
    for (const QString& library : libraries)
        add(library);
    for (const catalogue::Event& event : catalogue.notices()) {
        if (event.kind != catalogue::Event::Kind::Example)
            continue;
        // Only example notices whose text parses to a key usable as a file name add an archive.
        if (const auto entry = entrykey::parse(event.text);
            entry && isSafePathComponent(entry->key))
            add(entry->key);
    }
    return files;
}

QList<FileResult> make(QNetworkAccessManager& network, const libraryops::Place& place,
                       const acceptance::Accepted& accepted, const QStringList& files,
                       const QString& folder, const Hooks& hooks)
{
    QList<FileResult> results;
    // When the kit folder cannot be made, the result is one entry with an empty file name, and
    // nothing else is done.
    if (!QDir().mkpath(folder)) {
        results << result(
            QString(), Outcome::Failed,
            QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(folder)));
        return results;
    }
    QDir().mkpath(place.paths.archiveFolder());
    for (int i = 0; i < files.size(); ++i) {
        const QString& file = files[i];
        // Stopping here returns the results so far, and the catalogue files are not written.
        if (hooks.starting && !hooks.starting(i, int(files.size()), file))
            return results;
        const QString target = QDir(folder).filePath(file);
        if (!isSafePathComponent(file)) {
            results << result(file, Outcome::Failed, QStringLiteral("名称不能用作文件名"));
            continue;
        }
        if (alreadyThere(accepted, file, target)) {
            results << result(file, Outcome::Unchanged);
            continue;
        }
        const install::Downloaded got =
            install::downloadChecked(network, place, accepted, file, [&](http::Transfer& transfer) {
                return hooks.download(transfer, file);
            });
        // A cancelled download also ends the kit without writing the catalogue files.
        if (got.transfer.cancelled())
            return results;
        if (!got.transfer.ok) {
            // A verification failure shows its own text; any other failure is shown as a download
            // failure.
            results << result(file, Outcome::Failed,
                              got.transfer.code == http::kVerifyError
                                  ? got.transfer.errorText
                                  : QStringLiteral("下载失败，") + http::errorLine(got.transfer));
            continue;
        }
        results << copyIn(accepted, file, QDir(place.paths.archiveFolder()).filePath(file), target);
    }
    // The catalogue files last and exactly as published, so the kit verifies as the server.
    results << writeIfChanged(folder, QStringLiteral("KU.txt"),
                              acceptance::publishedCatalogue(accepted));
    if (!accepted.sumsText.isEmpty())
        results << writeIfChanged(folder, checksums::kFileName, accepted.sumsText);
    if (!accepted.signatureText.isEmpty())
        results << writeIfChanged(folder, checksums::kSignatureName, accepted.signatureText);
    return results;
}

} // namespace kit
