/*
 * Keeps the network library list in step with three sources: its names with the catalogue, each
 * entry's status with the chosen board's installed libraries, and its visible rows with the search
 * box and the updatable-only check box. WindowState signals start refill when the catalogue
 * changes and refresh when the board's libraries change. Each step runs the next: refill calls
 * refresh, and refresh calls applyFilter, so later steps work on data the earlier ones just set.
 * updateAll, uninstall and rollback each refuse while an install runs, ask before acting, and end
 * by having WindowState reread the installed list. Selection changes in the list are passed on to
 * WindowState as the network choice.
 */
#include "gui/catalogue/LibraryManager.h"

#include "core/install/Dependencies.h"
#include "gui/catalogue/InstallDialogue.h"
#include "core/install/InstallOperation.h"
#include "gui/catalogue/LibraryListModel.h"
#include "core/catalogue/Versions.h"
#include "core/catalogue/Limits.h"
#include "core/archive/Unzip.h"
#include "core/host/HostPath.h"
#include "core/locallibs/KeptCopies.h"
#include "core/locallibs/LibraryRemoval.h"
#include "core/jobs/Job.h"
#include "gui/state/WindowState.h"
#include "gui/platform/JobProgress.h"
#include "gui/platform/MessageBox.h"
#include "core/settings/ProfileFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QGroupBox>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <memory>

namespace {

// 全部更新 asks once for the whole list; one dialog shows which library of how many is
// under way, the download's own progress beneath it. Cancel stops between libraries:
// the one under way always finishes or fails whole.
QString failureText(const install::LibraryResult& result)
{
    // A failed unpack that was not cancelled gets the unpack prefix. Any other failure, including
    // a cancelled unpack, shows only its bare reason.
    if (result.step == install::Step::Unpack && !result.cancelled)
        return QStringLiteral("解压失败：") + result.reason;
    return result.reason;
}

} // namespace

// Every connection uses the list as its context object, so all of them end when the list is
// destroyed.
LibraryManager::LibraryManager(WindowState& state, const Controls& controls)
    : m_state(state), m_controls(controls)
{
    LibraryListView* list = m_controls.List2;
    // A catalogue change rebuilds the names. A change of the board's libraries only recomputes the
    // statuses of the names already there.
    QObject::connect(&m_state, &WindowState::catalogueChanged, list, [this] { refill(); });
    QObject::connect(&m_state, &WindowState::boardLibrariesChanged, list, [this] { refresh(); });
    // A colour change repaints the model with the new colours without recomputing any status.
    QObject::connect(&m_state, &WindowState::statusColoursChanged, list, [this] {
        m_controls.List2->libraries().setColours(m_state.statusInstalled(),
                                                 m_state.statusUpdatable());
    });
    // The list is enabled or disabled only when the change covers all tools; a partial change
    // leaves it as it is.
    QObject::connect(&m_state, &WindowState::toolsEnabledChanged, list,
                     [list](bool enabled, bool all) {
                         if (all)
                             list->setEnabled(enabled);
                     });
}

// currentName may be empty. The choice is then cleared, and chooseLibrary receives an empty
// string.
void LibraryManager::List2_Click()
{
    m_state.setNetworkChoice(m_controls.List2->currentName());
    m_state.chooseLibrary(m_controls.List2->currentName().value_or(QString()),
                          WindowState::ChosenIn::Network);
}

void LibraryManager::List2_CurrentChanged()
{
    // A selection moved with the keyboard counts as a click.
    m_state.setNetworkChoice(m_controls.List2->currentName());
    // If the move leaves no entry current, the choice was just cleared above and no library is
    // chosen.
    if (m_state.networkChoice())
        List2_Click();
}

void LibraryManager::refill()
{
    LibraryListView* list = m_controls.List2;
    // The current entry and the scroll position are saved before setNames replaces the rows, which
    // would lose both.
    const std::optional<QString> current = list->currentName();
    const int scroll = list->verticalScrollBar()->value();
    {
        const QSignalBlocker quiet(list->selectionModel()); // not a choice of the user
        // The blocker silences selection signals during the reset. Without it,
        // List2_CurrentChanged would treat the rebuilt selection as a click.
        list->libraries().setNames(m_state.catalogue().libraries());
        refresh(); // statuses and the filter, kept across refills
        if (current)
            list->restoreCurrent(*current);
    }
    // The scroll value is set back only after the rows and the filter are final, so it applies to
    // the row count actually shown.
    list->verticalScrollBar()->setValue(scroll);
    // The network choice is read again because the blocked signals never reported it, and
    // restoreCurrent may not find the old entry.
    m_state.setNetworkChoice(list->currentName());
}

