#include "catalogue/CatalogueActions.h"

#include "catalogue/CatalogueFetch.h"
#include "catalogue/CatalogueParser.h"
#include "catalogue/HttpTransfer.h"
#include "catalogue/LibraryListModel.h"
#include "catalogue/LibraryOps.h"
#include "catalogue/Limits.h"
#include "catalogue/ServerAddress.h"
#include "mainwindow/WindowState.h"
#include "platform/ClickableLabel.h"
#include "platform/MessageBox.h"
#include "settings/AtomicWrite.h"

#include <QFile>

#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>

namespace {

const QString kUpdateFailed = QStringLiteral("库文件更新失败！请检查网络后重试！");
const QString kParseFailed = QStringLiteral("库文件更新解析失败！请检查网络后重试！");

} // namespace

CatalogueActions::CatalogueActions(WindowState& form) : m_form(form) {}

// A transfer still running when the window goes is aborted: nothing is written.
CatalogueActions::~CatalogueActions() = default;

void CatalogueActions::Command9_Click()
{
    if (isFetching())
        return; // one fetch at a time
    m_form.catalogueUrl = server::fileUrl(m_form.libraryServerBase(), QStringLiteral("KU.txt"))
                              .toString(QUrl::FullyEncoded);
    fetch(Mode::Startup);
}

void CatalogueActions::Label2_Click()
{
    if (isFetching())
        return;
    fetch(Mode::Retry);
}

void CatalogueActions::Command10_Click()
{
    if (isFetching())
        return;
    fetch(Mode::Refresh);
}

bool CatalogueActions::readCache()
{
    QString problem;
    m_form.accepted =
        acceptance::fromCache(m_form.paths(), !m_form.publicKey().isEmpty(), &problem);
    if (!problem.isEmpty())
        platform::notify(&m_form, problem + QStringLiteral("，无法显示！请联系库服务器的管理员。"),
                         platform::MsgIcon::Error);
    return problem.isEmpty();
}

void CatalogueActions::showCache()
{
    readCache();
    if (!m_form.accepted.catalogue.isEmpty()) {
        applyEvents(m_form.accepted.catalogue);
        m_form.refreshStatuses();
    }
}

void CatalogueActions::failedQuietly(const http::Result& result)
{
    // The reason in words beside the retry link; the whole line as its tooltip.
    const QString line =
        QStringLiteral("无法更新库列表，") +
        (result.ok ? QStringLiteral("库服务器返回的不是库列表") : http::errorLine(result));
    m_form.FetchState->setText(result.ok ? QStringLiteral("不是库列表")
                                         : http::reason(result.code));
    m_form.FetchState->setToolTip(line);
    m_form.FetchState->show();
    m_form.Label2->setToolTip(line);
    m_form.Label2->setAccessibleDescription(line);
    m_form.Label2->show();
    layoutVersionFrame();
    askVersionQuestion(m_form.latestVersion);
}

void CatalogueActions::layoutVersionFrame()
{
    // The fetch state, the retry link and the new-version link share the left of the
    // frame: the visible ones in a row, each whole, none reaching into the update count.
    // What does not fit waits (the new-version link, while a failure is shown).
    const int gap = 8;
    int x = m_form.FetchState->x();
    const int end = m_form.UpdatableCount->x() - gap;
    m_form.Label1->setVisible(m_offerNewVersion);
    for (QLabel* label :
         {static_cast<QLabel*>(m_form.FetchState), static_cast<QLabel*>(m_form.Label2),
          static_cast<QLabel*>(m_form.Label1)}) {
        if (label->isHidden())
            continue;
        label->adjustSize();
        if (x + label->width() > end) {
            label->hide();
            continue;
        }
        label->move(x, label->y());
        x += label->width() + gap;
    }
}

void CatalogueActions::failed(const QString& text)
{
    platform::notify(&m_form, text, platform::MsgIcon::Error);
    m_form.Label2->show();
    layoutVersionFrame();
    // No fresh catalogue this time: the cached one may still say a newer version exists.
    askVersionQuestion(m_form.latestVersion);
}

void CatalogueActions::showFetching(bool running)
{
    if (running) {
        m_form.Label2->hide(); // no failure to report while the fetch is under way
        m_form.Label2->setToolTip(QString());
        m_form.Label2->setAccessibleDescription(QString());
        m_form.FetchState->setToolTip(QString());
        m_form.FetchState->setText(QStringLiteral("正在更新库列表…"));
    }
    m_form.FetchState->setVisible(running);
    layoutVersionFrame();
    m_form.FetchCancel->setVisible(running);
}

