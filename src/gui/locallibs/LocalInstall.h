#pragma once

class WindowState;
class QPushButton;

// Installing a library folder from disk, chosen through its ".xml" file.
class LocalInstall
{
public:
    LocalInstall(WindowState& state, QPushButton* Command14);

    void Command14_Click();

private:
    WindowState& m_state;
};
