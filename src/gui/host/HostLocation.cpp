/*
 * Connects the host path box and board combo to the window state and handles choosing and
 * confirming the host program. Edits in both controls go straight into WindowState. Choosing a
 * file or confirming the path panel checks hostValid, then saves the path, reads the release from
 * the host's config file and loads the board list. Command17's enabled state also marks a usable
 * host: LoadBoardList does nothing while it is disabled, so it must be enabled first.
 */
#include "gui/host/HostLocation.h"

#include "config/Addresses.h"
#include "core/host/Folders.h"
#include "core/host/HostPath.h"
#include "core/host/HostRelease.h"
#include "gui/state/WindowState.h"
#include "gui/platform/Launcher.h"
#include "gui/platform/MessageBox.h"
#include "core/settings/TextCodec.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

HostLocation::HostLocation(WindowState& state, const Controls& controls)
    : m_state(state), m_controls(controls)
{
    // textChanged also fires on the setText calls below, so hostValid reflects the new path right
    // after each setText.
    QObject::connect(m_controls.Text8, &QLineEdit::textChanged, &m_state,
                     [this](const QString& path) { m_state.setHostPath(path); });
    QObject::connect(m_controls.Combo2, &QComboBox::currentTextChanged, &m_state,
                     [this](const QString& board) { m_state.setBoard(board); });
}

// Differs from setHostButtonsEnabled by also switching the board combo and passing true as the
// second argument of setToolsEnabled.
void HostLocation::setToolControlsEnabled(bool enabled)
{
    m_controls.Command17->setEnabled(enabled);
    m_controls.Combo2->setEnabled(enabled);
    m_state.setToolsEnabled(enabled, true);
}

void HostLocation::setHostButtonsEnabled(bool enabled)
{
    m_controls.Command17->setEnabled(enabled);
    m_state.setToolsEnabled(enabled, false);
}

void HostLocation::showSavedPath(const QString& path, const QString& release)
{
    m_controls.Text8->setText(path);
    m_controls.Frame4->setTitle(release);
    m_controls.Command17->setEnabled(m_state.hostValid());
}

void HostLocation::acceptPath()
{
    QString error;
    // A message appears only when the write fails and gbk::firstUnencodable finds a character in
    // the path. A failed write of any other path shows nothing here.
    if (!m_state.settings().write(keys::kVarnoa, m_state.hostPath(), &error) &&
        gbk::firstUnencodable(m_state.hostPath()))
        platform::notify(m_state.window(),
                         error + QStringLiteral("\n请把Varnoa安装到只含中英文字符的路径下后重试！"),
                         platform::MsgIcon::Error);
}

void HostLocation::Command16_Click()
{
    auto& dialog = m_state.CommonDialog1();
    dialog.setFilter(QStringLiteral("Varnoa.exe文件(*.exe)|*.exe"));
    dialog.showOpen(m_state.window());
    // The dialog's result is not checked; the box takes whatever file name the dialog holds, and
    // hostValid decides below.
    m_controls.Text8->setText(dialog.fileName());
    if (!m_state.hostValid()) {
        setToolControlsEnabled(false);
        m_state.showPathError();
        return;
    }
    // Enables Command17 before LoadBoardList, which returns at once while it is disabled.
    setToolControlsEnabled(true);
    acceptPath();
    DetectHostRelease();
    LoadBoardList();
    m_state.refreshInstalledList();
}

void HostLocation::Command5_Click()
{
    auto& dialog = m_state.CommonDialog1();
    dialog.showOpen(m_state.window());
    m_controls.Text8->setText(dialog.fileName());
    m_controls.Text1->setStyleSheet(QString()); // button-text colour instead of the grey hint
    m_controls.Text1->setText(dialog.fileName());
    if (!m_state.hostValid()) {
        setHostButtonsEnabled(false);
        m_state.showPathError();
        return;
    }
    acceptInPathPanel(false);
}

void HostLocation::Command7_Click()
{
    if (!m_state.hostValid()) {
        setHostButtonsEnabled(false);
        m_state.showPathError();
        return;
    }
    acceptInPathPanel(true);
}

void HostLocation::acceptInPathPanel(bool hidePanel)
{
    // Enabled before LoadBoardList for the same reason. The list is loaded before listSavedBoard
    // reads the combo's current text.
    m_controls.Command17->setEnabled(true);
    acceptPath();
    if (hidePanel)
        m_controls.Frame9->hide();
    setHostButtonsEnabled(true);
    LoadBoardList();
    listSavedBoard();
    DetectHostRelease();
}

void HostLocation::Command17_Click()
{
    platform::runProgram(m_state.hostPath());
}

void HostLocation::DetectHostRelease()
{
    QFile config(m_state.derived(hostpath::configFile()));
    // An unreadable config file gives empty text. Whenever detect returns empty, the user is
    // offered the download page instead.
    const QByteArray text = config.open(QIODevice::ReadOnly) ? config.readAll() : QByteArray();
    const QString release = hostrelease::detect(text);
    if (!release.isEmpty()) {
        m_controls.Frame9->hide();
        m_controls.Frame4->setTitle(release);
        m_state.settings().write(keys::kVarnoaBanben, release);
        return;
    }
    const platform::Message question{
        QStringLiteral("您的Varnoa版本过低!（非2.0_RC4或3.0版本）是否现在前往下载最新版？"),
        platform::MsgIcon::Error, platform::MsgButtons::OkCancel, platform::MsgAnswer::Ok};
    if (platform::showMessage(m_state.window(), question) == platform::MsgAnswer::Ok)
        platform::shellOpen(QLatin1String(config::kVarnoaDownload));
}

void HostLocation::LoadBoardList()
{
    if (!m_controls.Command17->isEnabled())
        return;
    m_controls.Combo2->clear();
    // The saved board goes first and is made current, which passes it to setBoard through
    // currentTextChanged. The names of the subfolders of the boards folder follow.
    m_controls.Combo2->addItem(m_state.settings().read(keys::kKuliebiao));
    m_controls.Combo2->setCurrentIndex(0);
    m_controls.Combo2->addItems(folders::subFolders(m_state.derived(hostpath::boardsFolder())));
}

void HostLocation::listSavedBoard()
{
    // The installed list is refreshed only when a board is shown.
    if (!m_controls.Combo2->currentText().isEmpty())
        m_state.refreshInstalledList();
}
