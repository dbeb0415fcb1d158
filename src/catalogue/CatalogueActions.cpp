/*
 * Fetches the library catalogue from the server with a progress display, caches it on disk, and
 * fills the network library lists and labels from that cache; it also scrolls the announcement. A
 * fetch goes fetch, writeFileAtomically, Command3_Click, applyEvents, so what is shown comes from
 * the cache file, not from the response. Each failure shows a message and the Label2 retry label,
 * which a successful write hides. Command9_Click sets the form's catalogueUrl before fetching,
 * while Command10_Click reuses whatever address it already holds.
 */
#include "catalogue/CatalogueActions.h"

#include "catalogue/CatalogueParser.h"
#include "catalogue/HttpTransfer.h"
#include "catalogue/Limits.h"
#include "mainwindow/Form1.h"
#include "mainwindow/Links.h"
#include "platform/ClickableLabel.h"
#include "platform/MessageBox.h"
#include "platform/ProgressTransfer.h"
#include "settings/AtomicWrite.h"

#include <QFile>

#include <QGroupBox>
#include <QListWidget>
#include <algorithm>

namespace {

const QString kUpdateFailed = QStringLiteral("库文件更新失败！请检查网络后重试！");
const QString kParseFailed = QStringLiteral("库文件更新解析失败！请检查网络后重试！");

} // namespace

void CatalogueActions::Command9_Click()
{
    m_form.catalogueUrl = m_form.libraryServerBase() + QStringLiteral("KU.txt");
    fetch(Mode::Startup);
}

void CatalogueActions::Command10_Click()
{
    fetch(Mode::Refresh);
}

void CatalogueActions::failed(const QString& text)
{
    platform::notify(&m_form, text, platform::MsgIcon::Error);
    m_form.Label2->show();
}

void CatalogueActions::fetch(Mode mode)
{
    // Startup reports trouble as a parse failure and Refresh as an update failure; replies that
    // are not a catalogue get the update message in both modes.
    const QString trapText = mode == Mode::Startup ? kParseFailed : kUpdateFailed;
    http::Options options;
    options.timeoutMs = m_form.transferTimeoutMs;
    options.maxBodyBytes = m_form.maxCatalogueBytes;
    http::Transfer transfer(m_form.network(), QUrl(m_form.catalogueUrl), options);
    const QString label = mode == Mode::Startup
                              ? QStringLiteral("Corvalen 正在启动，正在获取库列表…")
                              : QStringLiteral("正在获取库列表…");
    // Before the window is shown the progress display gets no parent.
    const http::Result result =
        platform::runWithProgress(m_form.isVisible() ? &m_form : nullptr, transfer, label);

    // No answer at all (no connection, timeout): the operation's error trap.
    if (!result.ok && result.code < 0) {
        failed(trapText);
        return;
    }
    // An answer that is not a catalogue, error pages included, is never cached.
    if (!result.ok || !catalogue::looksLikeCatalogue(result.body)) {
        failed(kUpdateFailed);
        return;
    }
    // The cache holds the body followed by "\r\n", and the lists are refilled only after the write
    // succeeded.
    if (!writeFileAtomically(m_form.paths().catalogueCache(), result.body + "\r\n")) {
        failed(trapText);
        return;
    }
    m_form.Label2->hide();
    if (!Command3_Click()) {
        failed(trapText);
        return;
    }
    if (mode == Mode::Refresh)
        platform::notify(&m_form, QStringLiteral("库列表已更新为最新版！"),
                         platform::MsgIcon::Information);
}

bool CatalogueActions::Command3_Click()
{
    // Cleared first, so an unreadable cache or an over-long library list leaves all three lists
    // empty.
    m_form.List2->clear();
    m_form.List5->clear();
    m_form.List6->clear();
    QFile cache(m_form.paths().catalogueCache());
    if (!cache.open(QIODevice::ReadOnly))
        return false;
    // At most the size limit plus two bytes is read, room for the "\r\n" that fetch appends to a
    // body at the limit.
    return applyEvents(cache.read(limits::kMaxCatalogueBytes + 2));
}

bool CatalogueActions::applyEvents(const QByteArray& file)
{
    using Kind = catalogue::Event::Kind;
    const std::vector<catalogue::Event> events = catalogue::parse(file);
    // Libraries are counted before anything is changed, so a list over the limit touches no label.
    const auto count = std::count_if(events.begin(), events.end(), [](const catalogue::Event& e) {
        return e.kind == Kind::Library;
    });
    if (count > limits::kMaxLibraries) {
        platform::notify(
            &m_form,
            QStringLiteral(
                "库列表中有 %1 个库，超过了 %2 个的上限，无法显示！请联系库服务器的管理员。")
                .arg(count)
                .arg(limits::kMaxLibraries),
            platform::MsgIcon::Error);
        return true; // read, but not shown: no second message about the cache
    }
    // Library names are gathered and added with one addItems call after the loop.
    QStringList libraries;
    for (const catalogue::Event& event : events) {
        const QString& s = event.text;
        switch (event.kind) {
        case Kind::Library:
            libraries.append(s);
            break;
        case Kind::Version:
            m_form.latestVersion = s;
            m_form.Label51->setText(QStringLiteral("最新版本：V") + s + QStringLiteral("版"));
            // Every Version event that differs from currentVersion shows the download link and
            // asks once; Yes opens the help page.
            if (s != m_form.currentVersion) {
                m_form.Label1->setText(QStringLiteral("最新版本为") + s +
                                       QStringLiteral("版,点击下载"));
                m_form.Label1->adjustSize();
                m_form.Label1->show();
                const platform::Message question{QStringLiteral("当前版本过低！最新版本为V") + s +
                                                     QStringLiteral("版，是否前往下载最新版？"),
                                                 platform::MsgIcon::Warning,
                                                 platform::MsgButtons::YesNo,
                                                 platform::MsgAnswer::Yes};
                if (platform::showMessage(&m_form, question) == platform::MsgAnswer::Yes)
                    m_form.links().openHelpPage();
            }
            break;
        case Kind::ProgramDate:
            m_form.Label52->setText(QStringLiteral("更新日期：") + s);
            break;
        case Kind::Announcement:
            m_form.Label18->setText(s);
            m_form.Label18->adjustSize();
            break;
        case Kind::LibraryDate:
            m_form.Label20->setText(QStringLiteral("库更新时间:") + s);
            m_form.Label20->adjustSize();
            break;
        case Kind::Site:
            m_form.List5->addItem(s);
            break;
        case Kind::Example:
            m_form.List6->addItem(s);
            break;
        }
    }
    m_form.List2->addItems(libraries);
    return true;
}

void CatalogueActions::Timer1_Timer()
{
    // marqueeLeft is kept at 15 units per pixel and moves 20 units per tick. Example: with a
    // 400-pixel frame and a 200-pixel label it starts at 6000, and after 451 ticks reaches -3020,
    // below -3000, so it jumps back to 6000.
    m_form.marqueeLeft -= 20;
    const int widthTw = m_form.Label18->width() * 15;
    if (m_form.marqueeLeft < -widthTw)
        m_form.marqueeLeft = m_form.Frame12->width() * 15;
    m_form.Label18->move(tw(m_form.marqueeLeft), m_form.Label18->y());
}

void CatalogueActions::placeMarqueeAtRight()
{
    // Restarts the scroll from the frame's right edge, the same position the timer wraps to.
    m_form.marqueeLeft = m_form.Frame12->width() * 15;
    m_form.Label18->move(tw(m_form.marqueeLeft), m_form.Label18->y());
}
