/*
 * Reads and writes ZIP entry names without depending on the process locale. prepareReader has
 * libarchive hand over unflagged names as Latin-1, so entryName can recover their raw bytes and
 * let decodeRawName choose UTF-8, GBK or Latin-1; setEntryName writes UTF-8. Utf8LocaleScope gives
 * the calling thread a UTF-8 ctype locale while an archive is read, because libarchive converts
 * names through it.
 */
#include "core/archive/ArchiveNames.h"

#include "core/settings/TextCodec.h"

#include <QStringDecoder>

#include <archive.h>
#include <archive_entry.h>

#ifndef Q_OS_WIN
#include <clocale>
#include <locale.h>
#endif

namespace archivenames {

// ISO-8859-1 maps each byte to the character of the same value, so unflagged names reach entryName
// with every byte intact; CP28591 is the same charset under its Windows name.
void prepareReader(archive* a)
{
#ifdef Q_OS_WIN
    archive_read_set_options(a, "zip:hdrcharset=CP28591");
#else
    archive_read_set_options(a, "zip:hdrcharset=ISO-8859-1");
#endif
}

// Walks the bytes in pairs: an ASCII byte stands alone, and a high byte needs a lead in A1–A9 or
// B0–F7 and a trail in A1–FE. UTF-8 "中" (E4 B8 AD) fails, because AD is left without a trail.
bool isPlausibleGbk(const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80)
            continue;
        if (i + 1 >= bytes.size())
            return false;
        const auto trail = static_cast<unsigned char>(bytes[++i]);
        const bool symbols = lead >= 0xA1 && lead <= 0xA9;
        const bool hanzi = lead >= 0xB0 && lead <= 0xF7;
        if (!(symbols || hanzi) || trail < 0xA1 || trail > 0xFE)
            return false;
    }
    return true;
}

QString decodeRawName(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8.decode(bytes);
    if (!utf8.hasError() && !isPlausibleGbk(bytes))
        return asUtf8;
    if (gbk::isValid(bytes))
        return gbk::decode(bytes);
    // When neither reading fits cleanly, invalid UTF-8 falls back to Latin-1 with one character
    // per byte, and valid UTF-8 that only looked like GBK keeps its UTF-8 reading.
    return utf8.hasError() ? QString::fromLatin1(bytes) : asUtf8;
}

QString entryName(archive_entry* entry)
{
#ifdef Q_OS_WIN
    const wchar_t* wide = archive_entry_pathname_w(entry);
    const QString name = wide ? QString::fromWCharArray(wide) : QString();
#else
    const char* utf8 = archive_entry_pathname_utf8(entry);
    const QString name = utf8 ? QString::fromUtf8(utf8) : QString();
#endif
    // A name with a character beyond Latin-1 was stored with the UTF-8 flag. Otherwise
    // the characters are the raw bytes of the name (or a flagged pure Latin-1 name,
    // which decodeRawName leaves alone unless it reads as GBK).
    for (const QChar c : name) {
        if (c.unicode() > 0xFF)
            return name;
    }
    return decodeRawName(name.toLatin1());
}

void setEntryName(archive_entry* entry, const QString& name)
{
#ifdef Q_OS_WIN
    archive_entry_copy_pathname_w(entry, reinterpret_cast<const wchar_t*>(name.utf16()));
#else
    archive_entry_set_pathname_utf8(entry, name.toUtf8().constData());
#endif
}

#ifdef Q_OS_WIN
Utf8LocaleScope::Utf8LocaleScope() = default;
Utf8LocaleScope::~Utf8LocaleScope() = default;
#else
Utf8LocaleScope::Utf8LocaleScope()
{
    // Tries C.UTF-8, then en_US.UTF-8. When neither exists, the thread keeps its locale and
    // m_locale stays null, and the destructor checks for that.
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!utf8)
        utf8 = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(nullptr));
    if (!utf8)
        return;
    m_locale = utf8;
    m_previous = uselocale(utf8);
}

Utf8LocaleScope::~Utf8LocaleScope()
{
    if (!m_locale)
        return;
    uselocale(static_cast<locale_t>(m_previous));
    freelocale(static_cast<locale_t>(m_locale));
}
#endif

} // namespace archivenames
