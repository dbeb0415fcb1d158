/*
 * Installs a network library into the chosen board's library folder. Command6_Click checks in turn
 * the board, the selected list entry, the name as a folder name, the host path and the board fit,
 * then downloads, asks for confirmation, unpacks with a folder required and finishes. It stops at
 * the first step that fails, and each step has reported its own cause.
 */
#include "catalogue/NetworkInstall.h"

#include "catalogue/Checksums.h"
#include "catalogue/HttpTransfer.h"
#include "catalogue/LibraryFilter.h"
#include "catalogue/LibraryOps.h"
#include "catalogue/Limits.h"
#include "catalogue/SafeName.h"
#include "catalogue/ServerAddress.h"
#include "catalogue/Unzip.h"
#include "host/HostLocation.h"
#include "host/HostPath.h"
#include "locallibs/BoardLibraries.h"
#include "mainwindow/Form1.h"
#include "platform/BusyWork.h"
#include "platform/Launcher.h"
#include "platform/MessageBox.h"
#include "platform/ProgressTransfer.h"
#include "settings/ProfileFile.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>

void NetworkInstall::Command6_Click()
{
    const QString board = m_form.Combo2->currentText();
    if (board.isEmpty()) {
        platform::notify(&m_form, QStringLiteral("请先选择对应板块后重试！！"),
                         platform::MsgIcon::Error);
        return;
    }
    const QListWidgetItem* item = m_form.List2->currentItem();
    if (!item) {
        platform::notify(&m_form, QStringLiteral("请先在网络库列表中选择要安装的库！"),
                         platform::MsgIcon::Error);
        return;
    }
    const QString library = item->text();
    if (!isSafePathComponent(library)) {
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
    // Declining the board warning stops the install before anything is downloaded.
    if (!fitsChosenBoard(library, board))
        return;
    if (!downloadArchive(library))
        return;
    // The question comes after the download, so a failed or cancelled download never asks it.
    if (!platform::confirm(
            &m_form, QStringLiteral("是否确定将【%1】加入到【%2】库中？").arg(library, board)))
        return;
    if (!UnzipFile(m_form.paths().archiveFile(library),
                   m_form.host().derived(hostpath::thirdPartyFolder(board)), true))
        return;
    completeInstall();
}

bool NetworkInstall::fitsChosenBoard(const QString& library, const QString& board)
{
    QFile cache(m_form.paths().catalogueCache());
    // Without a readable cache the boards value is empty, and fitsBoard then lets any board
    // through.
    const QByteArray catalogue =
        cache.open(QIODevice::ReadOnly) ? cache.read(limits::kMaxCatalogueBytes + 2) : QByteArray();
    const QString boards = profile::readValue(catalogue, library, QStringLiteral("适用板卡"));
    if (libraryfilter::fitsBoard(boards, board))
        return true;
    // Example: a library for "ESP32" on board "UNO" is asked about, with No as the default answer.
    const platform::Message question{
        QStringLiteral("该库的适用板卡为【%1】，与当前板卡【%2】不符，仍要安装吗？")
            .arg(boards, board),
        platform::MsgIcon::Warning, platform::MsgButtons::YesNo, platform::MsgAnswer::No};
    return platform::showMessage(&m_form, question) == platform::MsgAnswer::Yes;
}

bool NetworkInstall::downloadArchive(const QString& name)
{
    const libraryops::Place place = m_form.serverPlace();
    const QString label = QStringLiteral("正在下载 %1.zip …").arg(name);
    http::Result transferred;
    const libraryops::Outcome outcome =
        libraryops::downloadArchive(m_form.network(), place, name, [&](http::Transfer& transfer) {
            transferred = platform::runWithProgress(&m_form, transfer, label);
            return transferred;
        });
    if (outcome.ok)
        return true;
    if (outcome.cancelled) {
        platform::notify(&m_form, QStringLiteral("已取消下载。"));
        return false;
    }
    if (!transferred.ok) {
        // A certificate failure adds its own line to the error-code message.
        const QString certificate = http::certificateProblem(transferred);
        platform::notify(&m_form,
                         QStringLiteral("库文件下载失败！请检查网络后重试！错误代码：") +
                             QString::number(transferred.code) +
                             (certificate.isEmpty() ? QString() : QLatin1Char('\n') + certificate),
                         platform::MsgIcon::Warning);
        return false;
    }
    // Reached when the transfer succeeded but the outcome failed: the archive was rejected after
    // download.
    platform::notify(
        &m_form,
        QStringLiteral("压缩包校验失败，未安装：\n%1\n请在“功能”菜单中点“刷新网络库”后重试。")
            .arg(outcome.error),
        platform::MsgIcon::Error);
    return false;
}

bool NetworkInstall::UnzipFile(const QString& zipFile, const QString& extractPath,
                               bool requireFolder)
{
    platform::BusyWork work(&m_form, QStringLiteral("正在解压 …"));
    unzip::Options options;
    options.requireFolder = requireFolder;
    options.progress = work.progress();
    const unzip::Result result = unzip::unzipFile(zipFile, extractPath, options);
    // finish is called before the messages, so they come after the busy work has ended.
    work.finish();
    // A cancelled unpack is reported as cancelled rather than as a failure; the return value is
    // result.ok either way.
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
    // Runs before the offer, so the installed list already shows the library.
    m_form.boardLibraries().Combo2_Click();
    if (platform::confirm(&m_form, QStringLiteral("是否打开Varnoa？")))
        platform::runProgram(m_form.host().hostPath());
}