void CatalogueActions::cancelFetch()
{
    if (m_transfer)
        m_transfer->abort(); // finishes as cancelled
}

void CatalogueActions::fetch(Mode mode)
{
    http::Options options;
    options.timeoutMs = m_form.transferTimeoutMs;
    options.maxBodyBytes = m_form.maxCatalogueBytes;
    // Further servers (kuDizhi "a;b") are asked in order when one will not do.
    QList<QUrl> fallbacks;
    const QUrl first(m_form.catalogueUrl);
    for (const QString& base : m_form.libraryServerBases()) {
        const QUrl url = server::fileUrl(base, QStringLiteral("KU.txt"));
        if (url != first)
            fallbacks << url;
    }
    m_transfer = std::make_unique<CatalogueFetch>(m_form.network(), first, m_form.publicKey(),
                                                  options, nullptr, fallbacks);
    // Unchanged files are not fetched again (304); they are checked all the same.
    m_transfer->setConditional(acceptance::conditional(m_form.paths()));
    const DataPaths paths = m_form.paths();
    const bool keyed = !m_form.publicKey().isEmpty();
    m_transfer->setJudge([paths, keyed](const CatalogueFetch::Result& fetched) {
        return acceptance::judge(paths, fetched, keyed).reason;
    });
    QObject::connect(m_transfer.get(), &CatalogueFetch::finished, &m_form,
                     [this, mode] { fetched(mode); });
    showFetching(true);
    m_transfer->start();
}

void CatalogueActions::fetched(Mode mode)
{
    const CatalogueFetch::Result fetchResult = m_transfer->result();
    const http::Result& result = fetchResult.catalogue;
    m_transfer.release()->deleteLater(); // we are inside its signal
    showFetching(false);
    if (result.cancelled()) {
        platform::notify(&m_form, QStringLiteral("已取消更新库列表，仍显示原有的库列表。"));
        m_form.Label2->show(); // to try again
        layoutVersionFrame();
        return;
    }
    const QString trapText = mode == Mode::Refresh ? kUpdateFailed : kParseFailed;
    // Offline at start with a cached catalogue shown: nothing to interrupt the user for.
    const bool quiet = mode == Mode::Startup && !m_form.accepted.catalogue.isEmpty();
    // No answer at all (no connection, timeout, a certificate that does not hold): the
    // operation's error trap.
    if (!result.ok && result.code < 0) {
        const QString certificate = http::certificateProblem(result);
        if (quiet)
            return failedQuietly(result);
        failed(trapText + QLatin1Char('\n') + http::errorLine(result) +
               (certificate.isEmpty() ? QString() : QLatin1Char('\n') + certificate));
        return;
    }
    if (!result.ok) {
        if (quiet)
            return failedQuietly(result);
        failed(kUpdateFailed + QLatin1Char('\n') + http::errorLine(result));
        return;
    }
    acceptance::Accepted accepted;
    const acceptance::Verdict verdict =
        acceptance::accept(m_form.paths(), fetchResult, !m_form.publicKey().isEmpty(), accepted);
    switch (verdict.refusal) {
    case acceptance::Refusal::None:
        break;
    case acceptance::Refusal::NotCatalogue: // error pages included: never cached
        if (quiet)
            return failedQuietly(result);
        failed(kUpdateFailed + QLatin1Char('\n') + verdict.reason);
        return;
    case acceptance::Refusal::NotStored:
        failed(trapText + QLatin1Char('\n') + verdict.reason);
        return;
    case acceptance::Refusal::TooLarge:
    case acceptance::Refusal::Unverified:
    case acceptance::Refusal::Replayed:
        // Nothing that does not vouch for itself replaces the cache.
        platform::notify(
            &m_form,
            QStringLiteral(
                "库列表校验失败，已保留原有的库列表：\n%1\n请稍后重试，或联系库服务器的管理员。")
                .arg(verdict.reason),
            platform::MsgIcon::Error);
        m_form.Label2->show();
        layoutVersionFrame();
        return;
    }
    m_form.accepted = accepted;
    m_form.activeServerBase = fetchResult.url.resolved(QUrl(QStringLiteral("."))).toString();
    m_form.Label2->hide();
    m_form.Label2->setToolTip(QString());
    m_mayAsk = true;
    const bool read = showAccepted();
    m_mayAsk = false;
    if (!read) {
        failed(trapText);
        return;
    }
    if (mode == Mode::Refresh)
        platform::notify(&m_form, QStringLiteral("库列表已更新为最新版！"),
                         platform::MsgIcon::Information);
}

