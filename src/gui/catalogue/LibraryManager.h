#pragma once

#include <QByteArray>

class WindowState;

// The network list as a library manager: each entry shows whether the chosen board has
// it (and in which version), and the search box and "只看可更新" narrow the list. The
// entries keep their text, the library name, which the install reads.
class LibraryManager
{
public:
    explicit LibraryManager(WindowState& form) : m_form(form) {}

    // The accepted catalogue against the chosen board again: after a change of board or
    // an install.
    void refresh();
    // The same with the catalogue already read: after a refill of the network list.
    void refresh(const QByteArray& catalogue);
    // Shows only the entries the search box and the check box let through.
    void applyFilter();

    int updatableCount() const { return m_updatable; }

    // 全部更新: every updatable library of the chosen board, after one confirmation, with
    // a summary at the end. A library that fails keeps its installed copy; the others go on.
    void updateAll();
    // 卸载: the library shown in the information panel, from the chosen board.
    void uninstall();
    // 回退到 X: the newest kept version of the library shown back in place, after asking.
    void rollback();

private:
    WindowState& m_form;
    int m_updatable = 0;
};
