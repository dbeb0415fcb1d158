/*
 * Converts line breaks between clipboard text (LF) and converter text (CR LF), one pass in each
 * direction.
 */
#include "core/converter/ClipboardText.h"

namespace clipboardtext {

QString toSource(const QString& clipboard)
{
    QString out;
    out.reserve(clipboard.size() + clipboard.size() / 16);
    for (qsizetype i = 0; i < clipboard.size(); ++i) {
        const QChar c = clipboard[i];
        // An LF already preceded by CR is kept as is: "a\nb" becomes "a\r\nb", while "a\r\nb" is
        // unchanged.
        if (c == QLatin1Char('\n') && (i == 0 || clipboard[i - 1] != QLatin1Char('\r')))
            out += QLatin1Char('\r');
        out += c;
    }
    return out;
}

QString toClipboard(const QString& text)
{
    QString out = text;
    return out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace clipboardtext
