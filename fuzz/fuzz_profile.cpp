// The profile-file writer and reader: whatever the file held before, a value written is
// read back exactly (for values the format can hold).
#include "core/settings/ProfileFile.h"
#include "core/settings/TextCodec.h"

#include <cstdint>

namespace {

QString name(const uint8_t* data, size_t size)
{
    QString out;
    for (size_t i = 0; i < size; ++i)
        out += QLatin1Char(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"[data[i] % 63]);
    return out.isEmpty() ? QStringLiteral("k") : out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const size_t sectionLength = data[0] % 8, keyLength = data[1] % 8, valueLength = data[2] % 64;
    size_t pos = 3;
    if (pos + sectionLength + keyLength + valueLength > size)
        return 0;
    const QString section = name(data + pos, sectionLength);
    pos += sectionLength;
    const QString key = name(data + pos, keyLength);
    pos += keyLength;
    QString value;
    for (size_t i = 0; i < valueLength; ++i)
        value += QChar(0x21 + data[pos + i] % 0x5D); // printable ASCII, no blanks
    pos += valueLength;
    if (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return 0; // a quoted value reads back without its quotes, by design
    const QByteArray file(reinterpret_cast<const char*>(data + pos),
                          static_cast<qsizetype>(size - pos));

    profile::readValue(file, section, key);
    const QByteArray written = profile::writeValue(file, section, key, value);
    if (profile::readValue(written, section, key) != value)
        __builtin_trap();
    return 0;
}
