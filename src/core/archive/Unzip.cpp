/*
 * Extracts an archive, from a path or from an open device, into a staging folder inside the
 * destination, then installs it with foldertree::installInto. extractAll runs the read loop: each
 * name is decoded and split by safeEntryPath, links and special files are refused, and files are
 * written by writeEntryData. writeEntryData hashes the bytes and reports them to a Budget that
 * enforces the Options bounds and polls progress. A library archive must hold only its own folder
 * before anything leaves staging.
 */
#include "core/archive/Unzip.h"

#include "core/platform/Sha256.h"

#include "core/archive/ArchiveFile.h"
#include "core/archive/ArchiveNames.h"
#include "core/archive/SafeName.h"

#include "core/locallibs/FolderTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace unzip {
namespace {

using ArchivePtr = std::unique_ptr<archive, int (*)(archive*)>;

QString archiveError(archive* a)
{
    const char* text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QStringLiteral("压缩包已损坏");
}

Result failure(const QString& text)
{
    return Result{false, text, false, {}};
}

// Keeps the running totals of one extraction against the options' bounds.
class Budget
{
public:
    // Holds a reference, so the Options must outlive the Budget; extractAll keeps both for one
    // whole read.
    explicit Budget(const Options& options) : m_options(options) {}

    // Before each entry.
    std::optional<Result> nextEntry()
    {
        // Counts before comparing: with maxEntries 3, the fourth header fails before anything of
        // it is written.
        if (++m_entries > m_options.maxEntries)
            return failure(QStringLiteral("压缩包中的条目超过 %1 个").arg(m_options.maxEntries));
        return progress();
    }

    // After each block written; `entryBytes` and `packedBytes` for the current entry.
    std::optional<Result> wrote(qint64 bytes, qint64 entryBytes, qint64 packedBytes)
    {
        m_bytes += bytes;
        if (m_bytes > m_options.maxUnpackedBytes)
            return failure(QStringLiteral("压缩包解压后超过 %1 MB")
                               .arg(m_options.maxUnpackedBytes / (1024 * 1024)));
        // The ratio is this entry's unpacked bytes against the raw archive bytes read since it
        // began, taken as at least 1. Entries up to ratioFloorBytes never trip it. With maxRatio
        // 100 and 4,096 bytes read, the entry fails once it passes 409,600 bytes.
        if (entryBytes > m_options.ratioFloorBytes &&
            entryBytes > m_options.maxRatio * qMax<qint64>(packedBytes, 1))
            return failure(
                QStringLiteral("压缩包的压缩比异常（超过 %1:1）").arg(m_options.maxRatio));
        // True when the total crosses a 1 MiB boundary: going from 1,048,000 to 1,049,000 bytes,
        // the shifted values change from 0 to 1.
        if ((m_bytes >> 20) != ((m_bytes - bytes) >> 20))
            return progress(); // about once per megabyte
        return std::nullopt;
    }

    qint64 entries() const { return m_entries; }

private:
    std::optional<Result> progress()
    {
        // A callback that returns false cancels the extraction, and the Result is marked
        // cancelled.
        if (m_options.progress && !m_options.progress(m_bytes, m_entries))
            return Result{false, QStringLiteral("已取消"), true, {}};
        return std::nullopt;
    }

