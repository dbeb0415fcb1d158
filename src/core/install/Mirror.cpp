/*
 * Builds an offline kit folder, which holds chosen library archives, shared example archives and
 * the catalogue files. chooseLibraries, archiveFiles and boardArchives decide which files go in.
 * make() locks the folder and completes any switch a killed run left half done. It then downloads
 * and checks each file that is missing or does not match, and stages a copy beside its target
 * under kNew. The catalogue bytes are staged last, and switchOver puts every staged file in place
 * at once after writing their names to a pending list. A cancel deletes the staged copies and
 * leaves the kit as it was.
 */
#include "core/install/Mirror.h"

#include "core/catalogue/Versions.h"

#include "core/catalogue/CatalogueParser.h"
#include "core/verify/Checksums.h"
#include "core/install/Dependencies.h"
#include "core/install/InstallOperation.h"
#include "core/archive/SafeName.h"
#include "core/examples/EntryKey.h"
#include "core/catalogue/Limits.h"
#include "core/locallibs/FolderTree.h"
#include "core/platform/FolderExchange.h"
#include "core/platform/FileSystem.h"
#include "core/settings/AtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>

#include <optional>

namespace kit {
namespace {

FileResult result(const QString& file, Outcome outcome, const QString& reason = {})
{
    return FileResult{file, outcome, reason};
}

// Sizes are compared before reading, so a file of another length is never read; a missing path or
// a folder gives false and the bytes get staged.
bool sameBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return QFileInfo(path).isFile() && file.size() == bytes.size() &&
           file.open(QIODevice::ReadOnly) && file.readAll() == bytes;
}

// False when either file is missing, so stageIn copies; hashing happens only when the sizes agree.
bool sameFiles(const QString& a, const QString& b)
{
    const QFileInfo first(a), second(b);
    return first.isFile() && second.isFile() && first.size() == second.size() &&
           checksums::sha256OfFile(a) == checksums::sha256OfFile(b);
}

// The kit already holds `file` as the accepted checksums have it.
bool alreadyThere(const acceptance::Accepted& accepted, const QString& file, const QString& path)
{
    // Without loaded checksums, or when they do not name the file, this is never true, so the file
    // is downloaded again.
    return accepted.sums && accepted.sums->contains(file) && QFileInfo(path).isFile() &&
           checksums::mismatch(*accepted.sums, file, checksums::sha256OfFile(path)).isEmpty();
}

// kNew marks a staged copy beside its target; kPending names the list of staged files that
// switchOver writes before replacing anything.
const QString kNew = QStringLiteral(".corvalen-new");
const QString kPending = QStringLiteral(".corvalen-kit-pending");

// A checked archive from the archive folder into the kit under a temporary name, checked
// again there; it takes its place when the whole kit switches over.
FileResult stageIn(const acceptance::Accepted& accepted, const QString& file,
                   const QString& archive, const QString& target, QStringList& staged)
{
    // Identical content in the kit means nothing is written and the file is not added to `staged`,
    // so switchOver leaves it alone.
    if (sameFiles(archive, target))
        return result(file, Outcome::Unchanged);
    const QString temporary = target + kNew;
    // Clears a copy left by an earlier run, because QFile::copy refuses an existing destination.
    QFile::remove(temporary);
    if (!QFile::copy(archive, temporary))
        return result(file, Outcome::Failed,
                      QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(temporary)));
    // The copy is checked again in the kit folder, so a copy damaged on the way to the folder is
    // deleted instead of switched in.
    const QString wrong = acceptance::checkArchive(accepted, file, temporary);
    if (!wrong.isEmpty()) {
        QFile::remove(temporary);
        return result(file, Outcome::Failed, wrong);
    }
    // Only names in `staged` are replaced at the switch.
    staged << file;
    return result(file, Outcome::Copied);
}

FileResult stageBytes(const QString& folder, const QString& file, const QByteArray& bytes,
                      QStringList& staged)
{
    const QString path = QDir(folder).filePath(file);
    // Bytes equal to the published ones count as Unchanged and are not staged.
    if (sameBytes(path, bytes))
        return result(file, Outcome::Unchanged);
    QString error;
    if (!writeFileAtomically(path + kNew, bytes, &error))
        return result(file, Outcome::Failed, error);
    staged << file;
    return result(file, Outcome::Copied);
}

// Puts every staged file in place: the list of them is written first, so a run killed
// half way is finished by the next one and the kit never stays a mixture of two.
bool switchOver(const QString& folder, const QStringList& staged)
{
    const QString pending = QDir(folder).filePath(kPending);
    // One name per line. If this write fails, nothing has been replaced yet and the kit is
    // unchanged.
    if (!writeFileAtomically(pending, staged.join(QLatin1Char('\n')).toUtf8() + '\n'))
        return false;
    // Flushed so the list is on disk before the first replacement.
    platform::flushToDisk(folder);
    bool ok = true;
    for (const QString& file : staged) {
        const QString target = QDir(folder).filePath(file);
        // A name whose staged copy is gone is skipped, as when finishSwitch reruns a list that was
        // partly done. `&& ok` comes last so every file is still tried after a failure.
        if (QFileInfo::exists(target + kNew))
            ok = platform::replaceFile(target + kNew, target) && ok;
    }
    // The pending list is removed only when every replacement worked; otherwise the next make()
    // finishes the switch.
    if (ok)
        QFile::remove(pending);
    return ok;
}

