#pragma once

#include "core/catalogue/LibraryOps.h"

class WindowState;
class LibraryListView;

// The board choice and the list of libraries installed for the chosen board, each with
// its state against the catalogue. The handler is also the program's refresh of that
// list (WindowState::refreshInstalledList): it reads the board's folder once and hands
// what it found to WindowState for the statuses of the network list.
class BoardLibraries
{
public:
    BoardLibraries(WindowState& state, LibraryListView* List3);

    // The chosen board's folder read again: the list, the statuses, the panel.
    void refreshInstalledList();
    void Combo2_Click() { refreshInstalledList(); }
    void bendiku_Click() { refreshInstalledList(); }
    // A library of the installed list chosen: the information panel shows it.
    void List3_Click();

private:
    // The statuses of the listed libraries (as `installed` read them) against the
    // catalogue in memory.
    void showStatuses(const libraryops::Installed& installed);

    WindowState& m_state;
    LibraryListView* m_list; // List3
};
