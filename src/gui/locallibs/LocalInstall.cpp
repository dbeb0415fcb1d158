/*
 * Installs a library folder from disk into the chosen board's ThirdParty folder. Command14_Click
 * checks, in order, the chosen ".xml" file, the board, the host path, the folder holding the file,
 * its name and its overlap with the destination, and stops at the first failure with its own
 * message. After confirmation the copy runs as a jobs::Job. The job and the completion callback
 * share one foldertree::Result: the job writes it and the callback reads it to report a
 * cancellation or a failure, or to finish the install.
 */
#include "gui/locallibs/LocalInstall.h"

#include "core/classset/InstallRecord.h"

#include "gui/catalogue/InstallDialogue.h"
#include "core/archive/SafeName.h"
#include "core/locallibs/FolderTree.h"
#include "core/locallibs/LibraryChoice.h"
#include "gui/state/WindowState.h"
#include "gui/platform/JobProgress.h"
#include "core/jobs/Job.h"
#include "gui/platform/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include <memory>

namespace {

bool refuse(WindowState& state, const QString& text)
{
    platform::notify(state.window(), text, platform::MsgIcon::Error);
    return false;
}

// Copies the library folder into a staging folder beside the destination, then moves it
// into place, merging with an installed copy. A copy that fails leaves the installed copy
// as it was.
foldertree::Result copyLibrary(const QString& libraryFolder, const QString& destination,
                               const foldertree::Progress& progress)
{
    // A missing destination is created first; if that fails, nothing is staged or copied.
    if (!QFileInfo(destination).isDir() && !QDir().mkpath(destination))
        return {false, QStringLiteral("无法创建文件夹 %1").arg(destination), false, {}};
    const foldertree::Staging staging(destination, QStringLiteral("copy"));
    // A staging folder that cannot be made stops the install before any file is copied.
    if (!staging.isValid())
        return {false, QStringLiteral("无法创建临时文件夹：%1").arg(staging.error()), false, {}};
    const QString name = QFileInfo(libraryFolder).fileName();
    // The copy lands in staging/<folder name>, so installInto later moves the folder under its own
    // name.
    const foldertree::Result copied =
        foldertree::copyInto(libraryFolder, QDir(staging.path()).filePath(name), progress);
    // A failed or cancelled copy returns here with its own result, before installInto, so the
    // installed copy is not touched.
    if (!copied.ok)
        return copied;
    const foldertree::Result installed =
        foldertree::installInto(staging.path(), foldertree::resolved(destination), progress);
    // Installed from disk, from no archive: what was recorded of an earlier install no
    // longer says what is there (unknown, not modified).
    if (installed.ok)
        installrecord::forget(destination, name);
    return installed;
}

} // namespace

LocalInstall::LocalInstall(WindowState& state, QPushButton* Command14) : m_state(state)
{
    QObject::connect(&m_state, &WindowState::toolsEnabledChanged, Command14,
                     [Command14](bool enabled, bool all) {
                         if (all)
                             Command14->setEnabled(enabled);
                     });
}

void LocalInstall::Command14_Click()
{
    auto& dialog = m_state.CommonDialog1();
    dialog.setFilter(QStringLiteral("(*.xml)|*.xml"));
    // Where libraries are: the chosen board's library folder, until a file was chosen once.
    const QString board = m_state.board();
    // The board is read before the dialog is shown, but it is checked only after a file has been
    // chosen.
    dialog.showOpen(m_state.window(), m_state.thirdPartyFolder()); // empty without one
    const QString choice = dialog.fileName();
    if (!librarychoice::isXmlFile(choice)) {
        refuse(m_state, QStringLiteral("库文件选择错误，请选择库文件夹下的.xml文件！"));
        return;
    }
    if (board.isEmpty()) {
        refuse(m_state, QStringLiteral("请先选择对应板块后重试！！"));
        return;
    }
    if (!m_state.hostValid()) {
        m_state.showPathError();
        return;
    }
    const librarychoice::Parts parts = librarychoice::split(choice);
    // The folder that holds the ".xml" must pass isLibraryFolder; the refusal speaks of a file
    // placed at a disk root.
    if (!librarychoice::isLibraryFolder(parts.libraryFolder)) {
        refuse(m_state,
               QStringLiteral("库文件不能直接放在磁盘根目录下，请选择库文件夹中的.xml文件！"));
        return;
    }
    const QString folderName = QFileInfo(parts.libraryFolder).fileName();
    // The folder name becomes a folder under ThirdParty, so it must pass isSafeLibraryName; the
    // message gives unsafeLibraryNameReason's text.
    if (!isSafeLibraryName(folderName)) {
        refuse(m_state, QStringLiteral("库文件夹名“%1”不能使用（%2），请改名后重试！")
                            .arg(folderName, unsafeLibraryNameReason(folderName)));
        return;
    }
    const QString destination = m_state.thirdPartyFolder();
    // Where the copy would end up: choosing D:/libs/Foo/Foo.xml with destination X gives X/Foo.
    const QString installed = QDir(destination).filePath(QFileInfo(parts.libraryFolder).fileName());
    // Refused when either folder is the other or lies inside it, since the copy would then read
    // from the place it writes to.
    if (foldertree::isInside(installed, parts.libraryFolder) ||
        foldertree::isInside(parts.libraryFolder, installed)) {
        refuse(m_state, QStringLiteral("库文件夹与安装位置相同或相互包含，无法安装：%1")
                            .arg(parts.libraryFolder));
        return;
    }
    if (!platform::confirm(
            m_state.window(),
            QStringLiteral("是否确定将【%1】加入到【%2】库中？").arg(parts.displayName, board)))
        return;
    // Copied as a job, beside the window.
    auto copied = std::make_shared<foldertree::Result>();
    const QString source = parts.libraryFolder;
    // Source, destination and folder name are captured by value; the job is parented to the
    // WindowState.
    auto* job = new jobs::Job(
        [=](jobs::Job::Context& context) {
            *copied = copyLibrary(source, destination, context.unpacking(folderName));
        },
        &m_state);
    platform::JobProgress::Headings headings;
    // The heading ignores its argument and always shows the library's display name.
    headings.unpacking = [name = parts.displayName](const QString&) {
        return QStringLiteral("正在复制 %1 …").arg(name);
    };
    installdialogue::runJob(m_state, job, headings, [this, copied] {
        // Cancellation is checked before success, so a cancelled copy gets its own message rather
        // than the failure text.
        if (copied->cancelled) {
            platform::notify(m_state.window(), QStringLiteral("已取消安装，原有的库未改动。"));
            return;
        }
        if (!copied->ok) {
            platform::notify(m_state.window(), QStringLiteral("复制库文件失败！\n") + copied->error,
                             platform::MsgIcon::Warning);
            return;
        }
        // Only a copy that succeeded reaches completeInstall.
        installdialogue::completeInstall(m_state);
    });
}
