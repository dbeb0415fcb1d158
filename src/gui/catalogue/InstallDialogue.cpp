/*
 * Shared dialogue for all of the window's install work. runJob enforces one job at a time through
 * the state's runningJob, shows a JobProgress, and on finished tears down the progress, clears
 * runningJob and calls `done` before the job is deleted. startInstallJob builds an InstallJob
 * whose questions are message boxes and whose headings depend on `overall`, then runs it through
 * runJob. The report functions turn each kind of failure into a message box, and completeInstall
 * announces success, refreshes the installed list and offers to launch the program at the state's
 * host path.
 */
#include "gui/catalogue/InstallDialogue.h"

#include "core/net/HttpTransfer.h"
#include "core/install/InstallJob.h"
#include "core/net/ServerAddress.h"
#include "core/net/SizeText.h"
#include "core/catalogue/LibraryOps.h"
#include "core/archive/Unzip.h"
#include "gui/state/WindowState.h"
#include "gui/platform/JobProgress.h"
#include "gui/platform/Launcher.h"
#include "gui/platform/MessageBox.h"

#include <QDir>
#include <QWidget>
#include <QFileInfo>
#include <QUrl>

namespace installdialogue {
namespace {

// After a failed download: what is kept, so that trying again continues there.
QString keptPart(const http::Result& transfer)
{
    // Zero or a negative count means nothing partial is kept, so no resume hint is added.
    if (transfer.keptBytes <= 0)
        return {};
    return QStringLiteral("\n已下载 %1，再次安装会接着下载。").arg(sizetext::of(transfer.keptBytes));
}

// The run's questions, as message boxes over the window.
bool installDespiteBoard(WindowState& state, const QString& boards, const QString& board)
{
    const platform::Message question{
        QStringLiteral("该库的适用板卡为【%1】，与当前板卡【%2】不符，仍要安装吗？")
            .arg(boards, board),
        platform::MsgIcon::Warning, platform::MsgButtons::YesNo, platform::MsgAnswer::No};
    return platform::showMessage(state.window(), question) == platform::MsgAnswer::Yes;
}

bool confirmInstall(WindowState& state, const QString& library, const QString& version,
                    const QString& board, const QStringList& dependencies)
{
    QString question =
        version.isEmpty()
            ? QStringLiteral("是否确定将【%1】加入到【%2】库中？").arg(library, board)
            : QStringLiteral("是否确定将【%1】%2 版加入到【%3】库中？").arg(library, version, board);
    // The list on a line of its own; the names joined by characters that do not let a
    // line break inside a name.
    if (!dependencies.isEmpty())
        question += QStringLiteral("\n将同时安装：\n") +
                    dependencies.join(QStringLiteral("、")).replace(QLatin1Char(' '), QChar(0x00A0));
    return platform::confirm(state.window(), question);
}

} // namespace

bool refuseWhileInstalling(WindowState& state)
{
    // With no running job this returns false silently; otherwise it notifies the user and returns
    // true.
    if (!state.runningJob())
        return false;
    platform::notify(state.window(), QStringLiteral("正在安装或更新库，请等它完成后再试。"),
                     platform::MsgIcon::Information);
    return true;
}

bool runJob(WindowState& state, jobs::Job* job, const platform::JobProgress::Headings& headings,
            std::function<void()> done)
{
    if (refuseWhileInstalling(state)) {
        // runJob owns the job in every case: a refused job is deleted here, and a started one is
        // deleted through deleteLater.
        delete job;
        return false;
    }
    auto* progress = new platform::JobProgress(*job, state.window(), headings);
    // The job is marked as running before it starts, so any install attempted while it runs is
    // refused by refuseWhileInstalling.
    state.setRunningJob(job);
    // Using the state as the context ties the connection to its lifetime. The progress is deleted
    // before runningJob is cleared and `done` runs.
    QObject::connect(job, &jobs::Job::finished, &state,
                     [&state, job, progress, done = std::move(done)] {
                         delete progress; // closes its dialog now
                         state.setRunningJob(nullptr);
                         done();
                         job->deleteLater(); // we are inside its signal
                     });
    // start comes after the connection is made, so a job that finishes immediately still reaches
    // the handler.
    job->start();
    return true;
}

bool startInstallJob(WindowState& state, const install::Job& job, bool confirmEach, bool overall,
                     JobDone done)
{
    InstallJob::Answers answers;
    // The board question is always supplied; the per-library confirmation is supplied only when
    // `confirmEach` is set.
    answers.installDespiteBoard = [&state](const QString&, const QString& boards,
                                           const QString& board) {
        return installDespiteBoard(state, boards, board);
    };
    if (confirmEach) {
        answers.confirmInstall = [&state, versions = job.versions](
                                     const QString& library, const QString& board,
                                     const QStringList& dependencies) {
            // Versions are looked up by the lower-cased library name; an empty result gives the
            // question without a version.
            return confirmInstall(state, library, versions.value(library.toLower()), board,
                                  dependencies);
        };
    }
    platform::JobProgress::Headings headings;
    headings.overall = overall;
    if (overall) {
        headings.starting = [](int index, int total, const QString& library) {
            // `index` counts from zero, so the first of three libraries shows as "1/3".
            return QStringLiteral("正在更新 %1/%2：%3").arg(index + 1).arg(total).arg(library);
        };
    } else {
        headings.downloading = [](const QString& library) {
            return QStringLiteral("正在下载 %1.zip …").arg(library);
        };
        headings.unpacking = [](const QString& library) {
            return QStringLiteral("正在解压 %1 …").arg(library);
        };
    }
    // The job takes its own copy of the catalogue in use.
    auto* running = new InstallJob(job, state.accepted(), answers, &state);
    return runJob(state, running, headings,
                  [running, done = std::move(done)] { done(running->results()); });
}

void reportFailure(WindowState& state, const install::LibraryResult& result)
{
    using install::Step;
    // The archive address is built once here and used by both the download and the verify
    // messages.
    const QUrl archiveUrl =
        server::fileUrl(result.address, result.name + QStringLiteral(".zip"));
    switch (result.step) {
    case Step::BoardFit:
    case Step::Confirm:
        return; // the user said no
    case Step::Permission:
        platform::notify(state.window(), result.reason, platform::MsgIcon::Error);
        return;
    case Step::Checked:
    case Step::Dependency:
        if (result.cancelled)
            return;
        platform::notify(state.window(),
                         QStringLiteral("无法安装【%1】：%2").arg(result.name, result.reason),
                         platform::MsgIcon::Error);
        return;
    case Step::Download: {
        if (result.cancelled) {
            platform::notify(state.window(),
                             QStringLiteral("已取消下载。") + keptPart(result.transfer));
            return;
        }
        const QUrl& url = archiveUrl;
        // A file missing from a local folder gets its own warning instead of the network message.
        if (const QString missing = server::missingInFolder(url); !missing.isEmpty()) {
            platform::notify(state.window(), missing, platform::MsgIcon::Warning);
            return;
        }
        const QString certificate = http::certificateProblem(result.transfer);
        platform::notify(state.window(),
                         QStringLiteral("库文件下载失败！请检查网络后重试！") +
                             http::errorLine(result.transfer) +
                             QStringLiteral("\n地址：") + server::shown(url) +
                             (certificate.isEmpty() ? QString() : QLatin1Char('\n') + certificate) +
                             keptPart(result.transfer),
                         platform::MsgIcon::Warning);
        return;
    }
    case Step::Verify:
        // A damaged archive in a kit is the kit's to mend; on a server, the list may be old.
        platform::notify(
            state.window(),
            QStringLiteral("压缩包校验失败，未安装：\n%1\n").arg(result.reason) +
                (archiveUrl.isLocalFile()
                     ? QStringLiteral("离线库包 %1 中的文件已损坏或被替换，请重新制作离线库包后重试。")
                           .arg(QDir::toNativeSeparators(QFileInfo(archiveUrl.toLocalFile()).path()))
                     : QStringLiteral("请在“功能”菜单中点“刷新网络库”后重试。")),
            platform::MsgIcon::Error);
        return;
    case Step::Unpack:
        if (result.cancelled)
            platform::notify(state.window(), QStringLiteral("已取消安装，原有的文件未改动。"));
        else
            platform::notify(state.window(), QStringLiteral("解压失败\n") + result.reason,
                             platform::MsgIcon::Warning);
        return;
    case Step::Done:
        return;
    }
}

void reportDownloadFailure(WindowState& state, const QString& name, const install::Downloaded& got)
{
    install::LibraryResult failure;
    failure.name = name;
    // Only the transfer's verify error code is reported as a verify failure; every other failure,
    // including a cancel, is reported as a download failure.
    failure.step =
        got.transfer.code == http::kVerifyError ? install::Step::Verify : install::Step::Download;
    failure.cancelled = got.transfer.cancelled();
    failure.reason = got.transfer.errorText;
    failure.transfer = got.transfer;
    failure.address = got.address;
    reportFailure(state, failure);
}

bool reportUnzip(WindowState& state, const unzip::Result& result)
{
    // A cancel is told apart from a failure, and success shows nothing.
    if (result.cancelled)
        platform::notify(state.window(), QStringLiteral("已取消安装，原有的文件未改动。"));
    else if (!result.ok)
        platform::notify(state.window(), QStringLiteral("解压失败\n") + result.error,
                         platform::MsgIcon::Warning);
    return result.ok;
}

void completeInstall(WindowState& state, const QStringList& installed, const QStringList& notes,
                     const QStringList& remarks)
{
    QString text = QStringLiteral("安装成功");
    // For example, installed {"A", "B"} gives "安装成功：A、B".
    if (!installed.isEmpty())
        text += QStringLiteral("：") + installed.join(QStringLiteral("、"));
    if (!remarks.isEmpty())
        text += QLatin1Char('\n') + remarks.join(QLatin1Char('\n'));
    // Any notes turn the box into a warning and are appended after the remarks.
    if (notes.isEmpty())
        platform::notify(state.window(), text);
    else
        platform::notify(state.window(), text + QLatin1Char('\n') + notes.join(QLatin1Char('\n')),
                         platform::MsgIcon::Warning);
    // The installed list is refreshed before the launch question, so it is current however the
    // user answers.
    state.refreshInstalledList();
    if (platform::confirm(state.window(), QStringLiteral("是否打开Varnoa？")))
        platform::runProgram(state.hostPath());
}

} // namespace installdialogue
