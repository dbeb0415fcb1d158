#include "core/settings/Settings.h"

#include "core/settings/ReadFile.h"

#include "core/settings/AtomicWrite.h"
#include "core/settings/ProfileFile.h"
#include "core/settings/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// Valid UTF-8 that holds characters of three bytes or more (Chinese text).
bool looksLikeUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return false;
    for (const QChar c : text) {
        if (c.unicode() >= 0x0800)
            return true;
    }
    return false;
}

// A settings file an editor saved as UTF-8 (with a byte order mark, or UTF-8 that holds
// Chinese text, which GBK text never is) is read as what it is and written back as GBK.
QByteArray asGbk(const QByteArray& bytes)
{
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (!bom && !looksLikeUtf8(bytes))
        return bytes;
    const QString text = QString::fromUtf8(bom ? bytes.mid(3) : bytes);
    return gbk::encode(text);
}

QByteArray readWholeFile(const QString& path, bool* ok)
{
    // A regular file only: a pipe of that name would block the program for ever. A
    // settings file is small; more than a few megabytes is no settings file.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        *ok = false;
        return {};
    }
    *ok = true;
    return asGbk(readUpTo(file, 16 * 1024 * 1024));
}

} // namespace

QString MK::GetIniString(const QString& section, const QString& key, const QString& file)
{
    bool ok = false;
    const QByteArray bytes = readWholeFile(file, &ok);
    return ok ? profile::readValue(bytes, section, key) : QString();
}

bool WriteIniString(const QString& section, const QString& key, const QString& value,
                    const QString& file, QString* error)
{
    const auto refuse = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // A line break inside a value would add lines of its own to the file.
    if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
        return refuse(QStringLiteral("设置值中不能有换行符"));
    // The file is GBK: a character it cannot hold would come back as "?".
    if (const auto bad = gbk::firstUnencodable(value))
        return refuse(QStringLiteral("“%1”中的字符“%2”无法保存到设置文件（GBK 编码）。")
                          .arg(value, QString(*bad)));
    bool existed = false;
    const QByteArray before = readWholeFile(file, &existed);
    if (!existed && QFile::exists(file))
        return refuse(QStringLiteral("无法读取设置文件 %1").arg(file));
    return writeFileAtomically(file, profile::writeValue(before, section, key, value), error);
}
