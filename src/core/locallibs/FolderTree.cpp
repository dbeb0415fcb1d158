#include "core/locallibs/FolderTree.h"

#include "core/platform/FolderExchange.h"
#include "core/platform/FileSystem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace foldertree {
namespace {

constexpr QDir::Filters kEverything =
    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
const QString kStagingPrefix = QStringLiteral(".corvalen-");
const QString kAsideSuffix = QStringLiteral(".corvalen-old");
const QString kLockSuffix = QStringLiteral(".lock");
// Written into every staging folder when it is made: the proof that a folder of that name
// is the program's own and may be cleaned up. A user's ".corvalen-notes" has none.
const QString kMarkerName = QStringLiteral(".corvalen-staging");
const QByteArray kMarkerText = QByteArrayLiteral("Corvalen staging folder; removed when done.\n");

// ".corvalen-<kind>-<hex>", exactly as Staging names them.
bool hasStagingForm(const QString& name)
{
    static const QRegularExpression form(QStringLiteral("^\\.corvalen-[a-z]+-[0-9a-f]{1,8}$"));
    return form.match(name).hasMatch();
}

bool isLink(const QFileInfo& entry)
{
    return entry.isSymLink() || entry.isJunction() || entry.isShortcut();
}

// A link goes as a link: QFile removes a symbolic link to a folder on Linux, rmdir a
// junction or folder link on Windows; neither touches what it points to.
bool removeLink(const QString& path)
{
    return QFile::remove(path) || QDir().rmdir(path);
}

// A staging folder this program made: the right name, a real folder (never a link to
// elsewhere) holding the marker as a regular file with the marker's text.
bool isOwnStaging(const QFileInfo& entry)
{
    if (!hasStagingForm(entry.fileName()) || isLink(entry) || !entry.isDir())
        return false;
    const QFileInfo marker(QDir(entry.filePath()).filePath(kMarkerName));
    if (isLink(marker) || !marker.isFile() || marker.size() != kMarkerText.size())
        return false;
    QFile file(marker.filePath());
    return file.open(QIODevice::ReadOnly) && file.readAll() == kMarkerText;
}

// A staging folder killed between its creation and the end of its marker: nothing in it
// but a beginning of the marker. Removing it loses nothing, whoever made it.
bool isUnfinishedStaging(const QFileInfo& entry)
{
    if (!hasStagingForm(entry.fileName()) || isLink(entry) || !entry.isDir())
        return false;
    const QFileInfoList inside = QDir(entry.filePath()).entryInfoList(kEverything);
    if (inside.isEmpty())
        return true;
    if (inside.size() != 1 || inside.first().fileName() != kMarkerName || isLink(inside.first()) ||
        !inside.first().isFile() || inside.first().size() > kMarkerText.size())
        return false;
    QFile file(inside.first().filePath());
    return file.open(QIODevice::ReadOnly) && kMarkerText.startsWith(file.readAll());
}

Result failure(const QString& text)
{
    return Result{false, text, false, {}};
}

Result cancelled()
{
    return Result{false, QStringLiteral("已取消"), true, {}};
}

// Only what an install may carry: real folders and regular files, never links,
// pipes, sockets or devices (copying a pipe would wait for ever).
bool isPlainFolder(const QFileInfo& entry)
{
    return entry.isDir() && !entry.isSymLink();
}

bool isPlainFile(const QFileInfo& entry)
{
    return entry.isFile() && !entry.isSymLink();
}

struct Counter
{
    const Progress& progress;
    Links links = Links::LeaveOut;
    qint64 bytes = 0;
    qint64 entries = 0;

