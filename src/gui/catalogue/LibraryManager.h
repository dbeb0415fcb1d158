#pragma once

#include "core/install/InstallOperation.h"

#include <QList>
#include <QStringList>

class WindowState;
class LibraryListView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// The network list as a library manager: each entry shows whether the chosen board has
// it (and in which version), and the search box and "只看可更新" narrow the list. It is
// filled again when the catalogue changes, and its statuses when the board's libraries do.
class LibraryManager
{
public:
    struct Controls
    {
        LibraryListView* List2 = nullptr;   // the network list
        QLineEdit* SearchBox = nullptr;     // finds libraries in the network list
        QCheckBox* OnlyUpdatable = nullptr; // "只看可更新"
        QLabel* NoMatch = nullptr;          // "没有找到匹配的库", inside List2
        QLabel* UpdatableCount = nullptr;   // "3 个库可更新"
        QGroupBox* Frame6 = nullptr;        // the list's frame: its title says how many it shows
    };
    LibraryManager(WindowState& state, const Controls& controls);

    // A library of the network list chosen: the information panel shows it.
    void List2_Click();
    // The current entry moved (keyboard, filter): a new current entry counts as a click.
    void List2_CurrentChanged();

    // The list from the catalogue in memory again, keeping the current entry and the
    // scroll position.
    void refill();
    // The statuses against the chosen board again: after a change of board or an install.
    void refresh();
    // Shows only the entries the search box and the check box let through.
    void applyFilter();

    // 全部更新: every updatable library of the chosen board, after one confirmation, with
    // a summary at the end. A library that fails keeps its installed copy; the others go on.
    void updateAll();
    // 卸载: the library shown in the information panel, from the chosen board.
    void uninstall();
    // 回退到 X: the newest kept version of the library shown back in place, after asking.
    void rollback();

private:
    // The summary of 全部更新 once its job ended.
    void reportUpdateAll(const libraryops::UpdatePlan& plan,
                         const QList<install::LibraryResult>& results);

    WindowState& m_state;
    Controls m_controls;
};
