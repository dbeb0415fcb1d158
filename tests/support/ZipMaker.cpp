/*
 * Assembles ZIP archives in memory from Entry values, writing each header field itself so that
 * tests decide names, flags, compression and Unix modes. It also wraps bytes in gzip through
 * libarchive. For each entry, build() writes a local header followed by the name and data, and
 * collects the matching central directory record on the side. It ends with that central directory
 * and the end record that points back at it. The entry factories fill Entry values for build(),
 * and write() puts build()'s bytes into a file.
 */
#include "support/ZipMaker.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

namespace zipmaker {
namespace {

// Bitwise CRC-32 as ZIP uses it, with the reflected polynomial, an all-ones start and a final
// inversion. `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the
// polynomial is applied without a branch.
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// ZIP fields are little-endian: 0x1234 is written as 0x34, then 0x12.
void put16(QByteArray& out, quint16 value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8));
}

void put32(QByteArray& out, quint32 value)
{
    put16(out, static_cast<quint16>(value & 0xFFFF));
    put16(out, static_cast<quint16>(value >> 16));
}

// Unix st_mode values (type bits plus permissions) for the external attributes of the central
// record; File falls through to the regular-file mode 0644.
quint32 unixMode(Entry::Type type)
{
    switch (type) {
    case Entry::Type::Folder:
        return 0040755;
    case Entry::Type::Symlink:
        return 0120777;
    case Entry::Type::File:
        break;
    }
    return 0100644;
}

// Raw deflate data: zlib's stream without its 2-byte header and 4-byte checksum.
QByteArray deflated(const QByteArray& data)
{
    const QByteArray zlib = qCompress(data, 9); // 4-byte length prefix, then the stream
    // Worked example: if qCompress returns 30 bytes, the raw stream is bytes 6 to 25, 20 bytes,
    // which come after the 4-byte prefix and the 2-byte header and before the 4-byte checksum.
    return zlib.mid(4 + 2, zlib.size() - 4 - 2 - 4);
}

} // namespace

Entry zeros(const QString& name, qint64 size)
{
    // The brace list fills only name, content, type and utf8Flag, so deflate is set afterwards.
    Entry entry{name.toUtf8(), QByteArray(size, '\0'), Entry::Type::File, true};
    entry.deflate = true;
    return entry;
}

Entry file(const QString& name, const QByteArray& content)
{
    return {name.toUtf8(), content, Entry::Type::File, true};
}
Entry folder(const QString& name)
{
    return {name.toUtf8(), {}, Entry::Type::Folder, true};
}
Entry symlink(const QString& name, const QByteArray& target)
{
    return {name.toUtf8(), target, Entry::Type::Symlink, true};
}

QByteArray build(const std::vector<Entry>& entries)
{
    QByteArray out;
    QByteArray central;
    constexpr quint16 kTime = 0x6000; // 12:00:00
    constexpr quint16 kDate = 0x5A21; // 2025-01-01
    for (const Entry& entry : entries) {
        // Offset of this entry's local header in the output, stored in its central record so that
        // readers can find the entry.
        const quint32 offset = static_cast<quint32>(out.size());
        const quint32 crc = crc32(entry.content);
        // Bit 11 marks the name as UTF-8; clearing it lets tests store names that readers must
        // decode some other way.
        const quint16 flags = entry.utf8Flag ? 0x0800 : 0;
        const auto size = static_cast<quint32>(entry.content.size());
        // The CRC and `size` always describe the uncompressed content, while `packed` is the
        // length actually stored. For a stored entry the two sizes are equal, and for a symlink
        // the data is the target.
        const QByteArray data = entry.deflate ? deflated(entry.content) : entry.content;
        const auto packed = static_cast<quint32>(data.size());
        const quint16 method = entry.deflate ? 8 : 0;

        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, flags);
        put16(out, method);
        put16(out, kTime);
        put16(out, kDate);
        put32(out, crc);
        put32(out, packed);
        put32(out, size);
        put16(out, static_cast<quint16>(entry.name.size()));
        put16(out, 0);
        out += entry.name + data;

        put32(central, 0x02014b50);
        put16(central, (3 << 8) | 20); // made on Unix: external attributes hold the mode
        put16(central, 20);
        put16(central, flags);
        put16(central, method);
        put16(central, kTime);
        put16(central, kDate);
        put32(central, crc);
        put32(central, packed);
        put32(central, size);
        put16(central, static_cast<quint16>(entry.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, unixMode(entry.type) << 16);
        put32(central, offset);
        central += entry.name;
    }
    // The central directory starts right after the last entry's data. The end record states its
    // size and this offset, and gives the entry count twice, once for this disk and once in total.
    const auto centralOffset = static_cast<quint32>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<quint16>(entries.size()));
    put16(out, static_cast<quint16>(entries.size()));
    put32(out, static_cast<quint32>(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

bool write(const QString& path, const std::vector<Entry>& entries)
{
    QFile file(path);
    // False when the file cannot be opened or when the write reports an error.
    return file.open(QIODevice::WriteOnly) && file.write(build(entries)) >= 0;
}

QByteArray gzip(const QByteArray& bytes)
{
    archive* a = archive_write_new();
    archive_write_set_format_raw(a);
    archive_write_add_filter_gzip(a);
    // libarchive writes into this fixed buffer, sized at the input plus 1024 bytes of room. `used`
    // receives the number of bytes written, and the array is cut to that length after closing.
    QByteArray out(bytes.size() + 1024, Qt::Uninitialized);
    size_t used = 0;
    archive_write_open_memory(a, out.data(), size_t(out.size()), &used);
    archive_entry* entry = archive_entry_new();
    // The raw format writes one entry's data with no archive structure, so only the gzip filter's
    // framing surrounds it.
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_size(entry, bytes.size());
    archive_write_header(a, entry);
    archive_write_data(a, bytes.constData(), size_t(bytes.size()));
    archive_entry_free(entry);
    archive_write_close(a);
    archive_write_free(a);
    out.resize(qsizetype(used));
    return out;
}

} // namespace zipmaker