// A switch a killed run left half done is completed before anything else.
void finishSwitch(const QString& folder)
{
    QFile pending(QDir(folder).filePath(kPending));
    // A missing pending file, or one that is a link, means there is nothing to finish.
    if (foldertree::isLink(pending.fileName()) || !pending.open(QIODevice::ReadOnly))
        return;
    QStringList staged;
    // At most 1 MiB is read. Only lines that are safe path components are kept, so a damaged list
    // cannot name anything outside the folder.
    for (const QByteArray& line : pending.read(1024 * 1024).split('\n')) {
        const QString file = QString::fromUtf8(line).trimmed();
        if (isSafePathComponent(file))
            staged << file;
    }
    pending.close();
    // The result is not checked; a failed switch keeps its pending file for the next run.
    switchOver(folder, staged);
}

// Whether the kit may replace `file` in the folder: nothing is there yet, or the kit put it
// there (its checksum list names it). Never a link, a folder or a user's own file.
QString ownProblem(const QString& folder, const std::optional<checksums::List>& kitList,
                   const QString& file)
{
    const QString path = QDir(folder).filePath(file);
    const QFileInfo info(path);
    // A link, or an existing entry that is not a regular file, is refused even for names the kit
    // would own.
    if (foldertree::isLink(path) || (info.exists() && !info.isFile()))
        return QStringLiteral("%1 是链接或文件夹，未覆盖").arg(QDir::toNativeSeparators(path));
    // The three catalogue files may always be replaced, whether or not the kit's list names them.
    const bool catalogueFile = file == QLatin1String("KU.txt") || file == checksums::kFileName ||
                               file == checksums::kSignatureName;
    // An existing file is refused when the list does not name it, or when there is no list. For
    // example, a user's own "notes.zip" is refused, while a name not yet present is allowed.
    if (info.exists() && !catalogueFile && !(kitList && kitList->contains(file)))
        return QStringLiteral("%1 不是离线库包里的文件，未覆盖：请换一个空文件夹或移走它")
            .arg(QDir::toNativeSeparators(path));
    return {};
}

} // namespace

