#pragma once

class WindowState;

// Installing a library from the library server: download, confirm, unpack into the
// chosen board's library folder, then the closing dialogue shared with the install
// from disk. The buttons are the information panel's (安装库, 更新库, 重新安装).
class NetworkInstall
{
public:
    explicit NetworkInstall(WindowState& state) : m_state(state) {}

    void Command6_Click();
    void Command13_Click() { Command6_Click(); }
    void Command19_Click() { Command6_Click(); }

private:
    WindowState& m_state;
};