void LibraryManager::refresh()
{
    // The chosen board's folder as its list last read it: nothing until it has been read
    // (at start, just after the first frame), and nothing of another board.
    const QString folder = m_state.thirdPartyFolder();
    // Suppose the installed list was read for folder A but the chosen board now uses folder B. The
    // model then gets an empty Installed, and every entry shows as not installed until B has been
    // read.
    const libraryops::Installed installed = m_state.boardLibraries().folder == folder
                                                ? m_state.boardLibraries()
                                                : libraryops::Installed{};
    LibraryListModel& libraries = m_controls.List2->libraries();
    // The versions of the catalogue as read once; the search fields wait for a search.
    // (With nothing installed no version matters: they are not read.)
    static const QHash<QString, QString> noVersions;
    // With no installed versions, the catalogue columns are not fetched. An empty hash is passed
    // instead; it is static so the reference stays valid for the whole call.
    const bool any = !installed.versions.isEmpty();
    QList<libraryops::Entry> entries = libraryops::entries(
        libraries.names(),
        any ? m_state.catalogue().column(QStringLiteral("库版本")) : noVersions, installed,
        any ? m_state.catalogue().column(versions::withdrawnKey()) : noVersions);
    // The session marks entries before they reach the model, so setEntries receives them already
    // marked.
    m_state.session().markNotInKit(entries);
    // The count is the session's, as the command line's `update` sees it.
    const int updatable = installed.folder.isEmpty() ? 0 : m_state.session().updatableCount();
    libraries.setColours(m_state.statusInstalled(), m_state.statusUpdatable());
    libraries.setEntries(std::move(entries));
    m_controls.UpdatableCount->setText(QStringLiteral("%1 个库可更新").arg(updatable));
    // adjustSize lets the label grow or shrink to fit its new text.
    m_controls.UpdatableCount->adjustSize();
    // The filter runs last, so it sees the entries and statuses just set.
    applyFilter();
}

void LibraryManager::updateAll()
{
    // The checks run in this order: a running install, then the board, then the host path. Each
    // failure ends the update before anything is asked.
    if (installdialogue::refuseWhileInstalling(m_state))
        return;
    const QString board = m_state.board();
    if (board.isEmpty() || !m_state.hostValid()) {
        platform::notify(m_state.window(), QStringLiteral("请先选择对应板块后重试！！"),
                         platform::MsgIcon::Error);
        return;
    }
    // refresh runs first so that the session's statuses match the board's current folder before
    // the plan is made.
    refresh();
    // The session's statuses, as the command line's `update` sees them.
    const libraryops::UpdatePlan plan = libraryops::updatePlan(m_state.session().statuses());
    const QStringList& names = plan.names;
    // With nothing to update, the message still names the held libraries, if there are any.
    if (names.isEmpty()) {
        platform::notify(m_state.window(),
                         QStringLiteral("【%1】中没有可更新的库。").arg(board) +
                             (plan.held.isEmpty() ? QString() : QLatin1Char('\n') + plan.heldLine()));
        return;
    }
    // New versions may need libraries the board lacks: they come too, and are named.
    const QString thirdParty = m_state.thirdPartyFolder();
    const deps::Graph graph = deps::Graph::fromCatalogue(m_state.catalogue());
    // needed feeds only the confirmation text; the job below receives names alone. Each call to
    // deps::plan sees the update list plus the extras gathered so far.
    QStringList needed;
    for (const QString& name : names) {
        needed << deps::plan(
                      graph, name,
                      [&](const QString& other) { return install::isInstalled(thirdParty, other); },
                      names + needed)
                      .extra;
    }
    if (!platform::confirm(
            m_state.window(),
            QStringLiteral("是否更新【%1】中的以下 %2 个库？\n").arg(board).arg(names.size()) +
                plan.changes.join(QLatin1Char('\n')) +
                (plan.held.isEmpty() ? QString() : QLatin1Char('\n') + plan.heldLine()) +
                (needed.isEmpty()
                     ? QString()
                     : QStringLiteral("\n将同时安装：") + needed.join(QStringLiteral("、")))))
        return;
    // The lambda captures plan by value because updateAll returns long before the job ends.
    const install::Job job{m_state.session().place(), m_state.hostPath(), board, names};
    installdialogue::startInstallJob(
        m_state, job, false, true, [this, plan](const QList<install::LibraryResult>& results) {
            reportUpdateAll(plan, results);
        });
}

