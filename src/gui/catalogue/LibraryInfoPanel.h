#pragma once

class Form1;

// The information panel: a click in either library list shows that library.
class LibraryInfoPanel
{
public:
    explicit LibraryInfoPanel(Form1& form) : m_form(form) {}

    void List2_Click();
    void List3_Click();
    void ShowLibraryInfo();

private:
    Form1& m_form;
};
