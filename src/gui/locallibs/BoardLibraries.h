#pragma once

class Form1;

// The board choice and the list of libraries installed for the chosen board. The
// handler is also the program's refresh of that list.
class BoardLibraries
{
public:
    explicit BoardLibraries(Form1& form) : m_form(form) {}

    void Combo2_Click();
    void bendiku_Click() { Combo2_Click(); }
    void Command18_Click() { Combo2_Click(); }

private:
    Form1& m_form;
};
