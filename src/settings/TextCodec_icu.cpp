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
    QStringDecoder decoder("GBK");
    const QString text = decoder.decode(bytes);
    return !decoder.hasError() && !text.contains(QChar::ReplacementCharacter);
}

} // namespace gbk
