#pragma once

#include "catalogue/InstallOperation.h"

#include <QString>

class WindowState;

namespace platform {
class BusyWork;
}

// The window's answers to the install operation: message boxes for its questions, a
// progress dialog for each download, a cancellable busy display while unpacking.
class WindowInstallQuestions : public install::Questions
{
public:
    explicit WindowInstallQuestions(WindowState& form);
    ~WindowInstallQuestions() override;

    bool installDespiteBoard(const QString& library, const QString& boards,
                             const QString& board) override;
    bool confirmUnpack(const QString& library, const QString& board,
                       const QStringList& dependencies) override;
    http::Result download(http::Transfer& transfer, const QString& library) override;
    foldertree::Progress unpacking(const QString& library) override;
    void unpacked() override;

    // 全部更新 asks once for the whole list: no question between download and unpack.
    bool confirmEach = true;

private:
    WindowState& m_form;
    std::unique_ptr<platform::BusyWork> m_work;
};

// Installing a library from the library server: download, confirm, unpack into the
// chosen board's library folder, then the closing dialogue shared with the install
// from disk.
class NetworkInstall
{
public:
    explicit NetworkInstall(WindowState& form) : m_form(form) {}

    void Command6_Click();
    void Command13_Click() { Command6_Click(); }
    void Command19_Click() { Command6_Click(); }

    // Unpacks an example archive into the folder (creating its last level), with a
    // cancellable progress display. Reports a failure itself, as "解压失败" with the
    // cause, and returns false.
    bool UnzipFile(const QString& zipFile, const QString& extractPath);

    // Downloads base address + name + ".zip" into the archive folder with progress and
    // checks it against the accepted checksums. Reports a failure itself and returns false.
    bool downloadArchive(const QString& name);

    // The install dialogue's end: "安装成功", refresh of the installed list, and the
    // offer to start Varnoa.
    void completeInstall();

    // Shows what went wrong with one library, as the install dialogue does.
    void reportFailure(const install::LibraryResult& result);

private:
    WindowState& m_form;
};
