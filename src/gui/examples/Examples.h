#pragma once

#include <QString>

class WindowState;

// The recommended sites and the shared examples listed by the catalogue.
class Examples
{
public:
    explicit Examples(WindowState& form) : m_form(form) {}

    void List5_DblClick();  // open the site
    void List6_DblClick();  // install the example and offer to open it
    void Command30_Click(); // open the examples folder
    // After the example panel has been shown: make sure the examples folder exists.
    void prepareExamplesFolder();

    QString examplesFolder() const;

private:
    WindowState& m_form;
};
