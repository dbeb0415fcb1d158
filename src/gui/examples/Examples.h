#pragma once

#include <QString>

class WindowState;
class QListWidget;

// The recommended sites and the shared examples listed by the catalogue: both lists are
// filled again when the catalogue changes, each keeping its selected entry and scroll
// position.
class Examples
{
public:
    Examples(WindowState& state, QListWidget* List5, QListWidget* List6);

    void List5_DblClick();  // open the site
    void List6_DblClick();  // install the example and offer to open it
    void Command30_Click(); // open the examples folder
    // After the example panel has been shown: make sure the examples folder exists.
    void prepareExamplesFolder();

    QString examplesFolder() const;

private:
    void refill();

    WindowState& m_state;
    QListWidget* m_sites;    // List5
    QListWidget* m_examples; // List6
};
