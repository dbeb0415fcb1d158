/*
 * Keeps the network list's names along with parallel per-row state (libraryops::Entry), search
 * fields (libraryfilter::Listing), a name-to-first-row hash and sort keys built on first use.
 * data() derives text, tooltip, mark and colour from these when a row is drawn. Rows lacking state
 * or search fields fall back to not installed and a name-only listing. LibraryFilterModel filters
 * rows by the only-updatable switch and the search words, records which accepted rows matched by
 * name, and sorts those first, then by sort key. LibraryListView chains model, filter and view
 * with dynamic sorting, mapping between the filter's rows and the model's.
 */
#include "gui/catalogue/LibraryListModel.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <QItemSelectionModel>
#include <QSignalBlocker>

void LibraryListModel::setNames(const QStringList& names)
{
    beginResetModel();
    m_names = names;
    m_rows.clear();
    m_rows.reserve(names.size());
    // Filled from the last row back, so an earlier duplicate overwrites a later one. Names a, b, a
    // give a→2, then b→1, then a→0, so rowOf("a") is 0.
    for (int row = int(names.size()) - 1; row >= 0; --row)
        m_rows.insert(names[row], row);
    // Clearing these makes entry() and listing() fall back for every row until new details arrive.
    // It also empties the sort keys, so sortKey() rebuilds them.
    m_entries.clear();
    m_listings.clear();
    m_sortKeys.clear();
    endResetModel();
}

const QString& LibraryListModel::sortKey(int row) const
{
    // Built for all rows at once on the first call after setNames, since the sizes then differ.
    // row must lie within names().
    if (m_sortKeys.size() != m_names.size()) {
        m_sortKeys.clear();
        m_sortKeys.reserve(m_names.size());
        for (const QString& name : m_names)
            m_sortKeys << libraryfilter::sortKey(name);
    }
    return m_sortKeys[row];
}

void LibraryListModel::setDetails(QList<libraryops::Entry> entries,
                                  QList<libraryfilter::Listing> listings)
{
    m_entries = std::move(entries);
    m_listings = std::move(listings);
    // dataChanged with no roles listed, so every role of every row is asked for again.
    if (!m_names.isEmpty())
        emit dataChanged(index(0), index(int(m_names.size()) - 1));
}

void LibraryListModel::setEntries(QList<libraryops::Entry> entries)
{
    m_entries = std::move(entries);
    if (!m_names.isEmpty())
        emit dataChanged(index(0), index(int(m_names.size()) - 1));
}

void LibraryListModel::setListings(QList<libraryfilter::Listing> listings)
{
    // No signal here: data() never reads listings, only the filter does, and it must be judged
    // again through setFilter with again set.
    m_listings = std::move(listings);
}

void LibraryListModel::setColours(const QColor& installed, const QColor& updatable)
{
    m_installed = installed;
    m_updatable = updatable;
    // Only the foreground role changes.
    if (!m_names.isEmpty())
        emit dataChanged(index(0), index(int(m_names.size()) - 1), {Qt::ForegroundRole});
}

libraryops::Entry LibraryListModel::entry(int row) const
{
    // A row past the known state counts as not installed; a row past names() as well gets an empty
    // name.
    if (row >= 0 && row < m_entries.size())
        return m_entries[row];
    return libraryops::Entry{m_names.value(row), {}, {}, libraryops::Status::NotInstalled};
}

libraryfilter::Listing LibraryListModel::listing(int row) const
{
    if (row >= 0 && row < m_listings.size())
        return m_listings[row];
    return libraryfilter::Listing{m_names.value(row), {}, {}, {}};
}

QString LibraryListModel::describe(const libraryops::Entry& entry)
{
    const QString status = describeStatus(entry);
    return entry.notInKit ? status + QStringLiteral("；离线库包中没有") : status;
}

QString LibraryListModel::describeStatus(const libraryops::Entry& entry)
{
    switch (entry.status) {
    case libraryops::Status::Installed:
        return QStringLiteral("已安装：版本 %1").arg(entry.localVersion);
    case libraryops::Status::Updatable:
        return QStringLiteral("可更新：本地 %1，网络 %2")
            .arg(entry.localVersion, entry.remoteVersion);
    case libraryops::Status::Held:
        return QStringLiteral("已锁定：版本 %1，不随全部更新改变").arg(entry.localVersion);
    case libraryops::Status::Withdrawn:
        // The reason appears in full-width brackets only when one is given.
        return QStringLiteral("已撤回：版本 %1 已被库服务器撤回%2，全部更新会替换它")
            .arg(entry.localVersion,
                 entry.withdrawnReason.isEmpty()
                     ? QString()
                     : QStringLiteral("（%1）").arg(entry.withdrawnReason));
    case libraryops::Status::NotInstalled:
        break;
    }
    return QStringLiteral("未安装");
}

