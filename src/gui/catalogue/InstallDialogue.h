#pragma once

#include "core/install/InstallOperation.h"
#include "core/archive/Unzip.h"
#include "gui/platform/JobProgress.h"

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
// True (after saying so) while a job of the window runs: other work on the board's
// libraries and the program's archives waits for it.
bool refuseWhileInstalling(WindowState& state);

// Runs a job of the window (made with the state as its parent): refused with a message
// while another runs; its progress shown through one JobProgress; `done` runs when it has
// ended, before the job goes. False when it did not start (the job is gone then too).
bool runJob(WindowState& state, jobs::Job* job, const platform::JobProgress::Headings& headings,
            std::function<void()> done);

// Starts an install job for the window (one library or several, with what they need),
// through runJob: its questions asked as message boxes (the confirmation for each library
// only with `confirmEach`); `overall`: the progress runs over all its libraries. `done`
// gets the results when it ends. False when it did not start.
using JobDone = std::function<void(const QList<install::LibraryResult>& results)>;
bool startInstallJob(WindowState& state, const install::Job& job, bool confirmEach, bool overall,
                     JobDone done);

// Shows what went wrong with one library; nothing when the user said no.
void reportFailure(WindowState& state, const install::LibraryResult& result);

// Says why an archive download (install::downloadChecked) of `name` failed.
void reportDownloadFailure(WindowState& state, const QString& name, const install::Downloaded& got);

// Says why unpacking an example failed or that it was cancelled; false then.
bool reportUnzip(WindowState& state, const unzip::Result& result);

// The end of an install: "安装成功", the board's library list again, and the offer to
// start Varnoa. The box names each library `installed` (dependencies too); `notes` are
// warnings said with it (a replaced version that could not be kept), `remarks` plain news
// (a version held).
void completeInstall(WindowState& state, const QStringList& installed = {},
                     const QStringList& notes = {}, const QStringList& remarks = {});

} // namespace installdialogue
