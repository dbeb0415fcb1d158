#include "skins/Skins.h"

#include "host/Folders.h"
#include "mainwindow/WindowState.h"
#include "platform/MessageBox.h"
#include "skins/SkinLayer.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QStyle>

void Skins::ApplySavedSkin()
{
    m_currentSkin = m_form.settings().read(keys::kPifu);
    skin::SkinH_Attach();
    skin::SkinH_AttachEx(m_form.paths().skinFolder() + m_currentSkin, QString());
    followSkin();
}

void Skins::followSkin()
{
    // The skin's status colours, or the plain look's when it sets none.
    m_form.statusInstalled = WindowState::plainInstalled();
    m_form.statusUpdatable = WindowState::plainUpdatable();
    m_form.style()->unpolish(&m_form); // polished again: the skin's qproperty values
    m_form.style()->polish(&m_form);
    m_form.refreshStatuses();
}

void Skins::LoadSkinList()
{
    m_form.List4->clear();
    const QString folder = m_form.paths().skinFolder();
    if (!QFileInfo(folder).isDir()) {
        platform::notify(&m_form, QStringLiteral("指定的文件夹不存在，请检查路径！"));
        return;
    }
    m_form.List4->addItems(folders::files(folder));
}

void Skins::List4_Click()
{
    const QListWidgetItem* item = m_form.List4->currentItem();
    const QString name = item ? item->text() : QString();
    skin::SkinH_AttachEx(m_form.paths().skinFolder() + name, QString());
    m_form.settings().write(keys::kPifu, name);
    followSkin();
    m_form.closeShownPanel(); // the focus goes back where it was
}
