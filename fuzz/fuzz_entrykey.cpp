// The TITLE[KEY] entry parser.
#include "core/examples/EntryKey.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString entry =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto parsed = entrykey::parse(entry);
    if (!parsed)
        return 0;
    // An accepted key never holds a closing bracket, and the title is never longer than the entry
    // it came from.
    if (parsed->key.contains(QLatin1Char(']')) || parsed->title.size() > entry.size())
        __builtin_trap();
    return 0;
}
