#pragma once

#include <QString>

class Form1;

// The controls that open the maker's pages, the chat group and the video tutorial.
// Every address comes from the build's configured addresses.
class Links
{
public:
    explicit Links(Form1& form) : m_form(form) {}

    static QString homePage();
    static QString helpPage(); // also the download page for new releases
    static QString sharePage();
    static QString chatLink();
    static QString videoPage();

    void openHelpPage();
    void connectControls();

private:
    Form1& m_form;
};
