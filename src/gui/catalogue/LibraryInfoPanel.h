#pragma once

class WindowState;

// The information panel: a click in either library list shows that library.
class LibraryInfoPanel
{
public:
    explicit LibraryInfoPanel(WindowState& form) : m_form(form) {}

    void List2_Click();
    void List3_Click();
    void ShowLibraryInfo();

private:
    WindowState& m_form;
};
