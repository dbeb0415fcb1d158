/*
 * Installs the library chosen in the network list onto the chosen board. It checks, in order: that
 * a board is chosen, that a library is chosen, that its name can serve as a folder name, and that
 * the host path is valid; each failure ends with a message. It then builds a one-library job and
 * pins a version only when the panel asks for one other than the current. The job goes to
 * installdialogue, whose callback either closes with the shared completion dialogue or reports the
 * first failure.
 */
#include "gui/catalogue/NetworkInstall.h"

#include "gui/catalogue/InstallDialogue.h"
#include "core/archive/SafeName.h"
#include "core/catalogue/Versions.h"
#include "gui/state/WindowState.h"
#include "gui/platform/MessageBox.h"

#include <algorithm>

void NetworkInstall::Command6_Click()
{
    const QString board = m_state.board();
    if (board.isEmpty()) {
        platform::notify(m_state.window(), QStringLiteral("请先选择对应板块后重试！！"),
                         platform::MsgIcon::Error);
        return;
    }
    const std::optional<QString> chosen = m_state.networkChoice();
    if (!chosen) {
        platform::notify(m_state.window(), QStringLiteral("请先在网络库列表中选择要安装的库！"),
                         platform::MsgIcon::Error);
        return;
    }
    const QString library = *chosen;
    if (!isSafeLibraryName(library)) {
        platform::notify(m_state.window(),
                         QStringLiteral("库名称“%1”不能用作文件夹名，无法安装！").arg(library),
                         platform::MsgIcon::Error);
        return;
    }
    // Without a valid host path the library folder would be the box's own text.
    if (!m_state.hostValid()) {
        m_state.showPathError();
        return;
    }
    install::Job job{m_state.session().place(), m_state.hostPath(), board, {library}};
    // The version chosen in the panel, for the library it shows.
    const QString version =
        m_state.selectedLibrary() == library ? m_state.chosenVersion() : QString();
    const versions::Offer offer = versions::offer(m_state.catalogue(), library);
    // An empty version, or the current one, adds nothing to job.versions. Only another version is
    // pinned, and a withdrawn one only after a second confirmation.
    if (!version.isEmpty() && version != offer.current) {
        // A withdrawn release only on a second thought.
        if (offer.isWithdrawn(version) &&
            !platform::confirm(m_state.window(),
                               QStringLiteral("【%1】的 %2 版已被库服务器撤回（%3）。\n仍要安装这个版本吗？")
                                   .arg(library, version, offer.reasonFor(version))))
            return;
        // The version is keyed by the lowercased library name.
        job.versions.insert(library.toLower(), version);
    }
    installdialogue::startInstallJob(
        m_state, job, true, false, [this](const QList<install::LibraryResult>& results) {
            // An empty result list gets no dialogue at all.
            if (results.isEmpty())
                return;
            // The first failure tells; a library's own result follows those of its
            // dependencies.
            const auto failed = std::find_if(results.begin(), results.end(),
                                             [](const install::LibraryResult& r) { return !r.ok; });
            QStringList installed, notKept, held;
            for (const install::LibraryResult& result : results) {
                if (result.ok)
                    installed << result.name;
                if (!result.notKept.isEmpty())
                    notKept << result.notKept;
                if (!result.heldAt.isEmpty())
                    held << QStringLiteral("【%1】已锁定在 %2 版；解除锁定后可再次更新")
                                .arg(result.name, result.heldAt);
                if (!result.holdProblem.isEmpty())
                    notKept << QStringLiteral("【%1】未能锁定：%2").arg(result.name, result.holdProblem);
            }
            // When everything succeeded, the completion dialogue gets the installed names, the
            // notKept lines (hold problems included) and the held lines. Otherwise only the first
            // failure is reported, and the gathered lists are dropped.
            if (failed == results.end())
                installdialogue::completeInstall(m_state, installed, notKept, held);
            else
                installdialogue::reportFailure(m_state, *failed);
        });
}
