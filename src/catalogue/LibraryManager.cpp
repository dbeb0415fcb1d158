/*
 * Marks each entry of the network library list with its install status, as tooltip, accessible
 * description and text colour, counts the updatable ones, and hides entries by search text and the
 * updatable-only box. refresh fills m_entries and m_listings from the cache and the board's
 * library folder, then calls applyFilter, which reads both maps.
 */
#include "catalogue/LibraryManager.h"

#include "catalogue/Limits.h"
#include "host/HostLocation.h"
#include "host/HostPath.h"
#include "mainwindow/Form1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

QString describe(const libraryops::Entry& entry)
{
    switch (entry.status) {
    case libraryops::Status::Installed:
        return QStringLiteral("已安装：版本 %1").arg(entry.localVersion);
    case libraryops::Status::Updatable:
        return QStringLiteral("可更新：本地 %1，网络 %2")
            .arg(entry.localVersion, entry.remoteVersion);
    case libraryops::Status::NotInstalled:
        break;
    }
    return QStringLiteral("未安装");
}

QColor colour(libraryops::Status status)
{
    switch (status) {
    case libraryops::Status::Installed:
        return QColor(0x1b, 0x7a, 0x35); // green
    case libraryops::Status::Updatable:
        return QColor(0xb3, 0x4d, 0x00); // amber
    case libraryops::Status::NotInstalled:
        break;
    }
    // An invalid colour tells refresh to clear the foreground role, leaving the list's default
    // colour.
    return QColor();
}

} // namespace

void LibraryManager::refresh()
{
    QFile cache(m_form.paths().catalogueCache());
    const QByteArray catalogue =
        cache.open(QIODevice::ReadOnly) ? cache.read(limits::kMaxCatalogueBytes + 2) : QByteArray();
    const QString board = m_form.Combo2->currentText();
    // With no board chosen or no valid host path the folder is empty, and entries are computed
    // against it.
    const QString folder = board.isEmpty() || !m_form.host().hasValidPath()
                               ? QString()
                               : m_form.host().derived(hostpath::thirdPartyFolder(board));
    m_entries.clear();
    QStringList names;
    for (const libraryops::Entry& entry : libraryops::entries(catalogue, folder)) {
        m_entries.insert(entry.name, entry);
        names << entry.name;
    }
    m_listings = libraryfilter::listings(catalogue, names);
    m_updatable = 0;
    // Walks the shown list, not the catalogue, so names only on screen still get a description,
    // and only shown entries are counted as updatable.
    for (int i = 0; i < m_form.List2->count(); ++i) {
        QListWidgetItem* item = m_form.List2->item(i);
        const auto found = m_entries.constFind(item->text());
        const libraryops::Entry entry =
            found != m_entries.constEnd() ? *found : libraryops::Entry{item->text(), {}, {}, {}};
        const QString text = describe(entry);
        item->setToolTip(text);
        item->setData(Qt::AccessibleDescriptionRole, text);
        item->setData(Qt::ForegroundRole,
                      colour(entry.status).isValid() ? QVariant(colour(entry.status)) : QVariant());
        if (entry.status == libraryops::Status::Updatable)
            ++m_updatable;
    }
    m_form.UpdatableCount->setText(QStringLiteral("%1 个库可更新").arg(m_updatable));
    m_form.UpdatableCount->adjustSize();
    applyFilter();
}

void LibraryManager::applyFilter()
{
    const QString query = m_form.SearchBox->text();
    const bool onlyUpdatable = m_form.OnlyUpdatable->isChecked();
    for (int i = 0; i < m_form.List2->count(); ++i) {
        QListWidgetItem* item = m_form.List2->item(i);
        const QString name = item->text();
        const libraryfilter::Listing listing =
            m_listings.value(name, libraryfilter::Listing{name, {}, {}, {}});
        const bool updatable = m_entries.value(name).status == libraryops::Status::Updatable;
        // An entry is hidden when any search word is missing from it, or when the box is checked
        // and it is not updatable.
        item->setHidden(!libraryfilter::matches(listing, query) || (onlyUpdatable && !updatable));
    }
}
