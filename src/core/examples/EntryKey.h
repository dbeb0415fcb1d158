#pragma once

#include <QString>

#include <optional>

// Entries of the recommended-sites and shared-examples lists have the form TITLE[KEY]:
// the key is the text between the first "[" and the first "]" (everything before the
// first "]" when there is no "["), the title is the entry with every "[KEY]" removed.
namespace entrykey {

struct Entry
{
    QString key;
    QString title;
};

// Nothing for entries without "]" or whose first "]" comes before the first "[".
std::optional<Entry> parse(const QString& entry);

} // namespace entrykey
