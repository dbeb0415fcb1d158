#include "settings/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

// Qt built with ICU (the Linux distributions' Qt) has the GBK codec.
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
    // A lead byte at the very end waits for a trail byte that never comes: the decoder
    // keeps it as state instead of reporting it, so it is looked for here.
    if (endsInsideCharacter(bytes))
        return false;
    QStringDecoder decoder("GBK");
    const QString text = decoder.decode(bytes);
    return !decoder.hasError() && !text.contains(QChar::ReplacementCharacter);
}

} // namespace gbk
