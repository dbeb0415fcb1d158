#include "catalogue/NetworkInstall.h"

#include "catalogue/InstallDialogue.h"
#include "catalogue/SafeName.h"
#include "mainwindow/WindowState.h"
#include "platform/MessageBox.h"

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
    const install::Job job{m_state.session().place(), m_state.hostPath(), board, {library}};
    installdialogue::startInstallJob(
        m_state, job, true, false, [this](const QList<install::LibraryResult>& results) {
            if (results.isEmpty())
                return;
            // The first failure tells; a library's own result follows those of its
            // dependencies.
            const auto failed = std::find_if(results.begin(), results.end(),
                                             [](const install::LibraryResult& r) { return !r.ok; });
            QStringList installed, notKept;
            for (const install::LibraryResult& result : results) {
                if (result.ok)
                    installed << result.name;
                if (!result.notKept.isEmpty())
                    notKept << result.notKept;
            }
            if (failed == results.end())
                installdialogue::completeInstall(m_state, installed, notKept);
            else
                installdialogue::reportFailure(m_state, *failed);
        });
}
