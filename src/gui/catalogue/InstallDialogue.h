#pragma once

#include "catalogue/InstallOperation.h"

#include <QList>
#include <QString>

#include <functional>

class WindowState;

// The dialogue around installs that every install of the window shares.
namespace installdialogue {

// Starts an install job for the window (one library or several, with what they need):
// refused with a message while another runs; its questions asked as message boxes (the
// confirmation for each library only with `confirmEach`); its progress shown through one
// InstallProgress (`overall`: over all its libraries). `done` gets the results when it
// ends. False when it did not start.
// True (after saying so) while the window's install job runs: other work on the board's
// libraries waits for it.
bool refuseWhileInstalling(WindowState& state);

using JobDone = std::function<void(const QList<install::LibraryResult>& results)>;
bool startInstallJob(WindowState& state, const install::Job& job, bool confirmEach, bool overall,
                     JobDone done);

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
