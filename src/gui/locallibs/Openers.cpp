/*
 * Opens folders and files of the chosen board's ThirdParty tree with the desktop's default
 * handler. Each path is built as a list of components and turned into a location by
 * WindowState::derived before shellOpen. Command21 opens the board's folder itself. The other
 * handlers open parts of the selected library through openInLibrary, which first checks the
 * library name.
 */
#include "gui/locallibs/Openers.h"

#include "core/archive/SafeName.h"
#include "core/host/HostPath.h"
#include "gui/state/WindowState.h"
#include "gui/platform/Launcher.h"
#include "gui/platform/MessageBox.h"

#include <QPushButton>

Openers::Openers(WindowState& state, QPushButton* Command21) : m_state(state)
{
    // Whatever else needs a Varnoa path, this button follows the path.
    QObject::connect(&m_state, &WindowState::toolsEnabledChanged, Command21,
                     [Command21](bool enabled, bool) { Command21->setEnabled(enabled); });
}

void Openers::Command21_Click()
{
    const QString board = m_state.board();
    // Without a board no folder is opened and an error is shown.
    if (board.isEmpty()) {
        platform::notify(m_state.window(), QStringLiteral("请先选择对应板块后重试！！"),
                         platform::MsgIcon::Error);
        return;
    }
    platform::shellOpen(m_state.derived(hostpath::thirdPartyFolder(board)));
}

void Openers::openInLibrary(const QStringList& rest)
{
    // The name may come from the catalogue: it must stay one folder inside ThirdParty.
    if (!isSafeLibraryName(m_state.selectedLibrary())) {
        platform::notify(
            m_state.window(),
            QStringLiteral("库名称“%1”不能用作文件夹名，无法打开！").arg(m_state.selectedLibrary()),
            platform::MsgIcon::Error);
        return;
    }
    // For Command201 with library Foo the components are the board's ThirdParty components
    // followed by Foo, block and Foo.js.
    const QStringList components = hostpath::thirdPartyFolder(m_state.board())
                                   << m_state.selectedLibrary() << rest;
    platform::shellOpen(m_state.derived(components));
}

void Openers::Command101_Click()
{
    openInLibrary({QStringLiteral("examples"), QString()});
}

void Openers::Command102_Click()
{
    openInLibrary({});
}

void Openers::Command200_Click()
{
    openInLibrary({m_state.selectedLibrary() + QStringLiteral(".xml")});
}

void Openers::Command201_Click()
{
    openInLibrary({QStringLiteral("block"), m_state.selectedLibrary() + QStringLiteral(".js")});
}

void Openers::Command202_Click()
{
    openInLibrary({QStringLiteral("generator"), m_state.selectedLibrary() + QStringLiteral(".js")});
}
