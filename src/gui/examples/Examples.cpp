#include "examples/Examples.h"

#include "catalogue/SafeName.h"
#include "examples/EntryKey.h"
#include "examples/SiteAddress.h"
#include "host/HostLocation.h"
#include "host/HostPath.h"
#include "mainwindow/WindowState.h"
#include "platform/Launcher.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>

namespace {

QString selectedText(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item ? item->text() : QString();
}

const QString kBadEntry = QStringLiteral("该条目格式不正确（应为“名称[地址]”），无法打开！");

} // namespace

QString Examples::examplesFolder() const
{
    return m_form.host().derived(hostpath::examplesFolder());
}

void Examples::List5_DblClick()
{
    const auto entry = entrykey::parse(selectedText(m_form.List5));
    if (!entry || entry->key.isEmpty()) {
        platform::notify(&m_form, kBadEntry, platform::MsgIcon::Error);
        return;
    }
    const auto address = siteaddress::webAddress(entry->key);
    if (!address) {
        platform::notify(&m_form,
                         QStringLiteral("“%1”不是网址（应以 http:// 或 https:// 开头），未打开。")
                             .arg(entry->key),
                         platform::MsgIcon::Error);
        return;
    }
    platform::shellOpen(address->toString(QUrl::FullyEncoded));
}

void Examples::List6_DblClick()
{
    if (!m_form.List6->currentItem()) {
        platform::notify(&m_form, QStringLiteral("请先选择要安装的示例！"),
                         platform::MsgIcon::Error);
        return;
    }
    const auto entry = entrykey::parse(selectedText(m_form.List6));
    if (!entry) {
        platform::notify(&m_form,
                         QStringLiteral("该示例条目格式不正确（应为“名称[文件名]”），无法安装！"),
                         platform::MsgIcon::Error);
        return;
    }
    if (!isSafePathComponent(entry->key) || !isSafePathComponent(entry->title)) {
        platform::notify(&m_form,
                         QStringLiteral("示例名称“%1”或文件名“%2”不能用作文件名，无法安装！")
                             .arg(entry->title, entry->key),
                         platform::MsgIcon::Error);
        return;
    }
    if (!m_form.host().hasValidPath()) {
        m_form.host().showPathError();
        return;
    }
    if (!m_form.downloadArchive(entry->key))
        return;
    const QString folder = examplesFolder();
    if (!m_form.unzipWithProgress(m_form.paths().archiveFile(entry->key), folder))
        return;
    platform::notify(&m_form, QStringLiteral("安装成功"));
    if (platform::confirm(&m_form, QStringLiteral("是否打开【%1】示例？").arg(entry->title)))
        platform::shellOpen(folder + hostpath::nativeSeparator() + entry->title +
                            QStringLiteral(".mix"));
}

void Examples::Command30_Click()
{
    platform::shellOpen(examplesFolder());
}

void Examples::prepareExamplesFolder()
{
    // Only inside a known installation: a hint text in the path box is not a folder.
    if (!m_form.host().hasValidPath())
        return;
    const QString folder = examplesFolder();
    if (!QFileInfo::exists(folder))
        QDir().mkdir(folder); // one level; a failure is ignored
}
