#pragma once

#include "catalogue/InstallOperation.h"

#include <QString>

#include <memory>

class WindowState;

namespace platform {
class BusyWork;
}

// The window's answers to the install operation: message boxes for its questions, a
// progress dialog for each download, a cancellable busy display while unpacking.
class WindowInstallQuestions : public install::Questions
{
public:
    explicit WindowInstallQuestions(WindowState& state);
    ~WindowInstallQuestions() override;

    bool installDespiteBoard(const QString& library, const QString& boards,
                             const QString& board) override;
    bool confirmInstall(const QString& library, const QString& board,
                       const QStringList& dependencies) override;
    http::Result download(http::Transfer& transfer, const QString& library) override;
    foldertree::Progress unpacking(const QString& library) override;
    void unpacked() override;

    // 全部更新 asks once for the whole list: no question for each library.
    bool confirmEach = true;

private:
    WindowState& m_state;
    std::unique_ptr<platform::BusyWork> m_work;
};

// The dialogue around installs that every install of the window shares.
namespace installdialogue {

// Shows what went wrong with one library; nothing when the user said no.
void reportFailure(WindowState& state, const install::LibraryResult& result);

// Downloads base address + name + ".zip" into the archive folder with progress and
// checks it against the accepted checksums. Reports a failure itself and returns false.
bool downloadArchive(WindowState& state, const QString& name);

// Unpacks an example archive into the folder (creating its last level), with a
// cancellable progress display. Reports a failure itself, as "解压失败" with the cause,
// and returns false.
bool unzipWithProgress(WindowState& state, const QString& zipFile, const QString& extractPath);

// The end of an install: "安装成功", the board's library list again, and the offer to
// start Varnoa. The box names each library `installed` (dependencies too); `notes` are said
// with it (a replaced version that could not be kept).
void completeInstall(WindowState& state, const QStringList& installed = {},
                     const QStringList& notes = {});

} // namespace installdialogue
