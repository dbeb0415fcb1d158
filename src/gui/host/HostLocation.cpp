#include "host/HostLocation.h"

#include "settings/TextCodec.h"

#include "catalogue/LibraryListModel.h"
#include "config/Addresses.h"
#include "host/Folders.h"
#include "host/HostPath.h"
#include "host/HostRelease.h"
#include "mainwindow/WindowState.h"
#include "platform/Launcher.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

QString HostLocation::hostPath() const
{
    return m_form.Text8->text();
}

QString HostLocation::derived(const QStringList& components) const
{
    return hostpath::derive(hostPath(), components);
}

bool HostLocation::hasValidPath() const
{
    return hostpath::isValid(hostPath());
}

void HostLocation::showPathError() const
{
    platform::notify(&m_form, QStringLiteral("Varnoa程序路径选择错误,请重新选择！"),
                     platform::MsgIcon::Error);
}

void HostLocation::setToolControlsEnabled(bool enabled)
{
    m_form.Command17->setEnabled(enabled);
    m_form.Command21->setEnabled(enabled);
    m_form.Command14->setEnabled(enabled);
    m_form.Combo2->setEnabled(enabled);
    m_form.List2->setEnabled(enabled);
    m_form.List3->setEnabled(enabled);
}

void HostLocation::acceptPath()
{
    QString error;
    if (!m_form.settings().write(keys::kVarnoa, hostPath(), &error) &&
        gbk::firstUnencodable(hostPath()))
        platform::notify(&m_form,
                         error + QStringLiteral("\n请把Varnoa安装到只含中英文字符的路径下后重试！"),
                         platform::MsgIcon::Error);
}

void HostLocation::Command16_Click()
{
    auto& dialog = m_form.CommonDialog1();
    dialog.setFilter(QStringLiteral("Varnoa.exe文件(*.exe)|*.exe"));
    dialog.showOpen(&m_form);
    m_form.Text8->setText(dialog.fileName());
    if (!hasValidPath()) {
        setToolControlsEnabled(false);
        showPathError();
        return;
    }
    setToolControlsEnabled(true);
    acceptPath();
    DetectHostRelease();
    LoadBoardList();
    m_form.refreshInstalledList();
}

void HostLocation::Command5_Click()
{
    auto& dialog = m_form.CommonDialog1();
    dialog.showOpen(&m_form);
    m_form.Text8->setText(dialog.fileName());
    m_form.Text1->setStyleSheet(QString()); // button-text colour instead of the grey hint
    m_form.Text1->setText(dialog.fileName());
    if (!hasValidPath()) {
        m_form.Command21->setEnabled(false);
        m_form.Command17->setEnabled(false);
        showPathError();
        return;
    }
    acceptInPathPanel(false);
}

void HostLocation::Command7_Click()
{
    if (!hasValidPath()) {
        m_form.Command21->setEnabled(false);
        m_form.Command17->setEnabled(false);
        showPathError();
        return;
    }
    acceptInPathPanel(true);
}

void HostLocation::acceptInPathPanel(bool hidePanel)
{
    m_form.Command17->setEnabled(true);
    acceptPath();
    if (hidePanel)
        m_form.Frame9->hide();
    m_form.Command21->setEnabled(true);
    LoadBoardList();
    listSavedBoard();
    DetectHostRelease();
}

void HostLocation::Command17_Click()
{
    platform::runProgram(hostPath());
}

void HostLocation::DetectHostRelease()
{
    QFile config(derived(hostpath::configFile()));
    const QByteArray text = config.open(QIODevice::ReadOnly) ? config.readAll() : QByteArray();
    const QString release = hostrelease::detect(text);
    if (!release.isEmpty()) {
        m_form.Frame9->hide();
        m_form.Frame4->setTitle(release);
        m_form.settings().write(keys::kVarnoaBanben, release);
        return;
    }
    const platform::Message question{
        QStringLiteral("您的Varnoa版本过低!（非2.0_RC4或3.0版本）是否现在前往下载最新版？"),
        platform::MsgIcon::Error, platform::MsgButtons::OkCancel, platform::MsgAnswer::Ok};
    if (platform::showMessage(&m_form, question) == platform::MsgAnswer::Ok)
        platform::shellOpen(QLatin1String(config::kVarnoaDownload));
}

void HostLocation::LoadBoardList()
{
    if (!m_form.Command17->isEnabled())
        return;
    m_form.Combo2->clear();
    m_form.Combo2->addItem(m_form.settings().read(keys::kKuliebiao));
    m_form.Combo2->setCurrentIndex(0);
    m_form.Combo2->addItems(folders::subFolders(derived(hostpath::boardsFolder())));
}

void HostLocation::listSavedBoard()
{
    if (!m_form.Combo2->currentText().isEmpty())
        m_form.refreshInstalledList();
}
