#pragma once

#include <QStringList>

class WindowState;
class QPushButton;

// Opening the board's library folder and the shown library's folders and files with
// the desktop's default handler.
class Openers
{
public:
    // Command21 (打开库文件夹) is its own; the other openers are the information panel's.
    Openers(WindowState& state, QPushButton* Command21);

    void Command21_Click();  // the board's ThirdParty folder
    void Command101_Click(); // <library>/examples/
    void Command102_Click(); // <library>
    void Command200_Click(); // <library>/<library>.xml
    void Command201_Click(); // <library>/block/<library>.js
    void Command202_Click(); // <library>/generator/<library>.js

private:
    // Opens ThirdParty/<library>/<rest...> of the chosen board.
    void openInLibrary(const QStringList& rest);

    WindowState& m_state;
};
