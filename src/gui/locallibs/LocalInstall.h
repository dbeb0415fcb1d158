#pragma once

class WindowState;

// Installing a library folder from disk, chosen through its ".xml" file.
class LocalInstall
{
public:
    explicit LocalInstall(WindowState& form) : m_form(form) {}

    void Command14_Click();

private:
    WindowState& m_form;
};
