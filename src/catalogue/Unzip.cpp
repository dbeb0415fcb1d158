/*
 * Unpacks an archive with libarchive into a temporary folder beside the destination, then hands
 * the tree to foldertree::installInto to move into place. extractAll reads entries in order and
 * stops at the first one whose name fails safeEntryPath or that is not a plain file or folder, so
 * a rejected archive never reaches the destination. The staging folder is a QTemporaryDir, removed
 * with its contents when unzipFile returns, whatever the outcome.
 */
#include "catalogue/Unzip.h"

#include "catalogue/ArchiveFile.h"

#include "locallibs/FolderTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace unzip {
namespace {

using ArchivePtr = std::unique_ptr<archive, int (*)(archive*)>;

QString archiveError(archive* a)
{
    const char* text = archive_error_string(a);
    // libarchive may report no text; the fallback is a generic damaged-archive message.
    return text ? QString::fromUtf8(text) : QStringLiteral("压缩包已损坏");
}

QString entryName(archive_entry* entry)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    // An entry with no UTF-8 name yields an empty string, which safeEntryPath rejects.
    return {};
}

Result failure(const QString& text)
{
    return Result{false, text};
}

bool writeEntryData(archive* a, const QString& path, QString* error)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("无法写入 %1：%2").arg(path, out.errorString());
        return false;
    }
    // One 256 KiB buffer per thread, reused by every entry, instead of a large stack array per
    // call.
    static thread_local char buffer[256 * 1024];
    for (;;) {
        // Zero marks the end of the current entry's data.
        const la_ssize_t got = archive_read_data(a, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            *error = archiveError(a);
            return false;
        }
        if (out.write(buffer, got) != got) {
            *error = QStringLiteral("无法写入 %1：%2").arg(path, out.errorString());
            return false;
        }
    }
    if (!out.flush()) {
        *error = QStringLiteral("无法写入 %1：%2").arg(path, out.errorString());
        return false;
    }
    return true;
}

// Extracts every entry below `root`, refusing anything that is not a plain file or folder.
Result extractAll(const QString& zipFile, const QString& root)
{
    // The deleter frees the reader on every return path.
    ArchivePtr a(archive_read_new(), archive_read_free);
    archive_read_support_format_all(a.get());
    archive_read_support_filter_all(a.get());
    // Names stored without the UTF-8 flag come from Chinese Windows: GBK.
    archive_read_set_options(a.get(), "zip:hdrcharset=CP936");
    if (openArchiveForReading(a.get(), zipFile) != ARCHIVE_OK)
        return failure(archiveError(a.get()));

    const QDir base(root);
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(a.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK) // ARCHIVE_WARN too: a name that could not be converted
            return failure(archiveError(a.get()));
        const QString name = entryName(entry);
        const auto parts = safeEntryPath(name);
        if (!parts)
            return failure(QStringLiteral("压缩包中有不安全的路径：%1").arg(name));
        const auto type = archive_entry_filetype(entry);
        // Symbolic and hard links, devices and the like fail the whole archive, not just the
        // entry.
        if (archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
            return failure(
                QStringLiteral("压缩包中有不支持的条目（链接或特殊文件）：%1").arg(name));
        // The target is rebuilt from the checked parts, so backslashes in stored names become
        // folder separators.
        const QString relative = parts->join(QLatin1Char('/'));
        const QString target = base.filePath(relative);
        if (type == AE_IFDIR) {
            if (!base.mkpath(relative))
                return failure(QStringLiteral("无法创建文件夹 %1").arg(target));
            continue;
        }
        // A file's folders are created even when the archive has no folder entries for them.
        const QString folder = QFileInfo(target).path();
        if (!QDir().mkpath(folder))
            return failure(QStringLiteral("无法创建文件夹 %1").arg(folder));
        QString error;
        if (!writeEntryData(a.get(), target, &error))
            return failure(error);
    }
    if (archive_read_close(a.get()) != ARCHIVE_OK)
        return failure(archiveError(a.get()));
    return Result{true, {}};
}

} // namespace

std::optional<QStringList> safeEntryPath(const QString& name)
{
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Example: "lib\src\a.h" gives lib, src, a.h; "dir/" gives dir; "a//b", "a/../b", "/x" and
    // "C:x" give nothing.
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char(':')))
        return std::nullopt;
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return std::nullopt;
    }
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return std::nullopt;
    }
    return parts;
}

Result unzipFile(const QString& zipFile, const QString& extractPath)
{
    const QFileInfo destination(extractPath);
    // Only the last level is created; a missing parent makes this fail.
    if (!destination.exists() && !QDir().mkdir(extractPath))
        return failure(QStringLiteral("无法创建文件夹 %1").arg(extractPath));
    // Also catches a destination that exists as a file.
    if (!QFileInfo(extractPath).isDir())
        return failure(QStringLiteral("%1 不是文件夹").arg(extractPath));

    // Staging beside the destination: same file system, so the final moves are renames,
    // and never inside it, so nothing half-unpacked ever shows up in the library list.
    const QString parent = QFileInfo(QFileInfo(extractPath).absoluteFilePath()).path();
    // The folder name comes from the template in the parent; an invalid one ends the call before
    // anything is read.
    QTemporaryDir staging(foldertree::stagingTemplate(parent, QStringLiteral("unpack")));
    if (!staging.isValid())
        return failure(QStringLiteral("无法创建临时文件夹：%1").arg(staging.errorString()));

    const Result extracted = extractAll(zipFile, staging.path());
    if (!extracted.ok)
        return extracted;
    const foldertree::Result moved = foldertree::installInto(staging.path(), extractPath);
    return Result{moved.ok, moved.error};
}

} // namespace unzip
