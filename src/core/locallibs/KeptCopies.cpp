#include "core/locallibs/KeptCopies.h"

#include "core/classset/InstallRecord.h"
#include "core/host/Holds.h"

#include "core/catalogue/LibraryOps.h"
#include "core/catalogue/Limits.h"
#include "core/archive/SafeName.h"
#include "core/host/BoardData.h"
#include "core/locallibs/FolderTree.h"
#include "core/settings/ProfileFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace keptcopies {
namespace {

// Why a library folder that is a link is never replaced; empty when it is none.
QString linkRefusal(const QString& installedFolder)
{
    if (!foldertree::isLink(installedFolder))
        return {};
    return QStringLiteral("%1 是指向其他位置的链接，为免改动它所指的文件，未回退")
        .arg(QDir::toNativeSeparators(installedFolder));
}

constexpr QDir::Filters kFolders = QDir::Dirs | QDir::NoDotAndDotDot;
// A copy being moved in is named so until it is complete; list() never shows it.
const QString kIncoming = QStringLiteral(".incoming-");

QString versionOf(const QString& libraryFolder, const QString& library)
{
    QFile readme(QDir(libraryFolder).filePath(QStringLiteral("readme.txt")));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    return profile::readValue(readme.read(limits::kMaxReadmeBytes), library,
                              QStringLiteral("库版本"));
}

// A version as a folder name: what a folder cannot hold becomes "_"; a name that would
// be hidden or unsafe ("..", ".x", a device name) gets a prefix.
QString versionForName(const QString& version)
{
    static const QString unsafe = QStringLiteral("\\/:*?\"<>|-");
    QString name = version.trimmed().left(64);
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || unsafe.contains(c))
            c = QLatin1Char('_');
    }
    if (name.isEmpty())
        return QStringLiteral("未知");
    const QString prefixed = QStringLiteral("v_") + name;
    if (name.startsWith(QLatin1Char('.')))
        return isSafePathComponent(prefixed) ? prefixed : QStringLiteral("未知");
    return isSafePathComponent(name)       ? name
           : isSafePathComponent(prefixed) ? prefixed
                                           : QStringLiteral("未知");
}

// "<version>-<time>": the time orders the copies.
QString stampOf(const QString& name)
{
    return name.mid(name.lastIndexOf(QLatin1Char('-')) + 1);
}

QString nameVersionOf(const QString& name)
{
    return name.left(name.lastIndexOf(QLatin1Char('-')));
}

// A kept copy goes with the record beside it.
void removeCopy(const QString& path)
{
    foldertree::removeTree(path);
    QFile::remove(Copy{path, {}}.recordFile());
}

bool usable(const Owner& owner, const QString& library)
{
    return isSafePathComponent(owner.board) && isSafeLibraryName(library);
}

// The copy folders of a library, newest first: real folders only, never links.
QStringList copyNames(const QString& root)
{
    QStringList names;
    for (const QFileInfo& entry : QDir(root).entryInfoList(kFolders)) {
        const QString name = entry.fileName();
        if (!name.startsWith(QLatin1Char('.')) && name.contains(QLatin1Char('-')) &&
            !foldertree::isLink(entry.filePath()))
            names << name;
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return stampOf(a) > stampOf(b); });
    return names;
}

// Deletes the copies beyond kKept versions, oldest first; a copy of the installed version
// never counts, so reinstalling it never pushes the way back out.
void prune(const Owner& owner, const QString& library)
{
    const QString root = folder(owner, library);
    if (root.isEmpty())
        return;
    const QString installed =
        versionForName(libraryops::installedVersion(owner.thirdParty, library).value_or(QString()));
    int others = 0;
    for (const QString& name : copyNames(root)) {
        if (nameVersionOf(name) == installed)
            continue;
        if (++others > kKept)
            removeCopy(QDir(root).filePath(name));
    }
}

} // namespace

QString folder(const Owner& owner, const QString& library, bool create)
{
    if (!usable(owner, library))
        return {};
    const QString identity = boarddata::identity(owner.thirdParty, create);
    if (identity.isEmpty())
        return {};
    return QDir(owner.paths.recycleFolder())
        .filePath(owner.board + QLatin1Char('@') + identity + QLatin1Char('/') + library);
}

QList<Copy> list(const Owner& owner, const QString& library)
{
    const QString root = folder(owner, library);
    if (root.isEmpty())
        return {};
    QList<Copy> copies;
    for (const QString& name : copyNames(root)) {
        const QString path = QDir(root).filePath(name);
        const QString version = versionOf(path, library);
        copies.append({path, version.isEmpty() ? nameVersionOf(name) : version});
    }
    return copies;
}

std::optional<Copy> wayBack(const Owner& owner, const QString& library)
{
    const auto installed = libraryops::installedVersion(owner.thirdParty, library);
    if (!installed)
        return std::nullopt;
    for (const Copy& copy : list(owner, library)) {
        if (copy.version != *installed)
            return copy;
    }
    return std::nullopt;
}

