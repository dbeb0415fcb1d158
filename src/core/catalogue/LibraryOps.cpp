/*
 * Operations on the catalogue and on the libraries installed in the third-party folder.
 * storeCatalogue() saves a fetched catalogue with its checksum file. Installed::read() collects
 * the library folders, their readme versions and the holds. entries() joins these with the
 * catalogue's versions and withdrawals into one Entry per name with a Status. updatePlan() turns
 * entries into the names and text lines that an update and its confirmation use. compareVersions()
 * and statusOf() decide when a differing version counts as an update.
 */
#include "core/catalogue/LibraryOps.h"

#include "core/catalogue/Versions.h"
#include "core/host/Holds.h"

#include "core/catalogue/CatalogueParser.h"
#include "core/verify/Checksums.h"
#include "core/catalogue/LibraryInfo.h"
#include "core/catalogue/Limits.h"
#include "core/net/ServerAddress.h"
#include "core/settings/AtomicWrite.h"
#include "core/settings/ProfileFile.h"

#include "core/host/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace libraryops {

http::Options Place::downloadOptions()
{
    http::Options options;
    // Archive downloads use the program's download limit in place of the default body limit.
    options.maxBodyBytes = limits::kMaxDownloadBytes;
    return options;
}

bool storeCatalogue(const DataPaths& paths, const CatalogueFetch::Result& fetched)
{
    // A data folder whose "ku" was deleted gets it back.
    QDir().mkpath(QFileInfo(paths.catalogueCache()).path());
    const QString sums = paths.checksumCache();
    // When the fetch brought no checksums, an old checksum file is removed so it is not used with
    // the new catalogue; a failed write or removal fails the store before the catalogue is
    // written.
    const bool sumsStored = fetched.sums ? writeFileAtomically(sums, fetched.sumsText)
                                         : (!QFile::exists(sums) || QFile::remove(sums));
    return sumsStored &&
           writeFileAtomically(paths.catalogueCache(), fetched.catalogue.body + "\r\n");
}

