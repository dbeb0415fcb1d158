/*
 * Records what an install left in a library folder and later tells how the folder has drifted from
 * that record. write() walks the folder's regular files in path order, takes each checksum from
 * `known` or reads the file, and replaces the record file under the board's data folder in one
 * atomic write. readFile() parses the tab-separated lines back. compareFolder() sets the current
 * folder against a Record and reads a file only when its size or time differ. Drift::text() joins
 * the three name lists into one message.
 */
#include "core/classset/InstallRecord.h"

#include "core/verify/Checksums.h"
#include "core/host/BoardData.h"
#include "core/platform/FileSystem.h"
#include "core/settings/AtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace installrecord {
namespace {

// A record longer than this is parsed only up to this many bytes.
constexpr qint64 kMaxRecordBytes = 64 * 1024 * 1024;

// The regular files of a library folder, links never followed, sorted by path.
QList<platform::TreeFile> filesOf(const QString& folder)
{
    QList<platform::TreeFile> files = platform::regularFiles(folder);
    // Sorting by path gives the record a stable line order, whatever order the listing returned.
    std::sort(files.begin(), files.end(),
              [](const platform::TreeFile& a, const platform::TreeFile& b) { return a.path < b.path; });
    return files;
}

QString join(const QStringList& names)
{
    // Example: seven names give the first five joined by "、" followed by " 等 7 个".
    constexpr int kNamed = 5;
    QString text = names.mid(0, kNamed).join(QStringLiteral("、"));
    if (names.size() > kNamed)
        text += QStringLiteral(" 等 %1 个").arg(names.size());
    return text;
}

} // namespace

QString fileOf(const QString& thirdParty, const QString& library)
{
    return QDir(boarddata::folder(thirdParty))
        .filePath(QStringLiteral("installed/") + library + QStringLiteral(".txt"));
}

QString write(const QString& thirdParty, const QString& library, const QString& version,
              const QByteArray& archiveSha256, const QHash<QString, QByteArray>& known)
{
    const QString folder = QDir(thirdParty).filePath(library);
    QByteArray text = "version\t" + version.toUtf8() + "\narchive\t" + archiveSha256 + '\n';
    for (const platform::TreeFile& file : filesOf(folder)) {
        const QString path = folder + QLatin1Char('/') + file.path;
        // Keys of `known` are paths relative to the library folder, the same form as file.path.
        const auto taken = known.constFind(file.path);
        const QByteArray sha = taken != known.cend() ? *taken : checksums::sha256OfFile(path);
        // An empty checksum means the file could not be read; the whole write stops and no record
        // file is written or replaced.
        if (sha.isEmpty())
            return QStringLiteral("无法读取 %1").arg(QDir::toNativeSeparators(path));
        // One line per file: "file", size, mtime, checksum and path, tab-separated, with the path
        // as the fifth field.
        text += "file\t" + QByteArray::number(file.size) + '\t' +
                QByteArray::number(file.mtimeMs) + '\t' + sha + '\t' + file.path.toUtf8() + '\n';
    }
    const QString path = fileOf(thirdParty, library);
    // The "installed" folder is created first; the record replaces any earlier one only as a
    // whole.
    if (!QDir().mkpath(QFileInfo(path).path()) || !writeFileAtomically(path, text))
        return QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(path));
    return {};
}

std::optional<Record> read(const QString& thirdParty, const QString& library)
{
    return readFile(fileOf(thirdParty, library));
}

std::optional<Record> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Record record;
    bool versioned = false;
    // Lines with an unknown tag or the wrong field count are skipped; a later "version" or
    // "archive" line overrides an earlier one.
    for (const QByteArray& line : file.read(kMaxRecordBytes).split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.value(0) == "version" && parts.size() == 2) {
            record.version = QString::fromUtf8(parts[1]);
            versioned = true;
        } else if (parts.value(0) == "archive" && parts.size() == 2) {
            record.archiveSha256 = parts[1];
        } else if (parts.value(0) == "file" && parts.size() == 5) {
            record.files.append({QString::fromUtf8(parts[4]), parts[1].toLongLong(),
                                 parts[2].toLongLong(), parts[3]});
        }
    }
    // A file with no well-formed version line is not taken as a record.
    if (!versioned)
        return std::nullopt;
    return record;
}

void forget(const QString& thirdParty, const QString& library)
{
    QFile::remove(fileOf(thirdParty, library));
}

QString Drift::text() const
{
    QStringList parts;
    if (!changed.isEmpty())
        parts << join(changed) + QStringLiteral(" 被修改");
    if (!missing.isEmpty())
        parts << join(missing) + QStringLiteral(" 缺失");
    if (!added.isEmpty())
        parts << join(added) + QStringLiteral(" 多出");
    return parts.join(QStringLiteral("；"));
}

Drift compare(const QString& thirdParty, const QString& library, const Record& record)
{
    return compareFolder(QDir(thirdParty).filePath(library), record);
}

Drift compareFolder(const QString& folder, const Record& record)
{
    Drift drift;
    QHash<QString, platform::TreeFile> present;
    for (const platform::TreeFile& file : platform::regularFiles(folder))
        present.insert(file.path, file);
    for (const File& recorded : record.files) {
        const auto found = present.constFind(recorded.path);
        if (found == present.cend()) {
            drift.missing << recorded.path;
            continue;
        }
        const platform::TreeFile& file = *found;
        // Example: a file touched but rewritten with the same bytes has the same size and a new
        // time, so it is hashed, the hash matches, and it is not reported; a size change is
        // reported without hashing.
        const bool untouched = file.size == recorded.size && file.mtimeMs == recorded.mtimeMs;
        if (!untouched &&
            (file.size != recorded.size ||
             checksums::sha256OfFile(folder + QLatin1Char('/') + recorded.path) != recorded.sha256))
            drift.changed << recorded.path;
        // Whatever remains in `present` after this loop was not recorded and becomes `added`.
        present.remove(recorded.path);
    }
    QStringList added = present.keys();
    added.sort();
    drift.added = added;
    return drift;
}

} // namespace installrecord
