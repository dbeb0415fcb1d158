#include "platform/OpenFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace platform {
namespace {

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
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return entries.join(QStringLiteral(";;"));
}

bool OpenFileDialog::showOpen(QWidget* owner)
{
    const QString qtFilter = toQtFilter(m_filter);
    std::optional<QString> chosen;
    if (backend()) {
        chosen = backend()(qtFilter, m_fileName);
    } else {
        const QString start =
            m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).absolutePath();
        const QString path = QFileDialog::getOpenFileName(owner, QString(), start, qtFilter);
        if (!path.isEmpty())
            chosen = QDir::toNativeSeparators(path);
    }
    if (!chosen)
        return false;
    m_fileName = *chosen;
    return true;
}

void OpenFileDialog::setBackend(Backend newBackend)
{
    backend() = std::move(newBackend);
}

} // namespace platform
