/*
 * Decides whether one name can become one path component on every platform, and returns a short
 * reason for the first rule it breaks. The bool functions only test for an empty reason. The
 * library variant adds the program's reserved prefix on top of the component rules.
 */
#include "core/archive/SafeName.h"

#include <QStringList>

namespace {

bool isDeviceName(const QString& name)
{
    // The part before the first dot is what Windows compares, trailing blanks ignored.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList fixed = {QStringLiteral("CON"), QStringLiteral("PRN"),
                                      QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (fixed.contains(stem))
        return true;
    // Only four-character stems qualify: "com1" and "LPT9.log" are device names, while "COM0" and
    // "COM10" are not.
    if (stem.size() == 4 &&
        (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))))
        return stem.at(3) >= QLatin1Char('1') && stem.at(3) <= QLatin1Char('9');
    return false;
}

} // namespace

QString unsafeComponentReason(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("名称为空或为“.”“..”");
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F)
            return QStringLiteral("含有控制字符");
        if (QStringView(u"/\\<>:\"|?*").contains(c))
            return QStringLiteral("含有字符“%1”").arg(c);
    }
    // This is checked after the character loop, so a name such as "a?." reports the "?" rather
    // than the trailing dot.
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return QStringLiteral("以点或空格结尾");
    if (isDeviceName(name))
        return QStringLiteral("是 Windows 的设备名");
    return {};
}

bool isSafePathComponent(const QString& name)
{
    return unsafeComponentReason(name).isEmpty();
}

QString unsafeLibraryNameReason(const QString& name)
{
    const QString reason = unsafeComponentReason(name);
    if (!reason.isEmpty())
        return reason;
    if (name.startsWith(QLatin1String(".corvalen-"), Qt::CaseInsensitive))
        return QStringLiteral("以“.corvalen-”开头（程序自用的名称）");
    return {};
}

bool isSafeLibraryName(const QString& name)
{
    return unsafeLibraryNameReason(name).isEmpty();
}
