#include "core/settings/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

// Qt built with ICU (the Linux distributions' Qt) has the GBK codec.
namespace gbk {

namespace {

bool isAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

// Opening an ICU converter costs more than converting a short value, and the profile
// reader converts many: one converter per thread, reset before each use.
QString decode(const QByteArray& bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    thread_local QStringDecoder decoder("GBK");
    decoder.resetState();
    return decoder.decode(bytes);
}

QByteArray encode(const QString& text)
{
    thread_local QStringEncoder encoder("GBK");
    encoder.resetState();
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
