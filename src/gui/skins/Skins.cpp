#include "gui/skins/Skins.h"

#include "core/host/Folders.h"
#include "gui/state/WindowState.h"
#include "gui/platform/MessageBox.h"
#include "gui/skins/SkinLayer.h"

#include <QFileInfo>
#include <QListWidget>
#include <QStyle>

void Skins::ApplySavedSkin()
{
    m_currentSkin = m_state.settings().read(keys::kPifu);
    skin::SkinH_Attach();
    skin::SkinH_AttachEx(m_state.paths().skinFolder() + m_currentSkin, QString());
    followSkin();
}

void Skins::followSkin()
{
    // The skin's status colours, or the plain look's when it sets none.
    // The lists follow through WindowState::statusColoursChanged.
    m_state.setStatusInstalled(WindowState::plainInstalled());
    m_state.setStatusUpdatable(WindowState::plainUpdatable());
    QWidget* window = m_state.window();
    window->style()->unpolish(window); // polished again: the skin's qproperty values
    window->style()->polish(window);
}

void Skins::LoadSkinList()
{
    m_list->clear();
    const QString folder = m_state.paths().skinFolder();
    if (!QFileInfo(folder).isDir()) {
        platform::notify(m_state.window(), QStringLiteral("指定的文件夹不存在，请检查路径！"));
        return;
    }
    m_list->addItems(folders::files(folder));
}

void Skins::List4_Click()
{
    const QListWidgetItem* item = m_list->currentItem();
    const QString name = item ? item->text() : QString();
    skin::SkinH_AttachEx(m_state.paths().skinFolder() + name, QString());
    m_state.settings().write(keys::kPifu, name);
    followSkin();
    m_state.closeShownPanel(); // the focus goes back where it was
}
