/*
 * Builds generator literals from source by walking it one CR LF line at a time, and wraps a value
 * for splicing.
 */
#include "core/converter/CodeConversion.h"

#include <QStringView>

namespace conversion {

QString convertLines(const QString& source)
{
    if (source.isEmpty())
        return {};
    static const QString crlf = QStringLiteral("\r\n");
    static const QString open = QStringLiteral("'");
    static const QString openNext = QStringLiteral("+'");
    static const QString close = QStringLiteral("\\n'");

    QString out;
    out.reserve(source.size() + source.size() / 8 + 16);
    qsizetype start = 0;
    // Trace for "a\r\nb": index 0 writes 'a\n' plus CR LF, index 1 writes +'b\n'; from index 2 on,
    // each literal is preceded by CR LF instead.
    for (qsizetype index = 0;; ++index) {
        const qsizetype end = source.indexOf(crlf, start);
        const QStringView line =
            QStringView(source).mid(start, (end < 0 ? source.size() : end) - start);
        if (index >= 2)
            out += crlf;
        out += index == 0 ? open : openNext;
        out += line;
        out += close;
        if (index == 0)
            out += crlf; // the first literal carries the line break
        if (end < 0)
            break;
        // Skips both characters of CR LF; a source ending in CR LF therefore yields a last empty
        // literal +'\n'.
        start = end + crlf.size();
    }
    return out;
}

QString wrapValue(const QString& source)
{
    return QStringLiteral("'+") + source + QStringLiteral("+'");
}

} // namespace conversion