QStringList chooseLibraries(const catalogue::Catalogue& catalogue, const QStringList& named,
                            const QString& thirdParty, bool withNeeds, QStringList* unknown)
{
    // graph.spelling gives the catalogue's spelling for a named library, so "led" comes back as it
    // is listed.
    const deps::Graph graph = deps::Graph::fromCatalogue(catalogue);
    QStringList libraries;
    if (!named.isEmpty()) {
        for (const QString& name : named) {
            if (graph.contains(name))
                libraries << graph.spelling(name);
            else if (unknown)
                *unknown << name;
        }
    } else if (!thirdParty.isEmpty()) {
        // With no names but a board folder, the result is the installed libraries in graph order.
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
    // Each library is appended after plan.extra, which is computed with nothing counted as
    // installed and with the list built so far passed in. A library already added as an earlier
    // one's need is skipped case-insensitively.
    for (const QString& library : libraries) {
        if (withTheirNeeds.contains(library, Qt::CaseInsensitive))
            continue;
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
    // De-duplicated by lower-case file name, keeping the first spelling: "Led" then "led" gives
    // only "Led.zip".
    const auto add = [&](const QString& name) {
        const QString file = name + QStringLiteral(".zip");
        if (!seen.contains(file.toLower())) {
            seen.insert(file.toLower());
            files << file;
        }
    };
    for (const QString& library : libraries)
        add(library);
    // Examples come from Example notices whose text parses to an entry key; an unsafe key is left
    // out.
    for (const catalogue::Event& event : catalogue.notices()) {
        if (event.kind != catalogue::Event::Kind::Example)
            continue;
        if (const auto entry = entrykey::parse(event.text);
            entry && isSafePathComponent(entry->key))
            add(entry->key);
    }
    return files;
}

BoardArchives boardArchives(const catalogue::Catalogue& catalogue, const QStringList& libraries,
                            const QString& thirdParty)
{
    BoardArchives chosen;
    for (const QString& library : libraries) {
        const versions::Offer offer = versions::offer(catalogue, library);
        const auto installed = libraryops::installedVersion(thirdParty, library);
        // The installed version is used when known and non-empty, else the current one. Example:
        // installed 2.3 and offered, so 2.3's archive is carried; if 2.3 is not offered, the
        // library goes to `unavailable` with the current version and no file.
        const QString version = installed && !installed->isEmpty() ? *installed : offer.current;
        if (!offer.offers(version)) {
            chosen.unavailable.append({library, version, offer.current});
            continue;
        }
        chosen.described << library + QLatin1Char(' ') + version;
        chosen.files << offer.archiveFor(library, version);
    }
    // The examples, as a kit of named libraries has them.
    for (const QString& file : archiveFiles(catalogue, {})) {
        if (!chosen.files.contains(file, Qt::CaseInsensitive))
            chosen.files << file;
    }
    return chosen;
}

QString describe(const VersionDifference& difference)
{
    return QStringLiteral("%1：本机 %2，库服务器已不再提供这个版本，离线库包中将是 %3")
        .arg(difference.library, difference.installed, difference.inKit);
}

QList<FileResult> make(QNetworkAccessManager& network, const libraryops::Place& place,
                       const acceptance::Accepted& accepted, const QStringList& files,
                       const QString& folder, const Hooks& hooks)
{
    QList<FileResult> results;
    // A failure here is reported as a single result with an empty file name; the other setup
    // failures below are reported the same way.
    if (!QDir().mkpath(folder)) {
        results << result(
            QString(), Outcome::Failed,
            QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(folder)));
        return results;
    }
    // A folder this account cannot write (a write-protected stick), or the download
    // folder: said before anything is downloaded.
    QDir().mkpath(place.paths.archiveFolder());
    for (const QString& needed : {folder, place.paths.archiveFolder()}) {
        if (!foldertree::canWrite(needed)) {
            results << result(QString(), Outcome::Failed, foldertree::noPermissionText(needed));
            return results;
        }
    }
    // One kit at a time in a folder; the other run is told, not mixed in.
    QLockFile lock(QDir(folder).filePath(QStringLiteral(".corvalen-kit.lock")));
    // takeLock fails while another live program holds the lock.
    if (!foldertree::takeLock(lock)) {
        results << result(QString(), Outcome::Failed,
                          QStringLiteral("另一个程序正在写入离线库包 %1，请等它完成后重试")
                              .arg(QDir::toNativeSeparators(folder)));
        return results;
    }
    // The interrupted switch is finished before the list is read, so kitList matches what is now
    // in the folder.
    finishSwitch(folder);
    std::optional<checksums::List> kitList;
    {
        QFile listFile(QDir(folder).filePath(checksums::kFileName));
        // With no list, or a linked one, kitList stays empty and only absent names and catalogue
        // files may be written; the read is capped at the catalogue limit.
        if (!foldertree::isLink(listFile.fileName()) && listFile.open(QIODevice::ReadOnly))
            kitList = checksums::parse(listFile.read(limits::kMaxCatalogueBytes));
    }
    QStringList staged;
    bool stopped = false;
    for (int i = 0; i < files.size(); ++i) {
        const QString& file = files[i];
        // `starting` is optional; false stops the run like a cancel.
        if (hooks.starting && !hooks.starting(i, int(files.size()), file)) {
            stopped = true;
            break;
        }
        const QString target = QDir(folder).filePath(file);
        // An unusable name fails only that file; the loop goes on.
        if (!isSafePathComponent(file)) {
            results << result(file, Outcome::Failed, QStringLiteral("名称不能用作文件名"));
            continue;
        }
        if (const QString notOurs = ownProblem(folder, kitList, file); !notOurs.isEmpty()) {
            results << result(file, Outcome::Failed, notOurs);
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
        // A cancelled transfer stops the whole run, while any other failure fails just that file.
        if (got.transfer.cancelled()) {
            stopped = true;
            break;
        }
        if (!got.transfer.ok) {
            // A checksum error already carries its own text; other errors get the download prefix.
            results << result(file, Outcome::Failed,
                              got.transfer.code == http::kVerifyError
                                  ? got.transfer.errorText
                                  : QStringLiteral("下载失败，") + http::errorLine(got.transfer));
            continue;
        }
        // downloadChecked leaves the checked archive in the archive folder, and stageIn copies it
        // from there.
        results << stageIn(accepted, file, QDir(place.paths.archiveFolder()).filePath(file),
                           target, staged);
    }
    // Catalogue files are never staged on a stop, and the results so far are returned.
    if (stopped) {
        // Cancelled: the kit stays as it was.
        for (const QString& file : staged)
            QFile::remove(QDir(folder).filePath(file) + kNew);
        return results;
    }
    // The catalogue files exactly as published, so the kit verifies as the server; they
    // switch over together with the archives.
    QList<QPair<QString, QByteArray>> catalogueFiles{
        {QStringLiteral("KU.txt"), acceptance::publishedCatalogue(accepted)}};
    if (!accepted.sumsText.isEmpty())
        catalogueFiles.append({checksums::kFileName, accepted.sumsText});
    if (!accepted.signatureText.isEmpty())
        catalogueFiles.append({checksums::kSignatureName, accepted.signatureText});
    for (const auto& [file, bytes] : catalogueFiles) {
        if (const QString notOurs = ownProblem(folder, kitList, file); !notOurs.isEmpty())
            results << result(file, Outcome::Failed, notOurs);
        else
            results << stageBytes(folder, file, bytes, staged);
    }
    // When the pending list was written, a failed switch leaves it for the next make() to finish.
    if (!switchOver(folder, staged))
        results << result(QString(), Outcome::Failed,
                          QStringLiteral("无法更新离线库包 %1，下次制作时会接着完成")
                              .arg(QDir::toNativeSeparators(folder)));
    return results;
}

} // namespace kit
