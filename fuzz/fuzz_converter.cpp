// The code converter: one literal per CR LF piece, whatever the text.
#include "core/converter/CodeConversion.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString source =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString out = conversion::convertLines(source);
    // Counts the CR LF pieces: empty input has none, any other input has one more than its CR LF
    // pairs, e.g. "a\r\nb" gives 2.
    const qsizetype pieces = source.isEmpty() ? 0 : source.count(QStringLiteral("\r\n")) + 1;
    // Each CR LF followed by +' marks one literal after the first, so the same counting rule gives
    // the number of literals opened.
    const qsizetype opened = out.isEmpty() ? 0 : out.count(QStringLiteral("\r\n+'")) + 1;
    if (opened != pieces)
        __builtin_trap();
    // wrapValue must put '+ before the text and +' after it, with nothing changed in between.
    if (conversion::wrapValue(source) != QStringLiteral("'+") + source + QStringLiteral("+'"))
        __builtin_trap();
    return 0;
}
