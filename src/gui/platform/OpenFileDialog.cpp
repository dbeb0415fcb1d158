/*
 * Shows an open-file dialog and a choose-folder dialog through QFileDialog, or through a test
 * backend when one is set. showOpen converts the stored pipe-separated filter with toQtFilter,
 * picks a start folder, and on a choice stores the path with native separators as the file name; a
 * cancel changes nothing. chooseFolder is static and keeps no state. The backend is shared by
 * every dialog, so setBackend changes how all of them answer.
 */
#include "gui/platform/OpenFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace platform {
namespace {

// A function-local static holds the one backend for all instances; while the std::function is
// empty, the real Qt dialogs are shown.
OpenFileDialog::Backend& backend()
{
    static OpenFileDialog::Backend instance;
    return instance;
}

} // namespace

QString OpenFileDialog::toQtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Takes parts in description and pattern pairs; a trailing description with no pattern is
    // dropped. Example: "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log);;All (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that already shows its patterns ("(*.xml)") gets them once.
        const QString shown = QStringLiteral("(%1)").arg(patterns);
        // Example: "XML (*.xml)|*.xml" makes shown "(*.xml)", which the description already ends
        // with, so the entry stays "XML (*.xml)" rather than "XML (*.xml) (*.xml)".
        entries << (parts[i].trimmed().endsWith(shown)
                        ? parts[i].trimmed()
                        : QStringLiteral("%1 %2").arg(parts[i], shown).trimmed());
    }
    return entries.join(QStringLiteral(";;"));
}

bool OpenFileDialog::showOpen(QWidget* owner, const QString& startFolder)
{
    const QString qtFilter = toQtFilter(m_filter);
    // The folder of the last file chosen, else the caller's, else the user's home.
    QString start = m_fileName.isEmpty() ? startFolder : QFileInfo(m_fileName).absolutePath();
    // A folder that no longer exists, such as that of a deleted last file, falls back to home.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    start = QDir::toNativeSeparators(start);
    std::optional<QString> chosen;
    if (backend()) {
        chosen = backend()(qtFilter, m_fileName, start);
    } else {
        const QString path = QFileDialog::getOpenFileName(owner, QString(), start, qtFilter);
        // QFileDialog returns an empty path on cancel.
        if (!path.isEmpty())
            chosen = QDir::toNativeSeparators(path);
    }
    if (!chosen)
        return false;
    m_fileName = *chosen;
    return true;
}

std::optional<QString> OpenFileDialog::chooseFolder(QWidget* owner, const QString& startFolder,
                                                    const QString& caption)
{
    const QString start = QDir::toNativeSeparators(
        !startFolder.isEmpty() && QFileInfo(startFolder).isDir() ? startFolder : QDir::homePath());
    // The backend gets an empty filter and an empty file name here, which is how a test tells a
    // folder request from an open-file request.
    if (backend())
        return backend()(QString(), QString(), start);
    const QString path = QFileDialog::getExistingDirectory(owner, caption, start);
    if (path.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(path);
}

void OpenFileDialog::setBackend(Backend newBackend)
{
    backend() = std::move(newBackend);
}

} // namespace platform