// Each result is sorted into one group. A named success counts as updated, an unnamed success as a
// dependency, and a named failure that was not cancelled as failed. Unnamed failures and cancelled
// results count in none of these groups. notKept lines are collected from every result.
void LibraryManager::reportUpdateAll(const libraryops::UpdatePlan& plan,
                                     const QList<install::LibraryResult>& results)
{
    const QStringList& names = plan.names;
    QStringList updated, failed, dependencies, notKept;
    for (const install::LibraryResult& result : results) {
        const bool named = names.contains(result.name);
        if (!result.notKept.isEmpty())
            notKept << result.notKept;
        if (result.ok)
            (named ? updated : dependencies) << result.name;
        else if (!result.cancelled && named) // a cancelled one counts with the rest not updated
            failed << QStringLiteral("%1（%2）").arg(result.name, failureText(result));
    }
    QString summary = QStringLiteral("已更新 %1 个库").arg(updated.size());
    if (!updated.isEmpty())
        summary += QStringLiteral("：") + updated.join(QStringLiteral("、"));
    // What a withdrawal replaced, and why.
    for (int i = 0; i < names.size(); ++i) {
        if (plan.withdrawn.contains(names[i]) && updated.contains(names[i]))
            summary += QStringLiteral("\n已替换被撤回的版本：") + plan.changes.value(i);
    }
    if (!plan.held.isEmpty())
        summary += QLatin1Char('\n') + plan.heldLine();
    if (!dependencies.isEmpty())
        summary += QStringLiteral("\n同时安装了依赖库：") + dependencies.join(QStringLiteral("、"));
    if (!failed.isEmpty())
        summary += QStringLiteral("\n更新失败，原有版本保留：\n") + failed.join(QLatin1Char('\n'));
    if (!notKept.isEmpty())
        summary += QLatin1Char('\n') + notKept.join(QLatin1Char('\n'));
    // Named libraries that were neither updated nor failed count as cancelled. Example: with 5
    // named, 2 updated, 1 failed and then a cancel, the text reads "已取消其余 2 个库".
    if (updated.size() + failed.size() < names.size())
        summary += QStringLiteral("\n已取消其余 %1 个库。")
                       .arg(names.size() - updated.size() - failed.size());
    // A failure or any notKept line turns the summary into a warning.
    platform::notify(m_state.window(), summary,
                     failed.isEmpty() && notKept.isEmpty() ? platform::MsgIcon::Information
                                      : platform::MsgIcon::Warning);
    m_state.refreshInstalledList();
}

void LibraryManager::uninstall()
{
    // The library is the one in the information panel. Its third-party folder is derived from the
    // board, not taken from thirdPartyFolder().
    if (installdialogue::refuseWhileInstalling(m_state))
        return;
    const QString board = m_state.board();
    const QString name = m_state.selectedLibrary();
    const QString thirdParty = m_state.derived(hostpath::thirdPartyFolder(board));
    // Libraries of the board built on this one would stop compiling: that is asked instead,
    // with No as the default.
    const QStringList needing = deps::installedDependents(thirdParty, name);
    if (needing.isEmpty()) {
        if (!platform::confirm(m_state.window(),
                               QStringLiteral("是否确定从【%1】中卸载【%2】？").arg(board, name)))
            return;
    } else {
        const platform::Message question{QStringLiteral("【%1】依赖【%2】，仍要卸载吗？")
                                             .arg(needing.join(QStringLiteral("、")), name),
                                         platform::MsgIcon::Warning, platform::MsgButtons::YesNo,
                                         platform::MsgAnswer::No};
        // Closing the box or answering No both cancel; only an explicit Yes goes on.
        if (platform::showMessage(m_state.window(), question) != platform::MsgAnswer::Yes)
            return;
    }
    // On this thread: the recycle bin is the shell's, which wants the window's thread.
    const libraryremoval::Result removed =
        libraryremoval::remove(thirdParty, name, m_state.paths().recycleFolder());
    if (!removed.ok) {
        platform::notify(m_state.window(), QStringLiteral("卸载失败：") + removed.error,
                         platform::MsgIcon::Error);
        return;
    }
    platform::notify(m_state.window(),
                     QStringLiteral("已卸载【%1】，已移到：%2").arg(name, removed.movedTo));
    // After a successful removal, the installed list is reread and the panel is shown again, so
    // neither keeps showing the removed library.
    m_state.refreshInstalledList();
    m_state.showLibraryInfo();
}

