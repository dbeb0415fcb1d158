/*
 * Runs catalogue fetches through the window's LibrarySession and reflects their progress and
 * outcome in the version frame and the announcement bar. fetchAtStartup, Label2_Click and
 * refreshCatalogue all go through fetch, which records a Mode. The session's fetchFinished signal
 * then calls fetched, which reads that mode to choose between a quiet failure, a message box, or
 * showing the new catalogue's head. m_latestVersion, m_versionAsked and m_offerNewVersion are
 * shared by the version question and layoutVersionFrame, so every visibility change is followed by
 * a relayout. The marquee is moved by Timer1_Timer and started or stopped by updateMarquee.
 */
#include "gui/catalogue/CatalogueActions.h"

#include "core/catalogue/LibrarySession.h"
#include "core/catalogue/CatalogueParser.h"
#include "core/net/HttpTransfer.h"
#include "gui/catalogue/LibraryListModel.h"
#include "core/catalogue/LibraryOps.h"
#include "core/catalogue/Limits.h"
#include "core/net/ServerAddress.h"
#include "gui/mainwindow/Links.h"
#include "gui/state/WindowState.h"
#include "gui/platform/ClickableLabel.h"
#include "gui/platform/MessageBox.h"
#include "gui/platform/WindowLayout.h"
#include "core/settings/AtomicWrite.h"

#include <QFile>

#include <QGroupBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace {

const QString kUpdateFailed = QStringLiteral("库文件更新失败！请检查网络后重试！");
const QString kParseFailed = QStringLiteral("库文件更新解析失败！请检查网络后重试！");

} // namespace

CatalogueActions::CatalogueActions(WindowState& state, const Controls& controls)
    : m_state(state), m_controls(controls)
{
    // Both the announcement and the new-version link open the same help page.
    for (ClickableLabel* label : {m_controls.Label18, m_controls.Label1})
        QObject::connect(label, &ClickableLabel::clicked, label, [] { Links::openHelpPage(); });
    LibrarySession& session = m_state.session();
    // Using FetchState as the context object drops the connection when that label is destroyed, so
    // the lambda never touches a deleted control.
    QObject::connect(&session, &LibrarySession::retrying, m_controls.FetchState,
                     [this](const QString& text) {
                         m_controls.FetchState->setText(text);
                         layoutVersionFrame();
                     });
    QObject::connect(&session, &LibrarySession::fetchFinished, m_controls.FetchState,
                     [this] { fetched(); });
}

bool CatalogueActions::isFetching() const
{
    return m_state.session().isFetching();
}

// A transfer still running when the window goes is aborted: nothing is written.
CatalogueActions::~CatalogueActions() = default;

void CatalogueActions::fetchAtStartup()
{
    if (isFetching())
        return; // one fetch at a time
    // Only the start-up fetch builds the URL, from the session's first server base. Retry and
    // refresh reuse whatever m_catalogueUrl holds at that point.
    m_catalogueUrl = server::fileUrl(m_state.session().serverBases().first(), QStringLiteral("KU.txt"))
                         .toString(QUrl::FullyEncoded);
    fetch(Mode::Startup);
}

void CatalogueActions::Label2_Click()
{
    if (isFetching())
        return;
    fetch(Mode::Retry);
}

void CatalogueActions::refreshCatalogue()
{
    if (isFetching())
        return;
    fetch(Mode::Refresh);
}

// Fills `accepted` even when there is a problem. The return value only says whether the user has
// already been told about one.
bool CatalogueActions::readCache(acceptance::Accepted& accepted)
{
    QString problem;
    accepted = m_state.session().readCache(&problem);
    if (!problem.isEmpty())
        platform::notify(m_state.window(),
                         problem + QStringLiteral("，无法显示！请联系库服务器的管理员。"),
                         platform::MsgIcon::Error);
    return problem.isEmpty();
}

void CatalogueActions::showCache()
{
    // readCache's result is ignored here because its own message is enough; an empty catalogue
    // simply leaves the lists as they are.
    acceptance::Accepted accepted;
    readCache(accepted);
    if (!accepted.catalogue.isEmpty())
        show(accepted);
}

