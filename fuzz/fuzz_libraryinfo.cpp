// The library information reader: a catalogue or readme of any bytes, any library name.
#include "core/catalogue/LibraryInfo.h"
#include "core/settings/ProfileFile.h"
#include "core/settings/TextCodec.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte sets a name length of 0 to 15, capped by the bytes left, e.g. data[0] = 20
    // with 5 bytes after it gives 4; the name is decoded with gbk::decode and the remaining bytes
    // are the file.
    const size_t nameLength = std::min<size_t>(data[0] % 16, size - 1);
    const QString library = gbk::decode(
        QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(nameLength)));
    const QByteArray file(reinterpret_cast<const char*>(data + 1 + nameLength),
                          static_cast<qsizetype>(size - 1 - nameLength));
    // The same bytes are read twice, once with the catalogue keys and once with the readme keys.
    const QStringList listed = profile::readValues(file, library, libinfo::catalogueKeys());
    const QStringList installed = profile::readValues(file, library, libinfo::readmeKeys());
    for (const QString& value : listed + installed) {
        // Every value read, once encoded back with gbk::encode, must stay within
        // profile::kMaxValueBytes.
        if (gbk::encode(value).size() > profile::kMaxValueBytes)
            __builtin_trap();
    }
    const libinfo::Panel panel = libinfo::compose(library, listed, installed);
    // A panel that offers install must offer none of update, reinstall or openers.
    if (panel.install && (panel.update || panel.reinstall || panel.openers))
        __builtin_trap();
    return 0;
}
