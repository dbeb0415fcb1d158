/*
 * Writes a folder tree into a ZIP archive with libarchive so that the same content gives the same
 * archive. collect gathers every file and folder below the source, names them under the prefix and
 * sorts them by name. writeFolder then writes each entry in that order with one fixed time stamp,
 * fixed modes, deflate compression and UTF-8 names. The first failure returns its message.
 */
#include "ZipWriter.h"

#include "core/archive/ArchiveFile.h"
#include "core/archive/ArchiveNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace zipwriter {
namespace {

constexpr time_t kFixedTime = 1767268800; // 2026-01-01 12:00:00 UTC

// One archive entry: its name in the archive (folders end in '/'), its path on disk and whether it
// is a folder.
struct Item
{
    QString name;
    QString path;
    bool folder;
};

QList<Item> collect(const QString& folder, const QString& prefix)
{
    QList<Item> items;
    // Hidden entries are included and subfolders are walked recursively.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const bool isFolder = it.fileInfo().isDir();
        // Example: folder /x, prefix Foo/, file /x/a/b.txt gives Foo/a/b.txt; folder /x/a gives
        // Foo/a/.
        items.append({prefix + QDir(folder).relativeFilePath(path) +
                          (isFolder ? QStringLiteral("/") : QString()),
                      path, isFolder});
    }
    // With a prefix, the prefix itself also becomes a folder entry, ahead of everything under it
    // after sorting.
    if (!prefix.isEmpty())
        items.append({prefix, folder, true});
    // Sorting by name makes the order independent of how the file system lists entries.
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.name < b.name; });
    return items;
}

} // namespace

Result writeFolder(const QString& folder, const QString& prefix, const QString& zipFile)
{
    // The deleter frees the archive on every return path, the early error returns included.
    std::unique_ptr<archive, int (*)(archive*)> a(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(a.get());
    archive_write_set_options(a.get(), "zip:hdrcharset=UTF-8,zip:compression=deflate");
    if (openArchiveForWriting(a.get(), zipFile) != ARCHIVE_OK)
        return {false, QString::fromUtf8(archive_error_string(a.get()))};

    for (const Item& item : collect(folder, prefix)) {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                       archive_entry_free);
        archivenames::setEntryName(entry.get(), item.name);
        archive_entry_set_mtime(entry.get(), kFixedTime, 0);
        // Files are read whole into memory; folders keep an empty buffer and write no data.
        QByteArray data;
        if (item.folder) {
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            archive_entry_set_perm(entry.get(), 0755);
        } else {
            QFile file(item.path);
            if (!file.open(QIODevice::ReadOnly))
                return {false,
                        QStringLiteral("无法读取 %1：%2").arg(item.path, file.errorString())};
            data = file.readAll();
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_perm(entry.get(), 0644);
            archive_entry_set_size(entry.get(), data.size());
        }
        if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK)
            return {false, QString::fromUtf8(archive_error_string(a.get()))};
        // An empty file writes no data, because its header already records size zero.
        if (!data.isEmpty() && archive_write_data(a.get(), data.constData(),
                                                  static_cast<size_t>(data.size())) != data.size())
            return {false, QString::fromUtf8(archive_error_string(a.get()))};
        if (archive_write_finish_entry(a.get()) != ARCHIVE_OK)
            return {false, QString::fromUtf8(archive_error_string(a.get()))};
    }
    // Closing writes the end of the archive; its failure is reported like any other.
    if (archive_write_close(a.get()) != ARCHIVE_OK)
        return {false, QString::fromUtf8(archive_error_string(a.get()))};
    return {true, {}};
}

} // namespace zipwriter