namespace {

// What a list shows before a refill: the selected entry and how far it is scrolled.
struct ListView
{
    QString current;
    int scroll = 0;
};

ListView remember(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return {item ? item->text() : QString(), list->verticalScrollBar()->value()};
}

void restore(QListWidget* list, const ListView& view)
{
    if (!view.current.isEmpty()) {
        const auto found = list->findItems(view.current, Qt::MatchExactly);
        if (!found.isEmpty()) {
            const QSignalBlocker quiet(list); // not a new choice of the user
            list->setCurrentItem(found.first());
        }
    }
    list->verticalScrollBar()->setValue(view.scroll);
}

} // namespace

bool CatalogueActions::Command3_Click()
{
    if (!readCache()) {
        m_form.List2->libraries().setNames({});
        return true; // read, but not shown: no second message about the cache
    }
    return showAccepted();
}

bool CatalogueActions::showAccepted()
{
    const std::optional<QString> library = m_form.List2->currentName();
    const int libraryScroll = m_form.List2->verticalScrollBar()->value();
    const ListView sites = remember(m_form.List5);
    const ListView examples = remember(m_form.List6);
    m_form.List2->libraries().setNames({});
    m_form.List5->clear();
    m_form.List6->clear();
    const QByteArray& catalogue = m_form.accepted.catalogue;
    if (catalogue.isEmpty())
        return false;
    const bool read = applyEvents(catalogue);
    m_form.refreshStatuses(); // statuses and the filter, kept across refills
    if (library)
        m_form.List2->restoreCurrent(*library);
    m_form.List2->verticalScrollBar()->setValue(libraryScroll);
    restore(m_form.List5, sites);
    restore(m_form.List6, examples);
    // The information panel follows the fresh catalogue.
    if (!m_form.Text11->isHidden() && !m_form.selectedLibrary.isEmpty())
        m_form.showLibraryInfo();
    return read;
}

void CatalogueActions::askVersionQuestion(const QString& latest)
{
    if (m_versionAsked || latest.isEmpty() || latest == m_form.currentVersion)
        return;
    m_versionAsked = true;
    const platform::Message question{QStringLiteral("当前版本过低！最新版本为V") + latest +
                                         QStringLiteral("版，是否前往下载最新版？"),
                                     platform::MsgIcon::Warning, platform::MsgButtons::YesNo,
                                     platform::MsgAnswer::Yes};
    if (platform::showMessage(&m_form, question) == platform::MsgAnswer::Yes)
        m_form.openHelpPage();
}

bool CatalogueActions::applyEvents(const QByteArray& file)
{
    using Kind = catalogue::Event::Kind;
    const std::vector<catalogue::Event> events = catalogue::parse(file);
    m_offerNewVersion = false; // until this catalogue names a newer version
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
            if (s != m_form.currentVersion) {
                m_form.Label1->setText(QStringLiteral("最新版本为") + s +
                                       QStringLiteral("版,点击下载"));
                m_offerNewVersion = true;
                layoutVersionFrame();
                if (m_mayAsk)
                    askVersionQuestion(s);
            }
            break;
        case Kind::ProgramDate:
            m_form.Label52->setText(QStringLiteral("更新日期：") + s);
            break;
        case Kind::Announcement:
            m_form.Label18->setText(s);
            m_form.Label18->adjustSize();
            updateMarquee();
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
    m_form.List2->libraries().setNames(libraries);
    return true;
}

void CatalogueActions::Timer1_Timer()
{
    m_form.marqueeLeft -= 20;
    const int widthTw = m_form.Label18->width() * 15;
    if (m_form.marqueeLeft < -widthTw)
        m_form.marqueeLeft = m_form.Frame12->width() * 15;
    m_form.Label18->move(tw(m_form.marqueeLeft), m_form.Label18->y());
}

void CatalogueActions::updateMarquee()
{
    const bool fits = m_form.Label18->width() <= m_form.Frame12->width();
    const bool seen = m_form.isVisible() && !m_form.isMinimized();
    if (fits) {
        m_form.marqueeLeft = 0;
        m_form.Label18->move(0, m_form.Label18->y());
    }
    if (fits || !seen)
        m_form.Timer1.stop();
    else if (!m_form.Timer1.isActive())
        m_form.Timer1.start(40);
}

void CatalogueActions::placeMarqueeAtRight()
{
    m_form.marqueeLeft = m_form.Frame12->width() * 15;
    m_form.Label18->move(tw(m_form.marqueeLeft), m_form.Label18->y());
}
