/*
 * Writes a whole file through QSaveFile, so the target keeps its old content until the new content
 * is complete. A target that exists but is read-only is refused before anything is written. Each
 * failure fills `error` when it is given.
 */
#include "settings/AtomicWrite.h"

#include <QFileInfo>
#include <QSaveFile>

bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isWritable()) {
        if (error)
            *error = QStringLiteral("文件只读：%1").arg(path);
        return false;
    }
    QSaveFile file(path);
    // With the fallback off, a folder where no temporary file can be made makes open fail instead
    // of writing over the target in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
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