    bool step(qint64 moreBytes)
    {
        bytes += moreBytes;
        ++entries;
        return !progress || progress(bytes, entries);
    }
};

Result copyTree(const QString& from, const QString& to, Counter& counter)
{
    if (!QFileInfo(to).isDir() && !QDir().mkpath(to))
        return failure(QStringLiteral("无法创建文件夹 %1").arg(to));
    const QDir source(from);
    if (!source.exists())
        return failure(QStringLiteral("找不到文件夹 %1").arg(from));
    for (const QFileInfo& entry : source.entryInfoList(kEverything)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (isLink(entry)) {
            if (counter.links == Links::Keep && !QFileInfo::exists(target) &&
                !QFileInfo(target).isSymLink())
                platform::copyLink(entry.filePath(), target);
            continue;
        }
        if (isPlainFolder(entry)) {
            const Result inner = copyTree(entry.filePath(), target, counter);
            if (!inner.ok)
                return inner;
            continue;
        }
        if (!isPlainFile(entry))
            continue;
        QFile file(entry.filePath());
        if (QFileInfo::exists(target) && !QFile::remove(target))
            return failure(QStringLiteral("无法替换 %1").arg(target));
        if (!file.copy(target))
            return failure(
                QStringLiteral("无法复制 %1：%2").arg(entry.filePath(), file.errorString()));
        if (!counter.step(entry.size()))
            return cancelled();
    }
    return Result{true, {}, false, {}};
}

// Copies into `to` everything below `from` that `to` does not have yet. Where one has a
// file and the other a folder of the same name, the update is refused: the installed one
// may be the user's own, and it would be lost.
Result addMissing(const QString& from, const QString& to, Counter& counter)
{
    for (const QFileInfo& entry : QDir(from).entryInfoList(kEverything)) {
        const QString target = QDir(to).filePath(entry.fileName());
        const QFileInfo existing(target);
        if (isLink(entry)) {
            // A link the user made inside the library stays a link.
            if (!existing.exists() && !existing.isSymLink())
                platform::copyLink(entry.filePath(), target);
            continue;
        }
        if (isPlainFolder(entry)) {
            if (existing.exists() && !existing.isDir())
                return failure(QStringLiteral("新版本在 %1 处是文件，而已安装的是同名文件夹（可能是你自己的），"
                                              "未更新：请先移走或改名这个文件夹")
                                   .arg(QDir::toNativeSeparators(entry.filePath())));
            if (!existing.exists() && !QDir().mkdir(target))
                return failure(QStringLiteral("无法创建文件夹 %1").arg(target));
            const Result inner = addMissing(entry.filePath(), target, counter);
            if (!inner.ok)
                return inner;
        } else if (isPlainFile(entry)) {
            if (existing.isDir())
                return failure(QStringLiteral("新版本在 %1 处是文件夹，而已安装的是同名文件（可能是你自己的），"
                                              "未更新：请先移走或改名这个文件")
                                   .arg(QDir::toNativeSeparators(entry.filePath())));
            if (existing.exists())
                continue;
            if (!QFile::copy(entry.filePath(), target))
                return failure(QStringLiteral("无法保留原有文件 %1").arg(entry.filePath()));
            if (!counter.step(entry.size()))
                return cancelled();
        }
    }
    return Result{true, {}, false, {}};
}

// A rename of a library folder, tried again for a while where another program's open file
// can block it (Windows: a scanner looking at a new file, Varnoa with the library open).
bool renameFolder(const QString& from, const QString& to)
{
#ifdef Q_OS_WIN
    const bool heldFilesBlock = true;
#else
    const bool heldFilesBlock = bool(testing::renameHeld);
#endif
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const bool held = testing::renameHeld && testing::renameHeld(from);
        if (!held && QDir().rename(from, to))
            return true;
        if (!heldFilesBlock || waited.elapsed() >= kHeldFileRetryMs)
            return false;
        QThread::msleep(100);
    }
}

// Puts the folder `fresh` (inside a staging folder) in place of `target`; the old
// version ends up inside the staging folder and goes with it.
bool swapIn(const QString& fresh, const QString& target)
{
    switch (testing::forceTwoRenames ? platform::Exchange::Unsupported
                                     : platform::exchangeFolders(fresh, target)) {
    case platform::Exchange::Done:
        return true;
    case platform::Exchange::Failed:
        return false;
    case platform::Exchange::Unsupported:
        break;
    }
    // Two renames. The old version is moved aside inside the staging folder first; a
    // program killed between the two renames leaves it there, and recoverInterrupted()
    // puts it back.
    const QString aside = fresh + kAsideSuffix;
    if (!renameFolder(target, aside))
        return false;
    if (testing::betweenRenames)
        testing::betweenRenames();
    if (!renameFolder(fresh, target)) {
        renameFolder(aside, target);
        return false;
    }
    return true;
}

// Finishes what a killed install left in its staging folder: a library moved aside whose
// new version never arrived goes back in place. Returns false when that failed.
bool putBackAside(const QString& staging, const QString& parent)
{
    bool ok = true;
    for (const QFileInfo& entry :
         QDir(staging).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!entry.fileName().endsWith(kAsideSuffix) || isLink(entry))
            continue;
        const QString name = entry.fileName().chopped(kAsideSuffix.size());
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
            continue;
        const QString target = QDir(parent).filePath(name);
        const QFileInfo now(target);
        if (now.isDir() && !now.isSymLink())
            continue; // the new version arrived: the old one may go
        if (now.exists() || !QDir().rename(entry.filePath(), target))
            ok = false; // keep it for a later attempt
    }
    return ok;
}