void CatalogueActions::failedQuietly(const http::Result& result)
{
    // The reason in words beside the retry link; the whole line as its tooltip.
    const QString line =
        QStringLiteral("无法更新库列表，") +
        (result.ok ? QStringLiteral("库服务器返回的不是库列表") : http::errorLine(result));
    // result.ok means the transfer succeeded but the body was not a catalogue, so the short label
    // says so rather than giving an HTTP reason.
    m_controls.FetchState->setText(result.ok ? QStringLiteral("不是库列表")
                                             : http::reason(result.code));
    m_controls.FetchState->setToolTip(line);
    m_controls.FetchState->show();
    m_controls.Label2->setToolTip(line);
    m_controls.Label2->setAccessibleDescription(line);
    m_controls.Label2->show();
    layoutVersionFrame();
    // m_latestVersion still comes from the cached catalogue, so even an offline start can ask
    // about a newer version.
    askVersionQuestion(m_latestVersion);
}

void CatalogueActions::layoutVersionFrame()
{
    // The fetch state, the retry link and the new-version link share the left of the
    // frame: the visible ones in a row, each whole, none reaching into the update count.
    // What does not fit waits (the new-version link, while a failure is shown).
    const int gap = 8;
    // Worked example: FetchState at x 10, versionRowEnd 300, so end is 292. FetchState (120 wide)
    // goes at 10 and x becomes 138. A visible 取消 button (40 wide) goes at 138 and x becomes 186.
    // Label2 (60 wide) goes at 186 and x becomes 254. Label1 (80 wide) would reach 334, so it is
    // hidden.
    int x = m_controls.FetchState->x();
    const int end = m_controls.versionRowEnd - gap;
    // Label1 is re-shown from m_offerNewVersion on every call, so a link hidden for lack of room
    // comes back once the failure text is gone.
    m_controls.Label1->setVisible(m_offerNewVersion);
    for (QLabel* label :
         {static_cast<QLabel*>(m_controls.FetchState), static_cast<QLabel*>(m_controls.Label2),
          static_cast<QLabel*>(m_controls.Label1)}) {
        if (label->isHidden())
            continue;
        label->adjustSize();
        if (x + label->width() > end) {
            label->hide();
            continue;
        }
        label->move(x, label->y());
        x += label->width() + gap;
        // The fetch's 取消 stands right beside what it cancels.
        if (label == m_controls.FetchState && m_controls.FetchCancel->isVisibleTo(label->parentWidget())) {
            m_controls.FetchCancel->move(x, m_controls.FetchCancel->y());
            x += m_controls.FetchCancel->width() + gap;
        }
    }
}

void CatalogueActions::failed(const QString& text)
{
    platform::notify(m_state.window(), text, platform::MsgIcon::Error);
    m_controls.Label2->show();
    layoutVersionFrame();
    // No fresh catalogue this time: the cached one may still say a newer version exists.
    askVersionQuestion(m_latestVersion);
}

void CatalogueActions::showFetching(bool running)
{
    if (running) {
        m_controls.Label2->hide(); // no failure to report while the fetch is under way
        m_controls.Label2->setToolTip(QString());
        m_controls.Label2->setAccessibleDescription(QString());
        m_controls.FetchState->setToolTip(QString());
        m_controls.FetchState->setText(QStringLiteral("正在更新库列表…"));
    }
    // When `running` is false, Label2 is left as it is; the caller decides whether a retry link is
    // shown.
    m_controls.FetchState->setVisible(running);
    m_controls.FetchCancel->setVisible(running);
    layoutVersionFrame();
}

void CatalogueActions::cancelFetch()
{
    m_state.session().cancelFetch(); // finishes as cancelled
}

void CatalogueActions::fetch(Mode mode)
{
    // The mode must be set before the fetch starts, because fetched reads it when fetchFinished
    // arrives.
    m_mode = mode;
    showFetching(true);
    m_state.session().fetchCatalogue(QUrl(m_catalogueUrl));
}

