#include "core/settings/ProfileFile.h"

#include "core/settings/TextCodec.h"

#include <cctype>
#include <optional>
#include <vector>

namespace profile {
namespace {

struct Line
{
    qsizetype begin = 0; // first byte of the line
    qsizetype end = 0;   // one past the last byte before the line break
    qsizetype next = 0;  // first byte of the following line
};

// Walks the lines of a file one at a time, without a list of them: reading keeps
// memory proportional to what it keeps, whatever the size of the file.
class LineCursor
{
public:
    explicit LineCursor(const QByteArray& file) : m_file(file) {}

    std::optional<Line> next()
    {
        const qsizetype size = m_file.size();
        if (m_pos >= size)
            return std::nullopt;
        Line line;
        line.begin = m_pos;
        const char* data = m_file.constData();
        qsizetype pos = m_pos;
        while (pos < size && data[pos] != '\r' && data[pos] != '\n')
            ++pos;
        line.end = pos;
        if (pos < size && data[pos] == '\r')
            ++pos;
        if (pos < size && data[pos] == '\n')
            ++pos;
        line.next = m_pos = pos;
        return line;
    }

private:
    const QByteArray& m_file;
    qsizetype m_pos = 0;
};

std::vector<Line> splitLines(const QByteArray& file)
{
    std::vector<Line> lines;
    LineCursor cursor(file);
    while (const auto line = cursor.next())
        lines.push_back(*line);
    return lines;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimmed(QByteArrayView bytes)
{
    qsizetype from = 0;
    qsizetype to = bytes.size();
    while (from < to && isBlank(bytes[from]))
        ++from;
    while (to > from && isBlank(bytes[to - 1]))
        --to;
    return bytes.sliced(from, to - from).toByteArray();
}

bool isLeadByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x81 && byte <= 0xFE;
}

// Position of an ASCII byte outside double-byte characters, or -1.
qsizetype findAscii(const QByteArray& bytes, char wanted)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (isLeadByte(bytes[i])) {
            ++i;
            continue;
        }
        if (bytes[i] == wanted)
            return i;
    }
    return -1;
}

// Name comparison without regard to ASCII case; double-byte characters compare exactly.
bool sameName(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (isLeadByte(a[i])) {
            if (i + 1 >= a.size() || a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
            continue;
        }
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (std::tolower(ca) != std::tolower(cb))
            return false;
    }
    return true;
}

// The section name of a header line ("[name]..."), or nothing for other lines.
std::optional<QByteArray> sectionName(const QByteArray& line)
{
    if (!line.startsWith('['))
        return std::nullopt;
    const QByteArray rest = line.mid(1);
    const qsizetype close = findAscii(rest, ']');
    return trimmed(close < 0 ? rest : rest.left(close));
}

struct KeyLine
{
    QByteArray key;
    QByteArray value;
};

std::optional<KeyLine> keyLine(const QByteArray& line)
{
    const qsizetype eq = line.indexOf('='); // '=' is never a GBK trail byte
    if (eq < 0)
        return std::nullopt;
    return KeyLine{trimmed(QByteArrayView(line).first(eq)),
                   trimmed(QByteArrayView(line).sliced(eq + 1))};
}

QString finishValue(QByteArray value, qsizetype maxBytes)
{
    // One pair of either kind of quotes goes, as with the Windows profile functions.
    if (value.size() >= 2 && ((value.startsWith('"') && value.endsWith('"')) ||
                              (value.startsWith('\'') && value.endsWith('\''))))
        value = value.mid(1, value.size() - 2);
    value.truncate(gbk::prefixLength(value, maxBytes));
    return gbk::decode(value);
}

QByteArray lineText(const QByteArray& file, const Line& line)
{
    return trimmed(QByteArrayView(file).sliced(line.begin, line.end - line.begin));
}

struct SectionRange
{
    std::size_t header = 0; // index of the header line
    std::size_t end = 0;    // index one past the last line of the section
};

// True when the line, after leading blanks, starts with "[": a cheap first test, since
// most lines of a catalogue are not headers.
bool mayBeHeader(const QByteArray& file, const Line& line)
{
    qsizetype first = line.begin;
    while (first < line.end && isBlank(file[first]))
        ++first;
    return first < line.end && file[first] == '[';
}