std::optional<int> compareVersions(const QString& a, const QString& b)
{
    const auto numbers = [](const QString& text) -> std::optional<QList<qulonglong>> {
        QList<qulonglong> parts;
        for (const QString& part : text.trimmed().split(QLatin1Char('.'))) {
            bool ok = false;
            const qulonglong value = part.toULongLong(&ok);
            // Each part must start with a digit and convert whole, so "v1", "1.2b" or the empty
            // part in "1..2" make the whole version not comparable.
            if (!ok || part.isEmpty() || !part.at(0).isDigit())
                return std::nullopt;
            parts << value;
        }
        return parts;
    };
    const auto left = numbers(a);
    const auto right = numbers(b);
    if (!left || !right)
        return std::nullopt;
    // A missing part counts as 0, so "1.2" equals "1.2.0"; parts compare as numbers, so "1.9" is
    // lower than "1.10" because 9 < 10.
    for (qsizetype i = 0; i < qMax(left->size(), right->size()); ++i) {
        const qulonglong x = left->value(i), y = right->value(i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

Status statusOf(const QString& localVersion, const QString& remoteVersion)
{
    // Equal text means installed, even when the version is not numeric.
    if (localVersion == remoteVersion)
        return Status::Installed;
    // Example: local "1.10" and remote "1.9" give -1, so the status stays Installed; when either
    // version is not numeric, any difference is Updatable.
    const auto order = compareVersions(remoteVersion, localVersion);
    // Never offer an older version as an update.
    return order && *order < 0 ? Status::Installed : Status::Updatable;
}

QString statusText(Status status)
{
    switch (status) {
    case Status::Installed:
        return QStringLiteral("已安装");
    case Status::Updatable:
        return QStringLiteral("可更新");
    case Status::Held:
        return QStringLiteral("已锁定");
    case Status::Withdrawn:
        return QStringLiteral("已撤回");
    case Status::NotInstalled:
        break;
    }
    // NotInstalled and any value not handled above fall through to 未安装.
    return QStringLiteral("未安装");
}

QString statusText(const Entry& entry)
{
    switch (entry.status) {
    case Status::Held:
        // Shows the installed version, not heldVersion, after the label.
        return QStringLiteral("已锁定 ") + entry.localVersion;
    case Status::Withdrawn:
        return entry.withdrawnReason.isEmpty()
                   ? QStringLiteral("已撤回")
                   : QStringLiteral("已撤回：") + entry.withdrawnReason;
    default:
        return statusText(entry.status);
    }
}

UpdatePlan updatePlan(const QList<Entry>& entries)
{
    UpdatePlan plan;
    for (const Entry& entry : entries) {
        // A held entry is reported only when it would otherwise be updatable; isToBeUpdated()
        // excludes Held, so it never reaches names.
        if (entry.status == Status::Held &&
            statusOf(entry.localVersion, entry.remoteVersion) == Status::Updatable)
            plan.held << entry.name + QLatin1Char(' ') + entry.localVersion;
        if (!isToBeUpdated(entry.status))
            continue;
        plan.names << entry.name;
        if (entry.status == Status::Withdrawn)
            plan.withdrawn << entry.name;
        // Withdrawn entries show their status next to the old version: "X：1.0（已撤回：reason） → 1.1".
        const QString from =
            entry.status == Status::Withdrawn
                ? QStringLiteral("%1（%2）").arg(entry.localVersion, statusText(entry))
                : entry.localVersion;
        plan.changes << QStringLiteral("%1：%2 → %3").arg(entry.name, from, entry.remoteVersion);
    }
    return plan;
}

QString UpdatePlan::heldLine() const
{
    return held.isEmpty() ? QString()
                          : QStringLiteral("已锁定，未更新：") + held.join(QStringLiteral("、"));
}

bool isToBeUpdated(Status status)
{
    return status == Status::Updatable || status == Status::Withdrawn;
}

QList<Entry> entries(const QByteArray& catalogue, const QString& thirdPartyFolder)
{
    // The raw text is parsed once, and only folders named by libraries it lists are read.
    return entries(catalogue::Catalogue(catalogue), thirdPartyFolder);
}

QList<Entry> entries(const catalogue::Catalogue& catalogue, const QString& thirdPartyFolder)
{
    return entries(catalogue, catalogue.libraries(),
                   Installed::read(thirdPartyFolder, catalogue.libraries()));
}

QList<Entry> entries(const catalogue::Catalogue& catalogue, const QStringList& names,
                     const Installed& installed)
{
    // Version and withdrawal columns are keyed by lower-cased library name, which is how the last
    // entries() looks them up.
    return entries(names, catalogue.column(QStringLiteral("库版本")), installed,
                   catalogue.column(versions::withdrawnKey()));
}

std::optional<QString> installedVersion(const QString& thirdPartyFolder, const QString& library)
{
    QFile readme(QDir(thirdPartyFolder).filePath(library + QStringLiteral("/readme.txt")));
    // A readme.txt that is missing, is a folder or cannot be opened gives no version; only the
    // first kMaxReadmeBytes are read.
    if (!QFileInfo(readme.fileName()).isFile() || !readme.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList local =
        profile::readValues(readme.read(limits::kMaxReadmeBytes), library, libinfo::readmeKeys());
    // The readme must have a 库名 value in the library's section for the folder to count as
    // installed; its version may still be empty.
    if (local.value(0).isEmpty())
        return std::nullopt;
    return local.value(1);
}

Installed Installed::read(const QString& thirdPartyFolder)
{
    Installed installed;
    installed.folder = thirdPartyFolder;
    // An empty path returns an empty result without listing anything.
    if (thirdPartyFolder.isEmpty())
        return installed;
    // Every subfolder is listed; those without a usable readme stay in folders but get no version.
    installed.folders = folders::subFolders(thirdPartyFolder);
    installed.held = holds::read(thirdPartyFolder);
    for (const QString& name : installed.folders) {
        if (const auto version = installedVersion(thirdPartyFolder, name))
            installed.versions.insert(name, *version);
    }
    return installed;
}

Installed Installed::read(const QString& thirdPartyFolder, const QStringList& only)
{
    Installed installed;
    installed.folder = thirdPartyFolder;
    if (thirdPartyFolder.isEmpty())
        return installed;
    // One listing of the folder instead of a failed open per library it lacks.
    const QSet<QString> wanted(only.begin(), only.end());
    for (const QString& name :
         QDir(thirdPartyFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Names match case-sensitively against the list passed in.
        if (wanted.contains(name))
            installed.folders << name;
    }
    installed.held = holds::read(thirdPartyFolder);
    for (const QString& name : installed.folders) {
        if (const auto version = installedVersion(thirdPartyFolder, name))
            installed.versions.insert(name, *version);
    }
    return installed;
}

QList<Entry> entries(const QStringList& names, const QHash<QString, QString>& versions,
                     const Installed& installed, const QHash<QString, QString>& withdrawals)
{
    QList<Entry> result;
    result.reserve(names.size());
    for (const QString& name : names) {
        Entry entry;
        entry.name = name;
        entry.remoteVersion = versions.value(name.toLower());
        const auto local = installed.versions.constFind(name);
        // A name without an installed version keeps the Entry defaults and empty local fields.
        if (local != installed.versions.cend()) {
            entry.localVersion = *local;
            entry.status = statusOf(entry.localVersion, entry.remoteVersion);
            entry.heldVersion = holds::heldVersion(installed.held, name);
            // Any hold overrides Installed or Updatable, whatever version it holds.
            if (!entry.heldVersion.isEmpty())
                entry.status = Status::Held;
            // A withdrawn version is replaced even when held.
            const QString withdrawn = withdrawals.value(name.toLower());
            if (!withdrawn.isEmpty()) {
                for (const versions::Withdrawal& w : versions::parseWithdrawals(withdrawn)) {
                    // Only an exact text match with the installed version counts; when several
                    // match, the reason of the last one is kept.
                    if (w.version == entry.localVersion) {
                        entry.status = Status::Withdrawn;
                        entry.withdrawnReason = w.reason;
                    }
                }
            }
        }
        result.append(entry);
    }
    return result;
}

} // namespace libraryops
