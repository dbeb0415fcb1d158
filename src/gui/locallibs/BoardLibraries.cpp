#include "locallibs/BoardLibraries.h"

#include "host/Folders.h"
#include "host/HostPath.h"
#include "locallibs/FolderTree.h"
#include "mainwindow/WindowState.h"
#include "platform/MessageBox.h"

#include <QFileInfo>
#include <QListWidget>

BoardLibraries::BoardLibraries(WindowState& state, QListWidget* List3)
    : m_state(state), m_list(List3)
{
    QObject::connect(&m_state, &WindowState::installedListWanted, m_list,
                     [this] { Combo2_Click(); });
    QObject::connect(&m_state, &WindowState::toolsEnabledChanged, m_list,
                     [this](bool enabled, bool all) {
                         if (all)
                             m_list->setEnabled(enabled);
                     });
}

void BoardLibraries::Combo2_Click()
{
    const QString board = m_state.board();
    if (board.isEmpty()) {
        platform::notify(m_state.window(), QStringLiteral("板卡为必选项！请选择对应板卡！"),
                         platform::MsgIcon::Error);
        return;
    }
    m_state.settings().write(keys::kKuliebiao, board);
    m_list->clear();
    const QString folder = m_state.derived(hostpath::thirdPartyFolder(board));
    // Whatever an install killed earlier left here is finished first.
    if (QFileInfo(folder).isDir())
        foldertree::recoverInterrupted(folder);
    m_list->addItems(folders::subFolders(folder));
    // What this board has of the network list, and the information panel, follow.
    m_state.boardLibrariesRead();
}

void BoardLibraries::List3_Click()
{
    const QListWidgetItem* item = m_list->currentItem();
    m_state.chooseLibrary(item ? item->text() : QString(), WindowState::ChosenIn::Installed);
}