QString keep(const Owner& owner, const QString& library, const QString& oldCopy, How how)
{
    if (!usable(owner, library))
        return QStringLiteral("板卡或库名称不能用作文件夹名");
    if (foldertree::isLink(oldCopy))
        return QStringLiteral("%1 是链接，不保留").arg(QDir::toNativeSeparators(oldCopy));
    const QString root = folder(owner, library, true);
    if (root.isEmpty() || !QDir().mkpath(root))
        return QStringLiteral("无法创建文件夹 %1")
            .arg(QDir::toNativeSeparators(root.isEmpty() ? boarddata::folder(owner.thirdParty)
                                                         : root));
    // Leftovers of a keep that was killed half way.
    for (const QString& stale :
         QDir(root).entryList({kIncoming + QLatin1Char('*')}, kFolders | QDir::Hidden))
        foldertree::removeTree(QDir(root).filePath(stale));
    const QString fullVersion = versionOf(oldCopy, library);
    const QString version = versionForName(fullVersion);
    QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    const QStringList before = copyNames(root);
    // Never older than the newest copy, whatever the clock did.
    if (!before.isEmpty() && stampOf(before.first()) >= stamp)
        stamp = QString::number(stampOf(before.first()).toLongLong() + 1);
    const QString target = QDir(root).filePath(version + QLatin1Char('-') + stamp);
    if (how == How::Copy || !QDir().rename(oldCopy, target)) {
        // A copy, or another file system: copy under a name list() skips, then rename.
        const QString incoming = QDir(root).filePath(kIncoming + stamp);
        const foldertree::Result copied =
            foldertree::copyInto(oldCopy, incoming, {}, foldertree::Links::Keep);
        if (!copied.ok || !QDir().rename(incoming, target)) {
            foldertree::removeTree(incoming);
            return copied.ok ? QStringLiteral("无法保存 %1").arg(QDir::toNativeSeparators(target))
                             : copied.error;
        }
    }
    // What the install of this version recorded goes with it, so that a class set can
    // tell a copy still whole from one a student changed before it was kept.
    const auto record = installrecord::read(owner.thirdParty, library);
    if (record && record->version == fullVersion)
        QFile::copy(installrecord::fileOf(owner.thirdParty, library), Copy{target, {}}.recordFile());
    // One copy per version: the older copies of this version go once the new one is in.
    for (const QString& name : before) {
        if (nameVersionOf(name) == version)
            removeCopy(QDir(root).filePath(name));
    }
    prune(owner, library);
    return {};
}

std::optional<installrecord::Record> intactRecord(const Copy& copy)
{
    const auto record = installrecord::readFile(copy.recordFile());
    if (!record || record->version != copy.version || record->archiveSha256.isEmpty() ||
        installrecord::compareFolder(copy.path, *record).any())
        return std::nullopt;
    return record;
}

Rollback rollback(const Owner& owner, const QString& library)
{
    const std::optional<Copy> back = wayBack(owner, library);
    Rollback result;
    result.error = linkRefusal(QDir(owner.thirdParty).filePath(library));
    if (!back && result.error.isEmpty()) {
        result.nothingKept = true;
        result.error = libraryops::installedVersion(owner.thirdParty, library)
                           ? QStringLiteral("【%1】在【%2】中没有可回退的版本").arg(library, owner.board)
                           : QStringLiteral("【%1】没有安装在【%2】中").arg(library, owner.board);
    }
    return result.error.isEmpty() ? restore(owner, library, *back) : result;
}

Rollback restore(const Owner& owner, const QString& library, const Copy& copy)
{
    Rollback result;
    const QString installedFolder = QDir(owner.thirdParty).filePath(library);
    result.error = linkRefusal(installedFolder);
    if (!result.error.isEmpty())
        return result;
    const auto installed = libraryops::installedVersion(owner.thirdParty, library);
    const std::optional<installrecord::Record> intact = intactRecord(copy);
    const foldertree::Staging staging(owner.thirdParty, QStringLiteral("rollback"));
    if (!staging.isValid()) {
        result.error = staging.error();
        return result;
    }
    // A copy, not a move: until the swap the kept copy stays where it is.
    const foldertree::Result copied = foldertree::copyInto(
        copy.path, QDir(staging.path()).filePath(library), {}, foldertree::Links::Keep);
    if (!copied.ok) {
        result.error = copied.error;
        return result;
    }
    // The version in place is kept before it is replaced: a kill after the swap loses
    // nothing.
    if (installed) {
        if (const QString notKept = keep(owner, library, installedFolder, How::Copy);
            !notKept.isEmpty()) {
            result.error = QStringLiteral("无法保留当前版本，未回退：") + notKept;
            return result;
        }
    }
    const foldertree::Result swapped =
        foldertree::installInto(staging.path(), foldertree::resolved(owner.thirdParty), {}, false);
    if (!swapped.ok) {
        result.error = swapped.error;
        return result;
    }
    removeCopy(copy.path);
    prune(owner, library);
    result.ok = true;
    result.version = copy.version;
    result.replaced = installed.value_or(QString());
    if (!result.version.isEmpty())
        holds::set(owner.thirdParty, library, result.version, &result.holdProblem);
    // The files put back are what this board now has of the library; a copy still as its
    // install left it keeps the archive it came from.
    QByteArray archive;
    QHash<QString, QByteArray> known; // the files of an intact copy: not read again
    if (intact) {
        archive = intact->archiveSha256;
        for (const installrecord::File& file : intact->files)
            known.insert(file.path, file.sha256);
    }
    installrecord::write(owner.thirdParty, library, result.version, archive, known);
    return result;
}

QString Rollback::doneText() const
{
    if (!holdProblem.isEmpty())
        return QStringLiteral("已回退到 %1 版，但未能锁定（%2）：全部更新会再次更新它")
            .arg(version, holdProblem);
    return QStringLiteral("已回退到 %1 版并锁定；解除锁定后可再次更新").arg(version);
}

} // namespace keptcopies
