#pragma once

class WindowState;
class QListWidget;

// The board choice and the list of libraries installed for the chosen board. The
// handler is also the program's refresh of that list (WindowState::refreshInstalledList).
class BoardLibraries
{
public:
    BoardLibraries(WindowState& state, QListWidget* List3);

    void Combo2_Click();
    void bendiku_Click() { Combo2_Click(); }
    // A library of the installed list chosen: the information panel shows it.
    void List3_Click();

private:
    WindowState& m_state;
    QListWidget* m_list; // List3
};