// Removes a staging folder of the program's own, its marker last: a program killed
// meanwhile leaves a folder the next clean-up still recognises.
void removeStaging(const QString& staging)
{
    const QDir folder(staging);
    for (const QFileInfo& entry : folder.entryInfoList(kEverything)) {
        if (entry.fileName() == kMarkerName)
            continue;
        if (entry.isDir() && !isLink(entry))
            removeTree(entry.filePath());
        else if (isLink(entry))
            removeLink(entry.filePath());
        else
            QFile::remove(entry.filePath());
    }
    QFile::remove(folder.filePath(kMarkerName));
    QDir().rmdir(staging);
}

bool writeMarker(const QString& staging)
{
    QFile marker(QDir(staging).filePath(kMarkerName));
    return marker.open(QIODevice::NewOnly) && marker.write(kMarkerText) == kMarkerText.size() &&
           marker.flush();
}

} // namespace

bool takeLock(QLockFile& lock)
{
    lock.setStaleLockTime(0); // stale only when its program is gone, however old
    if (lock.tryLock(0))
        return true;
    qint64 pid = 0;
    QString host, app;
    if (lock.getLockInfo(&pid, &host, &app))
        return false;
    lock.removeStaleLockFile();
    return lock.tryLock(0);
}

bool isStagingName(const QString& name)
{
    return name.startsWith(kStagingPrefix);
}

namespace testing {
bool forceTwoRenames = false;
std::function<void()> betweenRenames;
std::function<bool(const QString&)> renameHeld;
} // namespace testing

Result copyInto(const QString& from, const QString& to, const Progress& progress, Links links)
{
    Counter counter{progress, links};
    return copyTree(from, to, counter);
}

Result installInto(const QString& from, const QString& to, const Progress& progress, bool merge)
{
    QFileInfoList entries = QDir(from).entryInfoList(kEverything);
    entries.removeIf([](const QFileInfo& entry) { return entry.fileName() == kMarkerName; });
    // Every target is checked before anything moves: all or nothing.
    for (const QFileInfo& entry : entries) {
        const QFileInfo existing(QDir(to).filePath(entry.fileName()));
        // A library folder that is a link (to an author's working copy, say) is never
        // swapped, merged into or kept: what it points to is not ours.
        if (isLink(existing))
            return failure(QStringLiteral("%1 是指向其他位置的链接，为免改动它所指的文件，"
                                          "未作任何更改：请先移走这个链接")
                               .arg(QDir::toNativeSeparators(existing.filePath())));
        if (entry.isDir() && existing.exists() && !existing.isDir())
            return failure(QStringLiteral("%1 已存在且不是文件夹").arg(existing.filePath()));
        if (!entry.isDir() && existing.isDir())
            return failure(QStringLiteral("%1 已存在且是文件夹").arg(existing.filePath()));
    }
    Counter counter{progress};
    for (const QFileInfo& entry : entries) {
        const QString target = QDir(to).filePath(entry.fileName());
        const QFileInfo existing(target);
        if (merge && entry.isDir() && existing.exists()) {
            const Result merged = addMissing(target, entry.filePath(), counter);
            if (!merged.ok)
                return merged;
        }
    }
    // The new files are complete on disk before any of them replaces an old one.
    platform::flushToDisk(from);
    QStringList replaced;
    for (const QFileInfo& entry : entries) {
        const QString target = QDir(to).filePath(entry.fileName());
        const QFileInfo existing(target);
        if (entry.isDir()) {
            if (!existing.exists()) {
                if (!QDir().rename(entry.filePath(), target))
                    return failure(QStringLiteral("无法移动到 %1").arg(target));
            } else if (!swapIn(entry.filePath(), target)) {
                return failure(QStringLiteral("无法替换 %1：其中的文件可能正被其他程序使用（例如 Varnoa "
                                              "或杀毒软件），请关闭后重试")
                                   .arg(QDir::toNativeSeparators(target)));
            } else {
                // After an exchange the old version sits where the new one was; after
                // two renames, beside it.
                const QString aside = entry.filePath() + kAsideSuffix;
                replaced << (QFileInfo(aside).isDir() ? aside : entry.filePath());
            }
            continue;
        }
        // QFile::rename refuses an existing target; remove it first.
        if (!QFile::rename(entry.filePath(), target)) {
            if (!QFile::remove(target) || !QFile::rename(entry.filePath(), target))
                return failure(QStringLiteral("无法替换 %1").arg(target));
        }
    }
    return Result{true, {}, false, replaced};
}