void CatalogueActions::fetched()
{
    using Outcome = LibrarySession::Outcome;
    const LibrarySession::Fetched& done = m_state.session().lastFetch();
    const http::Result& result = done.transfer;
    showFetching(false);
    if (done.outcome == Outcome::Cancelled) {
        platform::notify(m_state.window(),
                         QStringLiteral("已取消更新库列表，仍显示原有的库列表。"));
        m_controls.Label2->show(); // to try again
        layoutVersionFrame();
        return;
    }
    // A refresh uses the update-failed text, while start-up and retry use the parse-failed text;
    // only the no-answer case uses this choice.
    const QString trapText = m_mode == Mode::Refresh ? kUpdateFailed : kParseFailed;
    // Offline at start with a cached catalogue shown: nothing to interrupt the user for.
    const bool quiet = m_mode == Mode::Startup && !m_state.accepted().catalogue.isEmpty() &&
                       done.outcome != Outcome::Accepted && done.outcome != Outcome::Refused;
    if (quiet)
        return failedQuietly(result);
    const QString where = QStringLiteral("\n地址：") + server::shown(done.url);
    switch (done.outcome) {
    case Outcome::Cancelled:
    // Cancelled was handled above; only Accepted continues below the switch.
    case Outcome::Accepted:
        break;
    case Outcome::MissingInFolder:
        return failed(done.reason); // a kit's stick, not the network
    case Outcome::NoAnswer: {
        // No answer at all (no connection, timeout, a certificate that does not hold): the
        // operation's error trap.
        const QString certificate = http::certificateProblem(result);
        return failed(trapText + QLatin1Char('\n') + http::errorLine(result) +
                      (certificate.isEmpty() ? QString() : QLatin1Char('\n') + certificate) +
                      where);
    }
    case Outcome::HttpError:
        return failed(kUpdateFailed + QLatin1Char('\n') + http::errorLine(result) + where);
    case Outcome::NotCatalogue: // error pages included: never cached
        return failed(kUpdateFailed + QLatin1Char('\n') + done.reason + where);
    case Outcome::Refused:
        // Nothing that does not vouch for itself replaces the catalogue in use.
        platform::notify(
            m_state.window(),
            QStringLiteral(
                "库列表校验失败，已保留原有的库列表：\n%1\n请稍后重试，或联系库服务器的管理员。")
                .arg(done.reason),
            platform::MsgIcon::Error);
        m_controls.Label2->show();
        layoutVersionFrame();
        return;
    }
    m_controls.Label2->hide();
    m_controls.Label2->setToolTip(QString());
    // Setting m_mayAsk only around this call means only a freshly fetched catalogue can raise the
    // version question, not showCache.
    m_mayAsk = true;
    showHead(m_state.catalogue());
    m_mayAsk = false;
    // A storage warning replaces the plain success message, and a silent update at start or retry
    // gets no box at all.
    if (!done.notStored.isEmpty())
        platform::notify(m_state.window(),
                         QStringLiteral("库列表已更新，但") + done.notStored,
                         platform::MsgIcon::Warning);
    else if (m_mode == Mode::Refresh)
        platform::notify(m_state.window(), QStringLiteral("库列表已更新为最新版！"),
                         platform::MsgIcon::Information);
}

bool CatalogueActions::reloadFromCache()
{
    acceptance::Accepted accepted;
    if (!readCache(accepted)) {
        // The window state is cleared in both failure cases so it does not keep a catalogue that
        // is no longer shown.
        m_state.setAccepted({});
        return true; // read, but not shown: no second message about the cache
    }
    if (accepted.catalogue.isEmpty()) {
        m_state.setAccepted({});
        return false;
    }
    return show(accepted);
}

