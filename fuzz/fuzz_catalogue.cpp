// The catalogue line reader on any bytes.
#include "core/catalogue/CatalogueParser.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const catalogue::Event& event : catalogue::parse(bytes)) {
        // Header keys are removed everywhere, so their own text never survives.
        if (event.kind == catalogue::Event::Kind::Announcement &&
            event.text.contains(QStringLiteral("公告：")))
            __builtin_trap();
    }
    catalogue::looksLikeCatalogue(bytes);
    return 0;
}
