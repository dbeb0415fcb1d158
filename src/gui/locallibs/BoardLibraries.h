#pragma once

class WindowState;

// The board choice and the list of libraries installed for the chosen board. The
// handler is also the program's refresh of that list.
class BoardLibraries
{
public:
    explicit BoardLibraries(WindowState& form) : m_form(form) {}

    void Combo2_Click();
    void bendiku_Click() { Combo2_Click(); }
    void Command18_Click() { Combo2_Click(); }

private:
    WindowState& m_form;
};