bool CatalogueActions::show(const acceptance::Accepted& accepted)
{
    const catalogue::Catalogue& read = accepted.contents();
    // For example, with a hypothetical limit of 500, a catalogue of 600 libraries clears the state
    // and names both numbers, and nothing is shown.
    if (read.libraries().size() > limits::kMaxLibraries) {
        m_state.setAccepted({});
        platform::notify(
            m_state.window(),
            QStringLiteral(
                "库列表中有 %1 个库，超过了 %2 个的上限，无法显示！请联系库服务器的管理员。")
                .arg(read.libraries().size())
                .arg(limits::kMaxLibraries),
            platform::MsgIcon::Error);
        return true; // read, but not shown: no second message about the cache
    }
    // The head labels are filled before setAccepted, which hands the catalogue on to the other
    // lists.
    showHead(read);
    m_state.setAccepted(accepted);
    return true;
}

void CatalogueActions::askVersionQuestion(const QString& latest)
{
    // The question is asked at most once per run, and never for an empty version or one equal to
    // the running version.
    if (m_versionAsked || latest.isEmpty() || latest == m_state.currentVersion)
        return;
    m_versionAsked = true;
    const platform::Message question{QStringLiteral("当前版本过低！最新版本为V") + latest +
                                         QStringLiteral("版，是否前往下载最新版？"),
                                     platform::MsgIcon::Warning, platform::MsgButtons::YesNo,
                                     platform::MsgAnswer::Yes};
    if (platform::showMessage(m_state.window(), question) == platform::MsgAnswer::Yes)
        Links::openHelpPage();
}

void CatalogueActions::showHead(const catalogue::Catalogue& catalogue)
{
    using Kind = catalogue::Event::Kind;
    // When a catalogue names the running version, or names none, the new-version link is no longer
    // wanted.
    m_offerNewVersion = false; // until this catalogue names a newer version
    for (const catalogue::Event& event : catalogue.notices()) {
        const QString& s = event.text;
        switch (event.kind) {
        case Kind::Version:
            // The version is recorded even when it equals the current one, so later
            // askVersionQuestion calls compare against the latest catalogue.
            m_latestVersion = s;
            if (s != m_state.currentVersion) {
                m_controls.Label1->setText(QStringLiteral("最新版本为") + s +
                                           QStringLiteral("版,点击下载"));
                m_offerNewVersion = true;
                layoutVersionFrame();
                if (m_mayAsk)
                    askVersionQuestion(s);
            }
            break;
        case Kind::Announcement:
            m_controls.Label18->setText(s);
            m_controls.Label18->adjustSize();
            updateMarquee();
            break;
        case Kind::LibraryDate:
            m_controls.Label20->setText(QStringLiteral("库更新时间:") + s);
            m_controls.Label20->adjustSize();
            break;
        case Kind::Library:     // the network list's
        case Kind::ProgramDate: // the about panel's
        case Kind::Site:        // the example panels'
        case Kind::Example:
            break;
        }
    }
}

void CatalogueActions::Timer1_Timer()
{
    // Each tick moves the left edge 20 units; at 40 ms per tick that is 500 units a second.
    m_marqueeLeft -= 20;
    const int widthTw = m_controls.Label18->width() * 15;
    // For example, a 100-pixel label in a 300-pixel frame wraps once m_marqueeLeft drops below
    // -1500, and then restarts at 4500.
    if (m_marqueeLeft < -widthTw)
        m_marqueeLeft = m_controls.Frame12->width() * 15;
    m_controls.Label18->move(tw(m_marqueeLeft), m_controls.Label18->y());
}

void CatalogueActions::updateMarquee()
{
    const bool fits = m_controls.Label18->width() <= m_controls.Frame12->width();
    const QWidget* window = m_state.window();
    const bool seen = window && window->isVisible() && !window->isMinimized();
    // A text that fits is pinned at the left, whatever offset the scroll had reached.
    if (fits) {
        m_marqueeLeft = 0;
        m_controls.Label18->move(0, m_controls.Label18->y());
    }
    if (fits || !seen)
        m_controls.Timer1->stop();
    else if (!m_controls.Timer1->isActive())
        m_controls.Timer1->start(40);
}

void CatalogueActions::placeMarqueeAtRight()
{
    m_marqueeLeft = m_controls.Frame12->width() * 15;
    m_controls.Label18->move(tw(m_marqueeLeft), m_controls.Label18->y());
}
