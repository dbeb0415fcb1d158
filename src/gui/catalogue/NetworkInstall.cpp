#include "catalogue/NetworkInstall.h"

#include "catalogue/HttpTransfer.h"
#include "catalogue/LibraryListModel.h"
#include "catalogue/LibraryOps.h"
#include "catalogue/SafeName.h"
#include "catalogue/Unzip.h"
#include "host/HostLocation.h"
#include "mainwindow/WindowState.h"
#include "platform/BusyWork.h"
#include "platform/Launcher.h"
#include "platform/MessageBox.h"
#include "platform/ProgressTransfer.h"

#include <QComboBox>
#include <QListWidget>
#include <algorithm>

WindowInstallQuestions::WindowInstallQuestions(WindowState& form) : m_form(form) {}

WindowInstallQuestions::~WindowInstallQuestions() = default;

bool WindowInstallQuestions::installDespiteBoard(const QString& library, const QString& boards,
                                                 const QString& board)
{
    Q_UNUSED(library);
    const platform::Message question{
        QStringLiteral("该库的适用板卡为【%1】，与当前板卡【%2】不符，仍要安装吗？")
            .arg(boards, board),
        platform::MsgIcon::Warning, platform::MsgButtons::YesNo, platform::MsgAnswer::No};
    return platform::showMessage(&m_form, question) == platform::MsgAnswer::Yes;
}

bool WindowInstallQuestions::confirmUnpack(const QString& library, const QString& board,
                                           const QStringList& dependencies)
{
    if (!confirmEach)
        return true;
    QString question = QStringLiteral("是否确定将【%1】加入到【%2】库中？").arg(library, board);
    if (!dependencies.isEmpty())
        question += QStringLiteral("将同时安装：") + dependencies.join(QStringLiteral("、"));
    return platform::confirm(&m_form, question);
}

http::Result WindowInstallQuestions::download(http::Transfer& transfer, const QString& library)
{
    return platform::runWithProgress(&m_form, transfer,
                                     QStringLiteral("正在下载 %1.zip …").arg(library));
}

foldertree::Progress WindowInstallQuestions::unpacking(const QString& library)
{
    m_work =
        std::make_unique<platform::BusyWork>(&m_form, QStringLiteral("正在解压 %1 …").arg(library));
    return m_work->progress();
}

void WindowInstallQuestions::unpacked()
{
    m_work.reset();
}

void NetworkInstall::Command6_Click()
{
    const QString board = m_form.Combo2->currentText();
    if (board.isEmpty()) {
        platform::notify(&m_form, QStringLiteral("请先选择对应板块后重试！！"),
                         platform::MsgIcon::Error);
        return;
    }
    const std::optional<QString> chosen = m_form.List2->currentName();
    if (!chosen) {
        platform::notify(&m_form, QStringLiteral("请先在网络库列表中选择要安装的库！"),
                         platform::MsgIcon::Error);
        return;
    }
    const QString library = *chosen;
    if (!isSafeLibraryName(library)) {
        platform::notify(&m_form,
                         QStringLiteral("库名称“%1”不能用作文件夹名，无法安装！").arg(library),
                         platform::MsgIcon::Error);
        return;
    }
    // Without a valid host path the library folder would be the box's own text.
    if (!m_form.host().hasValidPath()) {
        m_form.host().showPathError();
        return;
    }
    const install::Job job{m_form.serverPlace(), m_form.host().hostPath(), board, {library}};
    WindowInstallQuestions questions(m_form);
    const QList<install::LibraryResult> results =
        install::run(m_form.network(), job, m_form.accepted, questions);
    if (results.isEmpty())
        return;
    // The first failure tells; a library's own result follows those of its dependencies.
    const auto failed = std::find_if(results.begin(), results.end(),
                                     [](const install::LibraryResult& r) { return !r.ok; });
    if (failed == results.end())
        completeInstall();
    else
        reportFailure(*failed);
}

void NetworkInstall::reportFailure(const install::LibraryResult& result)
{
    using install::Step;
    switch (result.step) {
    case Step::BoardFit:
    case Step::Confirm:
        return; // the user said no
    case Step::Checked:
    case Step::Dependency:
        if (result.cancelled)
            return;
        platform::notify(&m_form,
                         QStringLiteral("无法安装【%1】：%2").arg(result.name, result.reason),
                         platform::MsgIcon::Error);
        return;
    case Step::Download: {
        if (result.cancelled) {
            platform::notify(&m_form, QStringLiteral("已取消下载。"));
            return;
        }
        const QString certificate = http::certificateProblem(result.transfer);
        platform::notify(&m_form,
                         QStringLiteral("库文件下载失败！请检查网络后重试！") +
                             http::errorLine(result.transfer) +
                             (m_form.serverPlace().mirrors.isEmpty()
                                  ? QString()
                                  : QStringLiteral("\n地址：") + result.address) +
                             (certificate.isEmpty() ? QString() : QLatin1Char('\n') + certificate),
                         platform::MsgIcon::Warning);
        return;
    }
    case Step::Verify:
        platform::notify(
            &m_form,
            QStringLiteral("压缩包校验失败，未安装：\n%1\n请在“功能”菜单中点“刷新网络库”后重试。")
                .arg(result.reason),
            platform::MsgIcon::Error);
        return;
    case Step::Unpack:
        if (result.cancelled)
            platform::notify(&m_form, QStringLiteral("已取消安装，原有的文件未改动。"));
        else
            platform::notify(&m_form, QStringLiteral("解压失败\n") + result.reason,
                             platform::MsgIcon::Warning);
        return;
    case Step::Done:
        return;
    }
}

bool NetworkInstall::downloadArchive(const QString& name)
{
    const libraryops::Place place = m_form.serverPlace();
    const install::Downloaded got = install::downloadChecked(
        m_form.network(), place, m_form.accepted, name + QStringLiteral(".zip"),
        [&](http::Transfer& transfer) {
            return platform::runWithProgress(&m_form, transfer,
                                             QStringLiteral("正在下载 %1.zip …").arg(name));
        });
    if (got.transfer.ok)
        return true;
    install::LibraryResult failure;
    failure.name = name;
    failure.step =
        got.transfer.code == http::kVerifyError ? install::Step::Verify : install::Step::Download;
    failure.cancelled = got.transfer.cancelled();
    failure.reason = got.transfer.errorText;
    failure.transfer = got.transfer;
    failure.address = got.address;
    reportFailure(failure);
    return false;
}

bool NetworkInstall::UnzipFile(const QString& zipFile, const QString& extractPath)
{
    platform::BusyWork work(&m_form, QStringLiteral("正在解压 …"));
    unzip::Options options;
    options.progress = work.progress();
    const unzip::Result result = unzip::unzipFile(zipFile, extractPath, options);
    work.finish();
    if (result.cancelled)
        platform::notify(&m_form, QStringLiteral("已取消安装，原有的文件未改动。"));
    else if (!result.ok)
        platform::notify(&m_form, QStringLiteral("解压失败\n") + result.error,
                         platform::MsgIcon::Warning);
    return result.ok;
}

void NetworkInstall::completeInstall()
{
    platform::notify(&m_form, QStringLiteral("安装成功"));
    m_form.refreshInstalledList();
    if (platform::confirm(&m_form, QStringLiteral("是否打开Varnoa？")))
        platform::runProgram(m_form.host().hostPath());
}
