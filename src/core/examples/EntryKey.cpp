/*
 * Splits a list entry into key and title using the positions of the first "]" and the first "[".
 */
#include "core/examples/EntryKey.h"

namespace entrykey {

std::optional<Entry> parse(const QString& entry)
{
    const qsizetype close = entry.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    const qsizetype open = entry.indexOf(QLatin1Char('['));
    // Example: "A]B[" has its "]" at 1 and its "[" at 3, so it gives nothing.
    if (open > close)
        return std::nullopt;
    Entry result;
    result.key = entry.mid(open + 1, close - open - 1); // open == -1: from the start
    result.title = entry;
    // Every "[KEY]" is removed; with no "[" the key is the text before "]", so "abc]" gives key
    // "abc" and title "abc]".
    result.title.remove(QLatin1Char('[') + result.key + QLatin1Char(']'));
    return result;
}

} // namespace entrykey