    const Options& m_options;
    qint64 m_bytes = 0;
    qint64 m_entries = 0;
};

std::optional<Result> writeEntryData(archive* a, const QString& path, Budget& budget,
                                     QByteArray* sha256)
{
    platform::Sha256 hash;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failure(QStringLiteral("无法写入 %1：%2").arg(path, out.errorString()));
    static thread_local char buffer[256 * 1024];
    // archive_filter_bytes with -1 counts raw bytes read from the archive source, so the
    // difference from this start is the packed input the current entry has used so far.
    const qint64 packedStart = archive_filter_bytes(a, -1);
    qint64 written = 0;
    for (;;) {
        const la_ssize_t got = archive_read_data(a, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0)
            return failure(archiveError(a));
        if (out.write(buffer, got) != got)
            return failure(QStringLiteral("无法写入 %1：%2").arg(path, out.errorString()));
        hash.add(buffer, got);
        written += got;
        if (auto stop = budget.wrote(got, written, archive_filter_bytes(a, -1) - packedStart))
            return stop;
    }
    // The hash is handed out only after a successful flush, so `written` never records a file
    // whose last bytes could not be written.
    if (!out.flush())
        return failure(QStringLiteral("无法写入 %1：%2").arg(path, out.errorString()));
    *sha256 = hash.hex();
    return std::nullopt;
}

// A library archive holds the library's folder and nothing beside it.
Result checkLibraryLayout(const QDir& root, const QString& library)
{
    QStringList others;
    bool found = false;
    for (const QFileInfo& entry : root.entryInfoList(
             QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
        if (entry.fileName() == QLatin1String(".corvalen-staging"))
            continue; // the staging folder's own marker
        // The comparison is exact: an archive folder "foo" does not match the library "Foo" and is
        // listed among the others.
        if (entry.isDir() && entry.fileName() == library)
            found = true;
        else
            others << entry.fileName();
    }
    if (!found)
        return failure(others.isEmpty() ? QStringLiteral("压缩包里没有【%1】文件夹").arg(library)
                                        : QStringLiteral("压缩包里没有【%1】文件夹（有：%2）")
                                              .arg(library, others.join(QStringLiteral("、"))));
    // Finding the folder is not enough: an archive holding "Foo/" and "README.txt" fails here and
    // names README.txt.
    if (!others.isEmpty())
        return failure(QStringLiteral("压缩包里除了【%1】文件夹还有：%2")
                           .arg(library, others.join(QStringLiteral("、"))));
    return Result{true, {}, false, {}};
}

// Extracts every entry below `root`, refusing anything that is not a plain file or folder.
Result extractAll(const std::function<int(archive*)>& open, const QString& root,
                  const Options& options, QHash<QString, QByteArray>& written)
{
    // Created before the reader and kept to the end, so every name conversion libarchive makes on
    // this thread sees a UTF-8 locale.
    const archivenames::Utf8LocaleScope utf8Names;
    ArchivePtr a(archive_read_new(), archive_read_free);
    archive_read_support_format_all(a.get());
    archive_read_support_filter_all(a.get());
    archivenames::prepareReader(a.get());
    if (open(a.get()) != ARCHIVE_OK)
        return failure(archiveError(a.get()));

    const QDir base(root);
    Budget budget(options);
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(a.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK) // ARCHIVE_WARN too: a name that could not be converted
            return failure(archiveError(a.get()));
        if (auto stop = budget.nextEntry())
            return *stop;
        const QString name = archivenames::entryName(entry);
        const auto parts = safeEntryPath(name);
        // The program's own names stay its own: no archive may bring a staging folder.
        if (!parts || parts->first().startsWith(QLatin1String(".corvalen-"), Qt::CaseInsensitive))
            return failure(QStringLiteral("压缩包中有不安全的路径：%1").arg(name));
        const auto type = archive_entry_filetype(entry);
        // A hard link is refused even when its type is regular, and symbolic links and devices
        // fail the type test.
        if (archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
            return failure(
                QStringLiteral("压缩包中有不支持的条目（链接或特殊文件）：%1").arg(name));
        const QString relative = parts->join(QLatin1Char('/'));
        const QString target = base.filePath(relative);
        if (type == AE_IFDIR) {
            if (!base.mkpath(relative))
                return failure(QStringLiteral("无法创建文件夹 %1").arg(target));
            continue;
        }
        // Archives need not list folders before their files, so each file's parent folder is
        // created on its own.
        const QString folder = QFileInfo(target).path();
        if (!QDir().mkpath(folder))
            return failure(QStringLiteral("无法创建文件夹 %1").arg(folder));
        QByteArray sha256;
        if (auto stop = writeEntryData(a.get(), target, budget, &sha256))
            return *stop;
        // A name repeated in the archive truncates and rewrites the same file, and its hash
        // replaces the earlier one, so the last copy wins.
        written.insert(relative, sha256);
    }
    if (archive_read_close(a.get()) != ARCHIVE_OK)
        return failure(archiveError(a.get()));
    // A readable archive with no entries is a failure too, so nothing is installed from it.
    if (budget.entries() == 0)
        return failure(QStringLiteral("压缩包是空的或不是有效的压缩包"));
    if (!options.libraryName.isEmpty())
        return checkLibraryLayout(base, options.libraryName);
    return Result{true, {}, false, {}};
}

} // namespace

// Normalises separators, drops one trailing separator, then tests each component. "a\b/" gives
// ["a", "b"], while "a//b" and "a//" both leave an empty component and fail; "C:x" fails on the
// colon.
std::optional<QStringList> safeEntryPath(const QString& name)
{
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (!isSafePathComponent(part))
            return std::nullopt;
    }
    return parts;
}

namespace {

Result unpackInto(const std::function<int(archive*)>& open, const QString& extractPath,
                  const Options& options)
{
    const QFileInfo destination(extractPath);
    // Uses mkdir, not mkpath, so a missing parent makes this fail instead of creating more than
    // the last level.
    if (!destination.exists() && !QDir().mkdir(extractPath))
        return failure(QStringLiteral("无法创建文件夹 %1").arg(extractPath));
    // Read again rather than from `destination`, whose information may predate the mkdir; this
    // also rejects a path that exists as a file.
    if (!QFileInfo(extractPath).isDir())
        return failure(QStringLiteral("%1 不是文件夹").arg(extractPath));

    const foldertree::Staging staging(extractPath, QStringLiteral("unpack"));
    if (!staging.isValid())
        return failure(QStringLiteral("无法创建临时文件夹：%1").arg(staging.error()));

    QHash<QString, QByteArray> written;
    const Result extracted = extractAll(open, staging.path(), options, written);
    if (!extracted.ok)
        return extracted;
    const foldertree::Result moved = foldertree::installInto(
        staging.path(), foldertree::resolved(extractPath), options.progress);
    Result result{moved.ok, moved.error, moved.cancelled, {}};
    // The hashes are reported only when installation succeeded; any failure returns an empty
    // `written`.
    if (moved.ok)
        result.written = std::move(written);
    if (moved.ok && options.keepReplaced) {
        for (const QString& old : moved.replaced) {
            // Each replaced folder is offered in turn. When several cannot be kept, only the last
            // reason stays in notKept, and the install still counts as ok.
            const QString notKept = options.keepReplaced(old);
            if (!notKept.isEmpty())
                result.notKept = notKept;
        }
    }
    return result;
}

} // namespace

Result unzipFile(const QString& zipFile, const QString& extractPath, const Options& options)
{
    return unpackInto([&](archive* a) { return openArchiveForReading(a, zipFile); }, extractPath,
                      options);
}

Result unzipDevice(QIODevice& archiveFile, const QString& extractPath, const Options& options)
{
    return unpackInto([&](archive* a) { return openArchiveForReading(a, archiveFile); },
                      extractPath, options);
}

} // namespace unzip
