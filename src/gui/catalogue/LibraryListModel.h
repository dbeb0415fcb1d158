#pragma once

#include "core/catalogue/LibraryFilter.h"
#include "core/catalogue/LibraryOps.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QColor>
#include <QHash>
#include <QListView>
#include <QSortFilterProxyModel>

#include <optional>

// The network list as a model: one row per library of the catalogue, in catalogue order
// (the view shows them sorted by pinyin), with its state in the chosen board. Colour, tooltip and accessible description come from
// the roles and are made when a row is drawn, so filling 10,000 rows costs one copy of
// their names.
class LibraryListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role
    {
        StatusRole = Qt::UserRole + 1 // libraryops::Status as an int
    };

    using QAbstractListModel::QAbstractListModel;

    // New rows; every library counts as not installed until setDetails().
    void setNames(const QStringList& names);
    // The state and search fields of each row, in the order of names().
    void setDetails(QList<libraryops::Entry> entries, QList<libraryfilter::Listing> listings);
    // The state of each row alone; the search fields stay as they are.
    void setEntries(QList<libraryops::Entry> entries);
    // The search fields alone: made when the first search needs them.
    void setListings(QList<libraryfilter::Listing> listings);
    bool hasListings() const { return !m_names.isEmpty() && m_listings.size() == m_names.size(); }
    void setColours(const QColor& installed, const QColor& updatable);

    const QStringList& names() const { return m_names; }
    int rowOf(const QString& name) const { return m_rows.value(name, -1); }
    libraryops::Entry entry(int row) const;
    libraryfilter::Listing listing(int row) const;
    // What the row sorts by (libraryfilter::sortKey), made for all rows when first asked.
    const QString& sortKey(int row) const;

    // "已安装：版本 1.0", "可更新：本地 1.0，网络 2.0", "未安装"; with "；离线库包中没有"
    // when the kit in use lacks the library.
    static QString describe(const libraryops::Entry& entry);
    // The mark a status shows beside its colour.
    static QIcon statusMark(libraryops::Status status);
    // The colour of a withdrawn version, whatever the skin: a warning.
    static QColor withdrawnColour() { return QColor(0xC0, 0x20, 0x20); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    static QString describeStatus(const libraryops::Entry& entry);
    QStringList m_names;
    QHash<QString, int> m_rows; // first row of each name
    QList<libraryops::Entry> m_entries;
    QList<libraryfilter::Listing> m_listings;
    mutable QStringList m_sortKeys;
    QColor m_installed;
    QColor m_updatable;
};

// The search box and "只看可更新" over the network list.
class LibraryFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // `again`: the rows are judged again even when the filter stays the same (the search
    // fields have just been made).
    void setFilter(const QStringList& words, bool onlyUpdatable, bool again = false);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    // By pinyin; while searching, libraries found by name come first.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QStringList m_words;
    bool m_onlyUpdatable = false;
    mutable QHash<int, bool> m_byName; // of the rows the search accepted: found by name
};

// The network list's view: rows of one height (laid out without measuring each), the
// filter between the model and the view, and the names of the rows at hand.
class LibraryListView : public QListView
{
    Q_OBJECT
public:
    explicit LibraryListView(QWidget* parent = nullptr);

    LibraryListModel& libraries() { return m_model; }
    const LibraryListModel& libraries() const { return m_model; }
    LibraryFilterModel& filter() { return m_filter; }

    // Every library of the list, shown or filtered out.
    int count() const { return m_model.rowCount(); }
    // The library of the current row, nothing when no row is current.
    std::optional<QString> currentName() const;
    // Makes the library at `row` of the whole list current (when the filter shows it).
    void setCurrentRow(int row);
    // The same by name, without telling listeners: not a choice of the user.
    void restoreCurrent(const QString& name);

private:
    LibraryListModel m_model;
    LibraryFilterModel m_filter;
};
