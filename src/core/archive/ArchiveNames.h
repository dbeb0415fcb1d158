#pragma once

#include <QByteArray>
#include <QString>

struct archive;
struct archive_entry;

// Names inside ZIP archives, read and written independently of the process locale.
// Archives from Chinese Windows store GBK names without the UTF-8 flag; Info-ZIP on
// Linux stores UTF-8 names without the flag; others set the flag.
namespace archivenames {

// Prepares a reader so that entryName() can tell flagged names from raw bytes: names
// without the flag are read as Latin-1, which keeps every byte.
void prepareReader(archive* a);

// The entry's name: a flagged name as it is; the raw bytes of an unflagged name as UTF-8
// when they are valid UTF-8 and not plausible GBK, otherwise as GBK.
QString entryName(archive_entry* entry);

// Sets the name of an entry to be written with the UTF-8 flag.
void setEntryName(archive_entry* entry, const QString& name);

// The decision for raw name bytes, on its own.
QString decodeRawName(const QByteArray& bytes);

// True when the bytes read as GBK text of the kind file names hold: every double-byte
// character in the GB2312 area (symbols or hanzi), no byte sequence left over.
bool isPlausibleGbk(const QByteArray& bytes);

// While it lives, the calling thread converts text as in a UTF-8 locale, whatever the
// process locale is (libarchive converts names through the thread's locale). Nothing
// happens on Windows, where the wide-character API is used instead.
class Utf8LocaleScope
{
public:
    Utf8LocaleScope();
    ~Utf8LocaleScope();
    Utf8LocaleScope(const Utf8LocaleScope&) = delete;
    Utf8LocaleScope& operator=(const Utf8LocaleScope&) = delete;

private:
    void* m_previous = nullptr;
    void* m_locale = nullptr;
};

} // namespace archivenames
