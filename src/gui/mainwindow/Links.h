#pragma once

#include <QString>

class WindowState;

// The controls that open the maker's pages, the chat group and the video tutorial.
// Every address comes from the build's configured addresses.
class Links
{
public:
    explicit Links(WindowState& form) : m_form(form) {}

    static QString homePage();
    static QString helpPage(); // also the download page for new releases
    static QString sharePage();
    static QString chatLink();
    static QString videoPage();

    void openHelpPage();
    void connectControls();

private:
    WindowState& m_form;
};
