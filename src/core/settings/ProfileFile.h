#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// The profile (INI) file rules the program's files follow: GBK text, section and key
// names matched without regard to case, the first matching key of the first matching
// section wins, values trimmed and freed of one pair of double or single quotes, and a value
// returned as at most its first 254 bytes (never cut inside a double-byte character).
// Everything works on the file's bytes so callers and tests can feed memory directly.
namespace profile {

inline constexpr qsizetype kMaxValueBytes = 254;

// The value of `key` in `section`, or the empty string when the section or key is missing.
QString readValue(const QByteArray& file, const QString& section, const QString& key);

// Several keys of one section in one pass; the result has one entry per key, in order.
// Tools that must see a value whole may raise the byte limit.
QStringList readValues(const QByteArray& file, const QString& section, const QStringList& keys,
                       qsizetype maxBytes = kMaxValueBytes);

// The values of `keys` in every section, in one pass, keyed by the section name in lower
// case; of sections with the same name the first counts.
QHash<QString, QStringList> readSections(const QByteArray& file, const QStringList& keys);

// The file with `key` set to `value` in `section`: an existing key is replaced in place,
// a new key goes after the last key of its section, a new section is appended at the
// end. Every other line is kept byte for byte. Written lines end in CR LF.
QByteArray writeValue(const QByteArray& file, const QString& section, const QString& key,
                      const QString& value);

} // namespace profile
