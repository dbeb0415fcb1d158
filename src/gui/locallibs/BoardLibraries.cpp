#include "locallibs/BoardLibraries.h"

#include "host/Folders.h"
#include "host/HostLocation.h"
#include "host/HostPath.h"
#include "locallibs/FolderTree.h"
#include "mainwindow/WindowState.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>

void BoardLibraries::Combo2_Click()
{
    const QString board = m_form.Combo2->currentText();
    if (board.isEmpty()) {
        platform::notify(&m_form, QStringLiteral("板卡为必选项！请选择对应板卡！"),
                         platform::MsgIcon::Error);
        return;
    }
    m_form.settings().write(keys::kKuliebiao, board);
    m_form.List3->clear();
    const QString folder = m_form.host().derived(hostpath::thirdPartyFolder(board));
    // Whatever an install killed earlier left here is finished first.
    if (QFileInfo(folder).isDir())
        foldertree::recoverInterrupted(folder);
    m_form.List3->addItems(folders::subFolders(folder));
    m_form.refreshStatuses(); // what this board has of the network list
    // The information panel follows: installed version, 安装库/更新库, 卸载.
    if (!m_form.Text11->isHidden() && !m_form.selectedLibrary.isEmpty())
        m_form.showLibraryInfo();
}