void recoverInterrupted(const QString& parent)
{
    const QDir folder(parent);
    // Only folders proven to be the program's own; links are never followed, and a
    // folder of that name without the marker is the user's and stays untouched.
    for (const QFileInfo& entry : folder.entryInfoList(
             {kStagingPrefix + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::System)) {
        const bool own = isOwnStaging(entry);
        if (!own && !isUnfinishedStaging(entry))
            continue;
        QLockFile lock(entry.filePath() + kLockSuffix);
        if (!takeLock(lock))
            continue; // another running install owns it
        if (!own) {
            QFile::remove(QDir(entry.filePath()).filePath(kMarkerName));
            QDir().rmdir(entry.filePath()); // only ever an empty folder
            lock.unlock();
            continue;
        }
        if (putBackAside(entry.filePath(), parent))
            removeStaging(entry.filePath());
        lock.unlock();
    }
    // Locks whose folder is already gone (killed just before or after its folder's life):
    // only regular files of the staging form holding a lock's content.
    for (const QFileInfo& entry : folder.entryInfoList(
             {kStagingPrefix + QLatin1Char('*') + kLockSuffix}, QDir::Files | QDir::Hidden)) {
        const QString owner = entry.filePath().chopped(kLockSuffix.size());
        if (isLink(entry) || !hasStagingForm(QFileInfo(owner).fileName()) ||
            QFileInfo::exists(owner) || QFileInfo(owner).isSymLink())
            continue;
        QLockFile lock(entry.filePath());
        qint64 pid = 0;
        QString host, app;
        if (!lock.getLockInfo(&pid, &host, &app) && entry.size() > 0)
            continue; // not a lock file at all
        if (takeLock(lock))
            lock.unlock(); // removes the file
    }
}

Staging::Staging(const QString& destination, const QString& kind)
{
    const QString parent = resolved(destination);
    recoverInterrupted(parent);
    const QString prefix = kStagingPrefix + kind + QLatin1Char('-');
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString path = QDir(parent).filePath(
            prefix + QString::number(QRandomGenerator::global()->generate() % 0x1000000, 16));
        // The lock comes first, so no other program ever sees the folder unlocked.
        auto lock = std::make_unique<QLockFile>(path + kLockSuffix);
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0) || QFileInfo::exists(path))
            continue;
        if (!QDir().mkdir(path) || !writeMarker(path)) {
            removeTree(path);
            m_error = QStringLiteral("无法在 %1 中创建文件夹").arg(parent);
            return;
        }
        m_path = path;
        m_lock = std::move(lock);
        return;
    }
    m_error = QStringLiteral("无法在 %1 中创建文件夹").arg(parent);
}

Staging::~Staging()
{
    // A library moved aside whose swap failed goes back first; if even that fails, the
    // folder stays for recoverInterrupted() at the next install or start.
    if (!m_path.isEmpty() && putBackAside(m_path, QFileInfo(m_path).path()))
        removeStaging(m_path);
}

QString resolved(const QString& path)
{
    QFileInfo info(path);
    QStringList missing;
    while (!info.exists() && !info.isRoot() && info.absoluteFilePath() != info.absolutePath()) {
        missing.prepend(info.fileName());
        info = QFileInfo(info.absolutePath());
    }
    QString base = info.canonicalFilePath();
    if (base.isEmpty())
        base = info.absoluteFilePath();
    for (const QString& part : missing)
        base = QDir(base).filePath(part);
    return QDir::cleanPath(base);
}

bool canWrite(const QString& folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".corvalen-probe-XXXXXX")));
    if (!probe.open() || probe.write("probe", 5) != 5 || !probe.flush())
        return false;
    return QFileInfo(probe.fileName()).size() == 5;
}

QString noPermissionText(const QString& folder)
{
    return QStringLiteral("没有写入【%1】的权限：请用管理员账户运行，或请管理员为该文件夹授予写入权限")
        .arg(QDir::toNativeSeparators(folder));
}

bool isLink(const QString& path)
{
    return isLink(QFileInfo(path));
}

bool removeTree(const QString& path)
{
    const QFileInfo top(path);
    if (isLink(top))
        return removeLink(path);
    if (!top.exists())
        return true;
    if (!top.isDir())
        return QFile::remove(path);
    bool ok = true;
    for (const QFileInfo& entry : QDir(path).entryInfoList(kEverything)) {
        if (isLink(entry))
            ok = removeLink(entry.filePath()) && ok;
        else if (entry.isDir())
            ok = removeTree(entry.filePath()) && ok;
        else if (!QFile::remove(entry.filePath())) {
            // A read-only file (a library unpacked from a CD, a file marked so on Windows).
            QFile::setPermissions(entry.filePath(),
                                  QFile::permissions(entry.filePath()) | QFile::WriteOwner);
            ok = QFile::remove(entry.filePath()) && ok;
        }
    }
    return QDir().rmdir(path) && ok;
}

bool isInside(const QString& inner, const QString& outer)
{
    const QString a = resolved(inner);
    const QString b = resolved(outer);
    return a == b || a.startsWith(b.endsWith(QLatin1Char('/')) ? b : b + QLatin1Char('/'));
}

} // namespace foldertree
