#include "settings/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace gbk {

QString decode(const QByteArray& bytes)
{
    QStringDecoder decoder("GBK");
    return decoder.decode(bytes);
}

QByteArray encode(const QString& text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

bool isValid(const QByteArray& bytes)
{
    QStringDecoder decoder("GBK");
    const QString text = decoder.decode(bytes);
    return !decoder.hasError() && !text.contains(QChar::ReplacementCharacter);
}

qsizetype prefixLength(const QByteArray& bytes, qsizetype maxBytes)
{
    // A lead byte (0x81..0xFE) starts a double-byte character; everything else is
    // a single byte. Walk from the start so trail bytes are never mistaken for leads.
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[pos]);
        const qsizetype width = (byte >= 0x81 && byte <= 0xFE && pos + 1 < bytes.size()) ? 2 : 1;
        if (pos + width > maxBytes)
            break;
        pos += width;
    }
    return pos;
}

} // namespace gbk
