#include "settings/Settings.h"

#include "settings/AtomicWrite.h"
#include "settings/ProfileFile.h"

#include <QFile>

namespace {

QByteArray readWholeFile(const QString& path, bool* ok)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *ok = false;
        return {};
    }
    *ok = true;
    return file.readAll();
}

} // namespace

QString MK::GetIniString(const QString& section, const QString& key, const QString& file)
{
    bool ok = false;
    const QByteArray bytes = readWholeFile(file, &ok);
    return ok ? profile::readValue(bytes, section, key) : QString();
}

bool WriteIniString(const QString& section, const QString& key, const QString& value,
                    const QString& file)
{
    // A line break inside a value would add lines of its own to the file.
    if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
        return false;
    bool existed = false;
    const QByteArray before = readWholeFile(file, &existed);
    if (!existed && QFile::exists(file))
        return false; // there, but unreadable: rewriting it would lose its content
    return writeFileAtomically(file, profile::writeValue(before, section, key, value));
}
