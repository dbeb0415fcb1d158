#pragma once

#include <QString>

class Form1;

// Installing a library from the library server: download, confirm, unpack into the
// chosen board's library folder, then the closing dialogue shared with the install
// from disk.
class NetworkInstall
{
public:
    explicit NetworkInstall(Form1& form) : m_form(form) {}

    void Command6_Click();
    void Command13_Click() { Command6_Click(); }
    void Command19_Click() { Command6_Click(); }

    // Unpacks the archive into the folder (creating its last level), with a cancellable
    // progress display. Reports a failure itself, as "解压失败" with the cause, and returns
    // false. A library archive must hold a folder (`requireFolder`).
    bool UnzipFile(const QString& zipFile, const QString& extractPath, bool requireFolder = false);

    // Downloads base address + name + ".zip" into the archive folder with progress.
    // Reports a failure itself and returns false.
    bool downloadArchive(const QString& name);

    // The install dialogue's end: "安装成功", refresh of the installed list, and the
    // offer to start Varnoa.
    void completeInstall();

private:
    // Asks before installing a library whose 适用板卡 does not name the chosen board.
    bool fitsChosenBoard(const QString& library, const QString& board);

    Form1& m_form;
};