void LibraryManager::rollback()
{
    if (installdialogue::refuseWhileInstalling(m_state))
        return;
    const QString board = m_state.board();
    const QString name = m_state.selectedLibrary();
    // An invalid host path and a library with no kept copy both end the rollback silently, without
    // any message.
    if (!m_state.hostValid())
        return;
    const keptcopies::Owner owner{m_state.paths(), m_state.thirdPartyFolder(), board};
    const std::optional<keptcopies::Copy> back = keptcopies::wayBack(owner, name);
    if (!back)
        return;
    if (!platform::confirm(m_state.window(),
                           QStringLiteral("是否确定将【%1】回退到 %2 版？").arg(name, back->version)))
        return;
    // Copied back as a job: a kept copy may be large.
    auto done = std::make_shared<keptcopies::Rollback>();
    auto* job = new jobs::Job(
        [=](jobs::Job::Context&) { *done = keptcopies::rollback(owner, name); }, &m_state);
    platform::JobProgress::Headings headings;
    headings.initial = QStringLiteral("正在回退 %1 …").arg(name);
    installdialogue::runJob(m_state, job, headings, [this, done, name] {
        if (!done->ok) {
            platform::notify(m_state.window(), QStringLiteral("回退失败：") + done->error,
                             platform::MsgIcon::Error);
            return;
        }
        // A rollback that succeeded but could not apply its hold is reported as a warning rather
        // than as plain information.
        platform::notify(m_state.window(), QStringLiteral("【%1】").arg(name) + done->doneText(),
                         done->holdProblem.isEmpty() ? platform::MsgIcon::Information
                                                     : platform::MsgIcon::Warning);
        m_state.refreshInstalledList();
        m_state.showLibraryInfo();
    });
}

void LibraryManager::applyFilter()
{
    const QStringList words = libraryfilter::words(m_controls.SearchBox->text());
    const bool onlyUpdatable = m_controls.OnlyUpdatable->isChecked();
    LibraryListModel& libraries = m_controls.List2->libraries();
    LibraryFilterModel& filter = m_controls.List2->filter();
    // Listings are built lazily, only at the first non-empty search. An empty search box never
    // reads the author, description or board columns.
    const bool firstSearch = !words.isEmpty() && !libraries.hasListings();
    if (firstSearch) {
        // What the search looks at, from the catalogue in memory, at the first search.
        const catalogue::Catalogue& catalogue = m_state.catalogue();
        const auto& authors = catalogue.column(QStringLiteral("作者"));
        const auto& descriptions = catalogue.column(QStringLiteral("库简介"));
        const auto& boards = catalogue.column(QStringLiteral("适用板卡"));
        QList<libraryfilter::Listing> listings;
        listings.reserve(libraries.names().size());
        for (const QString& name : libraries.names()) {
            // The catalogue columns are keyed by lowercased name. A library missing from a column
            // gets an empty string from value().
            const QString key = name.toLower();
            listings << libraryfilter::Listing{name, authors.value(key), descriptions.value(key),
                                               boards.value(key)};
        }
        libraries.setListings(std::move(listings));
    }
    // Fresh search fields are looked at even by a filter that stays the same.
    filter.setFilter(words, onlyUpdatable, firstSearch);
    const bool narrowed = !words.isEmpty() || onlyUpdatable;
    // The label is laid over the top of the viewport at its current width. It appears only when
    // the list has entries but none pass the filter, so an empty catalogue does not show it.
    m_controls.NoMatch->setGeometry(0, 8, m_controls.List2->viewport()->width(), 40);
    m_controls.NoMatch->setVisible(narrowed && filter.rowCount() == 0 &&
                                   m_controls.List2->count() > 0);
    // How many the list shows, in its frame's title and for screen readers.
    const QString count =
        narrowed ? QStringLiteral("找到 %1 个").arg(filter.rowCount())
                 : QStringLiteral("共 %1 个库").arg(m_controls.List2->count());
    // Frame6 may be left null in Controls, so its title is set only when it exists.
    if (m_controls.Frame6) {
        m_controls.Frame6->setTitle(QStringLiteral("网络库：") + count);
        m_controls.Frame6->setAccessibleName(m_controls.Frame6->title());
    }
    m_controls.List2->setAccessibleDescription(count);
}
