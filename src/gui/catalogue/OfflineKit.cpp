/*
 * Builds an offline kit folder from the catalogue accepted in this run. The steps are: check that
 * a catalogue exists, ask for a target folder, optionally limit the kit to the board's installed
 * libraries, then work out the archive files. The copying runs as a window job with per-file
 * progress headings. Its completion adds the board's class set to board kits, then summarise
 * reports copied, unchanged and failed files.
 */
#include "gui/catalogue/OfflineKit.h"

#include "core/catalogue/Versions.h"
#include "core/classset/ClassSet.h"

#include "core/install/Dependencies.h"
#include "gui/catalogue/InstallDialogue.h"
#include "core/install/Mirror.h"
#include "core/jobs/Job.h"
#include "gui/state/WindowState.h"
#include "gui/platform/JobProgress.h"
#include "gui/platform/MessageBox.h"
#include "gui/platform/OpenFileDialog.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

void OfflineKit::make(const QString& board, const QString& thirdParty)
{
    if (installdialogue::refuseWhileInstalling(m_state))
        return;
    QWidget* const owner = m_state.window();
    const libraryops::Place place = m_state.session().place();
    const acceptance::Accepted accepted = m_state.accepted();
    if (accepted.catalogue.isEmpty()) {
        platform::notify(owner,
                         QStringLiteral("还没有库列表，请先在“功能”菜单中点“刷新网络库”后重试。"),
                         platform::MsgIcon::Error);
        return;
    }
    const std::optional<QString> chosen =
        platform::OpenFileDialog::chooseFolder(
            owner, m_lastFolder, QStringLiteral("选择保存离线库包的文件夹（如 U 盘）"));
    if (!chosen)
        return;
    // The folder is remembered before anything else can cancel, so the next dialog opens there.
    m_lastFolder = *chosen;
    const QString folder = *chosen;
    bool boardOnly = false;
    // The board-only question is asked only when thirdParty is non-empty; otherwise every library
    // goes in. Yes is the default answer.
    if (!thirdParty.isEmpty()) {
        const platform::Message question{
            QStringLiteral("只复制【%1】中已安装的库吗？\n选“否”复制全部 %2 个库。")
                .arg(board)
                .arg(deps::Graph::fromCatalogue(accepted.contents()).libraries().size()),
            platform::MsgIcon::Question, platform::MsgButtons::YesNo, platform::MsgAnswer::Yes};
        boardOnly = platform::showMessage(owner, question) == platform::MsgAnswer::Yes;
    }
    const QStringList libraries = kit::chooseLibraries(
        accepted.contents(), {}, boardOnly ? thirdParty : QString(), true, nullptr);
    QStringList files = kit::archiveFiles(accepted.contents(), libraries);
    // A kit of the board carries the versions installed there (after a rollback, the one
    // rolled back to); a version the server no longer holds is replaced by the current one
    // only when the teacher says so.
    if (boardOnly) {
        const kit::BoardArchives exact = kit::boardArchives(accepted.contents(), libraries, thirdParty);
        files = exact.files;
        for (const kit::VersionDifference& difference : exact.unavailable) {
            const platform::Message question{kit::describe(difference) +
                                                 QStringLiteral("，仍要复制吗？"),
                                             platform::MsgIcon::Question,
                                             platform::MsgButtons::YesNo, platform::MsgAnswer::No};
            if (platform::showMessage(owner, question) == platform::MsgAnswer::Yes)
                files.prepend(versions::archiveName(difference.library));
        }
    }
    // results is shared by the worker, which fills it, and the completion, which adds the class
    // set and reads it.
    auto results = std::make_shared<QList<kit::FileResult>>();
    auto* job = new jobs::Job(
        [=](jobs::Job::Context& context) {
            kit::Hooks hooks;
            hooks.starting = [&](int index, int total, const QString& file) {
                return context.starting(index, total, file);
            };
            hooks.download = [&](http::Transfer& transfer, const QString& file) {
                return context.download(transfer, file);
            };
            *results = kit::make(context.network(), place, accepted, files, folder, hooks);
        },
        &m_state);
    platform::JobProgress::Headings headings;
    headings.overall = true;
    // index counts from zero, so the first of 20 files shows as "（1/20）".
    headings.starting = [](int index, int total, const QString& file) {
        return QStringLiteral("正在复制 %1（%2/%3）…").arg(file).arg(index + 1).arg(total);
    };
    installdialogue::runJob(m_state, job, headings,
                            [this, job, results, folder, boardOnly, board, thirdParty] {
        // The board's class set goes with its kit: a PC is restored from both.
        if (boardOnly && !job->wasCancelled() && QFileInfo(folder).isDir()) {
            bool changed = false;
            const QString problem = classset::writeIntoKit(folder, board, thirdParty, &changed);
            *results << kit::FileResult{classset::fileName(board),
                                        !problem.isEmpty() ? kit::Outcome::Failed
                                        : changed          ? kit::Outcome::Copied
                                                           : kit::Outcome::Unchanged,
                                        problem};
        }
        summarise(*results, folder, job->wasCancelled());
    });
}

void OfflineKit::summarise(const QList<kit::FileResult>& results, const QString& folder,
                           bool cancelled)
{
    // The kit could not start there (no permission, a folder that cannot be made, another
    // run writing it): that alone is said.
    if (results.size() == 1 && results.first().file.isEmpty()) {
        platform::notify(m_state.window(), results.first().reason, platform::MsgIcon::Error);
        return;
    }
    int unchanged = 0;
    QStringList copied, failed;
    // Any outcome other than Copied or Unchanged counts as failed and is listed with its reason.
    for (const kit::FileResult& file : results) {
        if (file.outcome == kit::Outcome::Copied)
            copied << file.file;
        else if (file.outcome == kit::Outcome::Unchanged)
            ++unchanged;
        else
            failed << QStringLiteral("%1（%2）").arg(file.file, file.reason);
    }
    QString summary =
        cancelled ? QStringLiteral("已取消制作离线库包，%1 中的离线库包未改动。\n").arg(folder)
                  : QStringLiteral("离线库包已保存到：%1\n").arg(folder);
    summary += QStringLiteral("已复制 %1 个文件，%2 个未变。").arg(copied.size()).arg(unchanged);
    // The names of what was copied, the first few of a long list.
    constexpr int kNamed = 12;
    // With 30 files copied, for example, the first 12 names are listed, followed by " 等".
    if (!copied.isEmpty())
        summary += QStringLiteral("\n已复制：") + copied.mid(0, kNamed).join(QStringLiteral("、")) +
                   (copied.size() > kNamed ? QStringLiteral(" 等") : QString());
    if (!failed.isEmpty())
        summary += QStringLiteral("\n以下文件未复制：\n") + failed.join(QLatin1Char('\n'));
    // The hint about using the folder as a server appears only when the kit finished.
    if (!cancelled)
        summary += QStringLiteral("\n在其他电脑上把库服务器地址设为这个文件夹，即可离线安装。");
    platform::notify(m_state.window(), summary,
                     failed.isEmpty() ? platform::MsgIcon::Information
                                      : platform::MsgIcon::Warning);
}
