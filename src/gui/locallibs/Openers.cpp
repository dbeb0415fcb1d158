#include "locallibs/Openers.h"

#include "catalogue/SafeName.h"
#include "host/HostLocation.h"
#include "host/HostPath.h"
#include "mainwindow/WindowState.h"
#include "platform/Launcher.h"
#include "platform/MessageBox.h"

#include <QComboBox>

void Openers::Command21_Click()
{
    const QString board = m_form.Combo2->currentText();
    if (board.isEmpty()) {
        platform::notify(&m_form, QStringLiteral("请先选择对应板块后重试！！"),
                         platform::MsgIcon::Error);
        return;
    }
    platform::shellOpen(m_form.host().derived(hostpath::thirdPartyFolder(board)));
}

void Openers::openInLibrary(const QStringList& rest)
{
    // The name may come from the catalogue: it must stay one folder inside ThirdParty.
    if (!isSafeLibraryName(m_form.selectedLibrary)) {
        platform::notify(
            &m_form,
            QStringLiteral("库名称“%1”不能用作文件夹名，无法打开！").arg(m_form.selectedLibrary),
            platform::MsgIcon::Error);
        return;
    }
    const QStringList components = hostpath::thirdPartyFolder(m_form.Combo2->currentText())
                                   << m_form.selectedLibrary << rest;
    platform::shellOpen(m_form.host().derived(components));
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
    openInLibrary({m_form.selectedLibrary + QStringLiteral(".xml")});
}

void Openers::Command201_Click()
{
    openInLibrary({QStringLiteral("block"), m_form.selectedLibrary + QStringLiteral(".js")});
}

void Openers::Command202_Click()
{
    openInLibrary({QStringLiteral("generator"), m_form.selectedLibrary + QStringLiteral(".js")});
}
