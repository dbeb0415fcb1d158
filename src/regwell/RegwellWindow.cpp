/*
 * Builds the registration window and carries out its three buttons through a Platform of function
 * objects: systemPlatform supplies the real effects, and tests may pass recording ones instead.
 * The register button starts regsvr32.exe once per line of registrationLines, each detached and
 * minimised. It shows a single warning when any of them failed to start. The other two buttons
 * open the two system folders. Every position and size passes through twips before use.
 */
#include "RegwellWindow.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

// Divides by 15, rounding to the nearest whole: 22 gives 29/15 = 1, 23 gives 30/15 = 2, and the
// window's 7710 by 4560 becomes 514 by 304.
constexpr int twips(int value)
{
    return (value + 7) / 15;
}

void place(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

const QString kRegistrar = QStringLiteral("regsvr32.exe");

// On Windows the startup flags ask for the new process's window to open minimised, and
// startDetached reports only whether the process started, without waiting for it. Elsewhere
// nothing is started and the result is false.
bool startMinimised(const QString& program, const QString& argument)
{
#ifdef Q_OS_WIN
    QProcess process;
    process.setProgram(program);
    process.setArguments({argument});
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = SW_SHOWMINIMIZED;
    });
    return process.startDetached();
#else
    Q_UNUSED(program);
    Q_UNUSED(argument);
    return false; // the registration tool exists only on Windows
#endif
}

} // namespace

RegwellWindow::Platform RegwellWindow::systemPlatform()
{
    Platform platform;
    platform.start = startMinimised;
    // The folder is handed to the desktop as a local file URL, so it opens in the system's file
    // manager.
    platform.openFolder = [](const QString& folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    platform.message = [](QWidget* owner, const QString& text) {
        QMessageBox::warning(owner, QStringLiteral("Corvalen  注册组件"), text);
    };
    return platform;
}

RegwellWindow::RegwellWindow(Platform platform, QWidget* parent)
    : QWidget(parent), m_platform(std::move(platform))
{
    setWindowTitle(QStringLiteral("Corvalen  注册组件"));
    setFixedSize(twips(7710), twips(4560));
    // Three lines broken by hand, so a folder path is never cut at its ":" or "\\", and
    // room for all three.
    Label1 = new QLabel(QStringLiteral("将“Halvik”文件夹下的 COMDLG32.OCX 和 MSINET.OCX\n"
                                       "复制到 C:\\Windows\\SysWOW64 和 C:\\Windows\\system32\n"
                                       "文件夹下，再点击下面注册按钮"),
                        this);
    // Plain text without word wrap keeps the hand-made line breaks as the only ones.
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(false);
    place(Label1, 600, 480, 6375, 1170);
    // Created first so it comes first in the tab order.
    Command1 = new QPushButton(QStringLiteral("注册组件"), this);
    place(Command1, 2760, 3000, 2055, 975);
    Command3 = new QPushButton(QStringLiteral("打开c:\\windows\\system32"), this);
    place(Command3, 600, 1800, 2775, 495);
    Command2 = new QPushButton(QStringLiteral("打开c:\\windows\\SysWOW64"), this);
    place(Command2, 4200, 1800, 2775, 495);
    // Focus starts on the register button, so Enter or Space triggers registration at once.
    Command1->setFocus();

    connect(Command1, &QPushButton::clicked, this, &RegwellWindow::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &RegwellWindow::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &RegwellWindow::Command3_Click);
}

QStringList RegwellWindow::registrationLines()
{
    return {QStringLiteral("c:\\windows\\system32\\COMDLG32.OCX"),
            QStringLiteral("c:\\windows\\system32\\MSINET.OCX"),
            QStringLiteral("c:\\windows\\SysWOW64\\COMDLG32.OCX"),
            QStringLiteral("c:\\windows\\SysWOW64\\MSINET.OCX")};
}

void RegwellWindow::Command1_Click()
{
    bool allStarted = true;
    // The call comes before `&&` so every component is still tried after one fails; with the
    // operands the other way round, the first false would skip the rest.
    for (const QString& component : registrationLines())
        allStarted = m_platform.start(kRegistrar, component) && allStarted;
    // One warning covers the whole batch, and its text depends on whether the program was built
    // for Windows.
    if (!allStarted) {
#ifdef Q_OS_WIN
        m_platform.message(this, cannotStartText(true));
#else
        m_platform.message(this, cannotStartText(false));
#endif
    }
}

QString RegwellWindow::cannotStartText(bool onWindows)
{
    if (onWindows)
        return QStringLiteral("无法启动注册工具 regsvr32.exe。请确认 C:\\Windows\\system32 "
                              "中有该程序，或以管理员身份运行本程序后重试。");
    return QStringLiteral("无法启动注册工具 regsvr32.exe。组件注册只能在 Windows 上进行，"
                          "本系统不需要也无法注册这两个组件。");
}

void RegwellWindow::Command2_Click()
{
    m_platform.openFolder(QStringLiteral("c:\\windows\\SysWOW64"));
}

void RegwellWindow::Command3_Click()
{
    m_platform.openFolder(QStringLiteral("c:\\windows\\system32\\"));
}
