/*
 * Converts between GBK bytes and QString through Windows code page 936. decode() and isValid()
 * share toWide(), which first asks MultiByteToWideChar for the UTF-16 length and then fills a
 * string of that size. encode() does the same two-call sizing with WideCharToMultiByte and
 * WC_NO_BEST_FIT_CHARS, so characters without an exact GBK form are not swapped for look-alikes.
 */
#include "core/settings/TextCodec.h"

#include <windows.h>

// Qt for Windows has no ICU and so no GBK codec: code page 936 of the system, which
// every Windows has whatever its own ANSI code page is.
namespace gbk {
namespace {

constexpr UINT kCodePage = 936;

QString toWide(const QByteArray& bytes, DWORD flags, bool* ok)
{
    *ok = true;
    // Empty input returns an empty string with ok still true, because a conversion of zero bytes
    // would report failure.
    if (bytes.isEmpty())
        return {};
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(kCodePage, flags, bytes.constData(), size, nullptr, 0);
    // With MB_ERR_INVALID_CHARS an invalid sequence makes the sizing call return 0, which is how
    // isValid() learns of it.
    if (length <= 0) {
        *ok = false;
        return {};
    }
    QString text(length, Qt::Uninitialized);
    MultiByteToWideChar(kCodePage, flags, bytes.constData(), size,
                        reinterpret_cast<wchar_t*>(text.data()), length);
    return text;
}

} // namespace

QString decode(const QByteArray& bytes)
{
    bool ok = false;
    // With no flags invalid bytes are converted rather than failing, so `ok` is not needed here.
    return toWide(bytes, 0, &ok);
}

QByteArray encode(const QString& text)
{
    if (text.isEmpty())
        return {};
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, size, nullptr, 0,
                                           nullptr, nullptr);
    if (length <= 0)
        return {};
    QByteArray bytes(length, Qt::Uninitialized);
    WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, size, bytes.data(), length, nullptr,
                        nullptr);
    return bytes;
}

bool isValid(const QByteArray& bytes)
{
    bool ok = false;
    const QString text = toWide(bytes, MB_ERR_INVALID_CHARS, &ok);
    return ok && !text.contains(QChar::ReplacementCharacter);
}

} // namespace gbk