QIcon LibraryListModel::statusMark(libraryops::Status status)
{
    // Drawn once: a tick for installed, an arrow for updatable, a padlock for held, a cross
    // for withdrawn, nothing for the rest.
    enum class Mark { Tick, Arrow, Lock, Cross };
    // Static locals: each mark is painted once, on the first call, into a 32×32 transparent pixmap
    // and reused by every later call.
    static const auto draw = [](Mark mark) {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x50, 0x50, 0x50), 4, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        switch (mark) {
        case Mark::Tick:
            painter.drawPolyline(QPolygonF({QPointF(6, 17), QPointF(13, 24), QPointF(26, 8)}));
            break;
        case Mark::Arrow:
            painter.drawLine(QPointF(16, 27), QPointF(16, 6));
            painter.drawPolyline(QPolygonF({QPointF(8, 14), QPointF(16, 6), QPointF(24, 14)}));
            break;
        case Mark::Lock:
            painter.drawRect(QRectF(7, 15, 18, 12));
            // Angles are in sixteenths of a degree, so 0 to 180×16 draws the upper half of the
            // ellipse as the shackle above the body.
            painter.drawArc(QRectF(10, 5, 12, 16), 0, 180 * 16);
            break;
        case Mark::Cross:
            painter.drawLine(QPointF(8, 8), QPointF(24, 24));
            painter.drawLine(QPointF(24, 8), QPointF(8, 24));
            break;
        }
        return QIcon(pixmap);
    };
    static const QIcon installed = draw(Mark::Tick);
    static const QIcon updatable = draw(Mark::Arrow);
    static const QIcon held = draw(Mark::Lock);
    static const QIcon withdrawn = draw(Mark::Cross);
    static const QIcon none = [] {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        return QIcon(pixmap);
    }();
    switch (status) {
    case libraryops::Status::Installed:
        return installed;
    case libraryops::Status::Updatable:
        return updatable;
    case libraryops::Status::Held:
        return held;
    case libraryops::Status::Withdrawn:
        return withdrawn;
    case libraryops::Status::NotInstalled:
        break;
    }
    return none; // the same room, so the names stand in one column
}

int LibraryListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant LibraryListModel::data(const QModelIndex& index, int role) const
{
    // Rows past names() yield an empty variant for every role.
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return m_names[row];
    case Qt::ToolTipRole: // the whole name, which a narrow list may cut
        return m_names[row] + QLatin1Char('\n') + describe(entry(row));
    case Qt::AccessibleDescriptionRole:
        return describe(entry(row));
    case Qt::DecorationRole: // a mark beside the colour: a status is never told by colour alone
        return statusMark(entry(row).status);
    case Qt::ForegroundRole: {
        // Installed and held take the installed colour, updatable its own, and withdrawn the fixed
        // red. Otherwise a library missing from the kit is grey, and anything else gets an empty
        // variant so the view keeps its default text colour.
        const libraryops::Status status = entry(row).status;
        // Held is installed on purpose; withdrawn has a colour of its own.
        const QColor colour = status == libraryops::Status::Installed   ? m_installed
                              : status == libraryops::Status::Held      ? m_installed
                              : status == libraryops::Status::Updatable ? m_updatable
                              : status == libraryops::Status::Withdrawn ? withdrawnColour()
                              : entry(row).notInKit ? QColor(0x80, 0x80, 0x80)
                                                    : QColor();
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case StatusRole:
        return static_cast<int>(entry(row).status);
    default:
        return {};
    }
}

void LibraryFilterModel::setFilter(const QStringList& words, bool onlyUpdatable, bool again)
{
    // Nothing is judged again when the words and switch are unchanged, unless again is set.
    if (!again && words == m_words && onlyUpdatable == m_onlyUpdatable)
        return;
    m_words = words;
    m_onlyUpdatable = onlyUpdatable;
    // Emptied because invalidate() runs filterAcceptsRow again, which refills it for the accepted
    // rows.
    m_byName.clear();
    invalidate(); // which rows, and their order (name matches first)
}

bool LibraryFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    const auto* libraries = static_cast<const LibraryListModel*>(sourceModel());
    // The updatable switch is tested first. With no words, every remaining row passes and nothing
    // is recorded in m_byName.
    if (m_onlyUpdatable && !libraryops::isToBeUpdated(libraries->entry(sourceRow).status))
        return false;
    if (m_words.isEmpty())
        return true;
    const libraryfilter::Listing listing = libraries->listing(sourceRow);
    if (!libraryfilter::matches(listing, m_words))
        return false;
    // Kept for lessThan; a rejected row gets no entry.
    m_byName.insert(sourceRow, libraryfilter::matchesName(listing.name, m_words));
    return true;
}

bool LibraryFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (!m_words.isEmpty()) {
        // The proxy passes source indexes, the same rows m_byName is keyed by, and a row without
        // an entry reads as false. Whichever side matched by name sorts first; a tie falls through
        // to the sort keys.
        const bool a = m_byName.value(left.row()), b = m_byName.value(right.row());
        if (a != b)
            return a;
    }
    const auto* libraries = static_cast<const LibraryListModel*>(sourceModel());
    return libraries->sortKey(left.row()) < libraries->sortKey(right.row());
}

LibraryListView::LibraryListView(QWidget* parent) : QListView(parent)
{
    m_filter.setSourceModel(&m_model);
    // Dynamic sorting makes the proxy re-filter and re-sort when the model signals changed data.
    m_filter.setDynamicSortFilter(true);
    m_filter.sort(0);
    setModel(&m_filter);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

std::optional<QString> LibraryListView::currentName() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return std::nullopt;
    // The filter's row is mapped back to the model's row to read its name.
    return m_model.names().value(m_filter.mapToSource(current).row());
}

void LibraryListView::setCurrentRow(int row)
{
    // The model row is mapped into the filter; a row the filter hides maps to an invalid index.
    setCurrentIndex(m_filter.mapFromSource(m_model.index(row)));
}

void LibraryListView::restoreCurrent(const QString& name)
{
    const int row = m_model.rowOf(name);
    // An unknown name leaves the current row as it is.
    if (row < 0)
        return;
    {
        // Blocking the selection model's signals keeps current-change listeners from reacting. The
        // view's own repaint hears nothing either, hence the explicit viewport update.
        const QSignalBlocker quiet(selectionModel());
        setCurrentIndex(m_filter.mapFromSource(m_model.index(row)));
    }
    viewport()->update();
}
