#include "core/settings/AtomicWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool writeInPlace(const QString& path, const QByteArray& content, QString* error)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        file.write(content) == content.size() && file.flush())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isWritable()) {
        if (error)
            *error = QStringLiteral("文件只读：%1").arg(path);
        return false;
    }
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        // A folder where no new file may be made (a shared install) still allows
        // rewriting a writable file in place: less safe, but the content is saved.
        if (info.exists() && info.isWritable())
            return writeInPlace(path, content, error);
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(content) != content.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