// The section name of a header line; a cheap test first.
std::optional<QByteArray> headerName(const QByteArray& file, const Line& line)
{
    return mayBeHeader(file, line) ? sectionName(lineText(file, line)) : std::nullopt;
}

// Picks the values of some keys from the key lines of one section: the first line of
// each key counts.
class KeyPicker
{
public:
    explicit KeyPicker(const QStringList& keys) : m_done(keys.size(), false)
    {
        for (const QString& key : keys)
            m_wanted.push_back(gbk::encode(key));
    }
    void restart() { m_done.assign(m_wanted.size(), false); }
    void take(const QByteArray& file, const Line& line, QStringList& values, qsizetype maxBytes)
    {
        const auto entry = keyLine(lineText(file, line));
        if (!entry)
            return;
        for (std::size_t k = 0; k < m_wanted.size(); ++k) {
            if (!m_done[k] && sameName(entry->key, m_wanted[k])) {
                values[static_cast<qsizetype>(k)] = finishValue(entry->value, maxBytes);
                m_done[k] = true;
            }
        }
    }

private:
    std::vector<QByteArray> m_wanted;
    std::vector<bool> m_done;
};

std::optional<SectionRange> findSection(const QByteArray& file, const std::vector<Line>& lines,
                                        const QByteArray& wanted)
{
    std::optional<SectionRange> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = headerName(file, lines[i]);
        if (!name)
            continue;
        if (found) {
            found->end = i;
            return found;
        }
        if (sameName(*name, wanted))
            found = SectionRange{i, lines.size()};
    }
    return found;
}

} // namespace

QStringList readValues(const QByteArray& file, const QString& section, const QStringList& keys,
                       qsizetype maxBytes)
{
    QStringList values(keys.size(), QString());
    KeyPicker picker(keys);
    const QByteArray wantedSection = gbk::encode(section);
    LineCursor cursor(file);
    bool inside = false;
    while (const auto line = cursor.next()) {
        if (const auto name = headerName(file, *line)) {
            if (inside)
                break; // the first matching section ends here
            inside = sameName(*name, wantedSection);
        } else if (inside) {
            picker.take(file, *line, values, maxBytes);
        }
    }
    return values;
}

QHash<QString, QStringList> readSections(const QByteArray& file, const QStringList& keys)
{
    QHash<QString, QStringList> result;
    KeyPicker picker(keys);
    QStringList values;
    QString current; // the section being read; empty when it is a repeated one
    const auto keep = [&] {
        if (!current.isEmpty())
            result.insert(current, values);
    };
    LineCursor cursor(file);
    while (const auto line = cursor.next()) {
        if (const auto name = headerName(file, *line)) {
            keep();
            const QString section = gbk::decode(*name).toLower();
            current = !section.isEmpty() && !result.contains(section) ? section : QString();
            values = QStringList(keys.size(), QString());
            picker.restart();
        } else if (!current.isEmpty()) {
            picker.take(file, *line, values, kMaxValueBytes);
        }
    }
    keep();
    return result;
}

QString readValue(const QByteArray& file, const QString& section, const QString& key)
{
    return readValues(file, section, {key}).constFirst();
}

QByteArray writeValue(const QByteArray& file, const QString& section, const QString& key,
                      const QString& value)
{
    const QByteArray keyBytes = gbk::encode(key);
    const QByteArray newLine = keyBytes + '=' + gbk::encode(value) + "\r\n";
    const auto lines = splitLines(file);
    const auto range = findSection(file, lines, gbk::encode(section));

    if (!range) {
        QByteArray out = file;
        if (!out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r'))
            out += "\r\n";
        out += '[' + gbk::encode(section) + "]\r\n" + newLine;
        return out;
    }

    std::size_t lastKey = range->header;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        const auto entry = keyLine(lineText(file, lines[i]));
        if (!entry)
            continue;
        if (sameName(entry->key, keyBytes)) {
            return file.left(lines[i].begin) + newLine + file.mid(lines[i].next);
        }
        lastKey = i;
    }
    // Insert after the last key line (or the header). That line may be the file's
    // last one and lack its line break.
    const Line& after = lines[lastKey];
    QByteArray out = file.left(after.next);
    if (after.next == after.end)
        out += "\r\n";
    return out + newLine + file.mid(after.next);
}

} // namespace profile
