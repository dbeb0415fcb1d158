#include "core/host/BoardData.h"

#include "core/settings/AtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace boarddata {
namespace {

const QString kIdentityFile = QStringLiteral("board-id");

bool isIdentity(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    return form.match(text).hasMatch();
}

QString readIdentity(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(file.read(64)).trimmed();
    return isIdentity(text) ? text : QString();
}

} // namespace

QString folder(const QString& thirdParty)
{
    return QDir(QFileInfo(QDir::cleanPath(thirdParty)).path()).filePath(QStringLiteral(".corvalen"));
}

QString identity(const QString& thirdParty, bool create)
{
    const QString path = QDir(folder(thirdParty)).filePath(kIdentityFile);
    QString id = readIdentity(path);
    if (!id.isEmpty() || !create)
        return id;
    if (!QDir().mkpath(folder(thirdParty)))
        return {};
    // Written whole under another name, then renamed without replacing: of two runs
    // making it at once, the first rename wins and both read the same identity.
    id = QUuid::createUuid().toString(QUuid::Id128);
    const QString fresh = path + QLatin1Char('.') + id;
    if (!writeFileAtomically(fresh, id.toLatin1() + '\n'))
        return {};
    if (!QFile::rename(fresh, path))
        QFile::remove(fresh);
    return readIdentity(path);
}

} // namespace boarddata
