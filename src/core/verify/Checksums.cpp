/*
 * Reads and writes sha256sum-style checksum lists and hashes bytes, files and devices with
 * platform::Sha256. sha256OfFile() opens the file and hands it to sha256Of(), which rewinds the
 * device and reads it through addFromDevice() in 1 MiB blocks. A process-wide atomic counter
 * records each device read. mismatch() compares a computed hex digest, case-insensitively, with
 * the entry of the same name.
 */
#include "core/verify/Checksums.h"

#include "core/platform/Sha256.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <atomic>

namespace checksums {
namespace {

constexpr qint64 kHashBlock = 1 << 20; // read at a time
std::atomic<quint64> hashedReads{0};

bool isHex(const QByteArray& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

} // namespace

std::optional<List> parse(const QByteArray& text, QString* error)
{
    List list;
    int number = 0;
    // `number` counts blank lines too, so a reported line number matches the file.
    for (QByteArray line : text.split('\n')) {
        ++number;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QByteArray hash = line.left(64);
        // A line needs 64 hex digits, a space, then a space or '*', and at least one name
        // character: "<64 hex>  KU.txt" passes, but "<64 hex>  " with no name does not.
        const bool wellFormed = line.size() > 66 && isHex(hash) && line[64] == ' ' &&
                                (line[65] == ' ' || line[65] == '*');
        if (!wellFormed) {
            if (error)
                *error = QStringLiteral("KU.sha256 第 %1 行格式不正确").arg(number);
            return std::nullopt;
        }
        // A repeated name keeps the hash from its last line.
        list.sha256.insert(QString::fromUtf8(line.mid(66)), hash.toLower());
    }
    return list;
}

QByteArray format(const List& list)
{
    QStringList names = list.sha256.keys();
    // Sorting makes the output the same whatever order the hash holds.
    std::sort(names.begin(), names.end());
    QByteArray out;
    for (const QString& name : names)
        out += list.sha256.value(name) + "  " + name.toUtf8() + '\n';
    return out;
}

QByteArray sha256(const QByteArray& bytes)
{
    platform::Sha256 hash;
    hash.add(bytes);
    return hash.hex();
}

QByteArray sha256OfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return sha256Of(file);
}

bool addFromDevice(platform::Sha256& hash, QIODevice& device, qint64 bytes)
{
    // Counted once per call, whether or not the reads succeed.
    ++hashedReads;
    QByteArray buffer(kHashBlock, Qt::Uninitialized);
    for (qint64 left = bytes; left != 0;) {
        // A negative `left` means "to the end": whole blocks are read until the device returns 0.
        // With a count, a 0 before it is used up means the device was short, so the call fails.
        const qint64 want = left < 0 ? buffer.size() : qMin<qint64>(left, buffer.size());
        const qint64 got = device.read(buffer.data(), want);
        if (got < 0 || (got == 0 && left > 0))
            return false;
        if (got == 0)
            break;
        hash.add(buffer.constData(), got);
        if (left > 0)
            left -= got;
    }
    return true;
}

QByteArray sha256Of(QIODevice& device)
{
    platform::Sha256 hash;
    // Devices that cannot seek to 0 yield an empty digest.
    if (!device.seek(0) || !addFromDevice(hash, device))
        return {};
    return hash.hex();
}

quint64 filesHashed()
{
    return hashedReads;
}

QString mismatch(const List& list, const QString& name, const QByteArray& actualSha256)
{
    if (!list.contains(name))
        return QStringLiteral("校验文件中没有 %1").arg(name);
    // An empty digest from an unreadable file never equals a listed hash, so it is reported as a
    // mismatch.
    if (list.sha256.value(name) != actualSha256.toLower())
        return QStringLiteral("%1 的校验值不符（文件已损坏或被替换）").arg(name);
    return {};
}

} // namespace checksums
