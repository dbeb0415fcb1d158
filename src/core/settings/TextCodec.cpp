#include "core/settings/TextCodec.h"

// The conversion itself lives in one file per platform (TextCodec_icu.cpp,
// TextCodec_win.cpp); what follows depends only on the GBK byte layout.
namespace gbk {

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

bool endsInsideCharacter(const QByteArray& bytes)
{
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[pos]);
        if (byte >= 0x81 && byte <= 0xFE) {
            if (pos + 1 >= bytes.size())
                return true;
            pos += 2;
        } else {
            ++pos;
        }
    }
    return false;
}

std::optional<QChar> firstUnencodable(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80)
            continue;
        if (c.isSurrogate())
            return c; // GBK has no characters beyond the basic plane
        const QString one(c);
        if (decode(encode(one)) != one)
            return c;
    }
    return std::nullopt;
}

} // namespace gbk
