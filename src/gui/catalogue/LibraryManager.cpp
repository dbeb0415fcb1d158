#include "catalogue/LibraryManager.h"

#include "catalogue/Dependencies.h"
#include "catalogue/InstallOperation.h"
#include "catalogue/LibraryListModel.h"
#include "catalogue/Limits.h"
#include "catalogue/NetworkInstall.h"
#include "catalogue/ProgressMeter.h"
#include "catalogue/Unzip.h"
#include "host/HostLocation.h"
#include "host/HostPath.h"
#include "locallibs/KeptCopies.h"
#include "locallibs/LibraryRemoval.h"
#include "mainwindow/WindowState.h"
#include "platform/BusyWork.h"
#include "platform/MessageBox.h"
#include "platform/ProgressTransfer.h"
#include "settings/ProfileFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>

#include <algorithm>

namespace {

// 全部更新 asks once for the whole list; one dialog shows which library of how many is
// under way, the download's own progress beneath it. Cancel stops between libraries:
// the one under way always finishes or fails whole.
class UpdateAllQuestions : public WindowInstallQuestions
{
public:
    UpdateAllQuestions(WindowState& form, int total)
        : WindowInstallQuestions(form),
          m_overall(QString(), QStringLiteral("取消"), 0, total, &form)
    {
        confirmEach = false;
        m_overall.setWindowTitle(QStringLiteral("Corvalen"));
        m_overall.setWindowModality(Qt::ApplicationModal);
        m_overall.setMinimumDuration(0);
    }

    bool starting(int index, int total, const QString& library) override
    {
        if (m_overall.wasCanceled())
            return false;
        m_overall.setValue(index);
        m_heading = QStringLiteral("正在更新 %1/%2：%3").arg(index + 1).arg(total).arg(library);
        m_overall.setLabelText(m_heading);
        return true;
    }

    // The download's progress inside the overall dialog, beneath its heading; Cancel
    // there stops the download under way too.
    http::Result download(http::Transfer& transfer, const QString&) override
    {
        QEventLoop loop;
        QObject::connect(&transfer, &http::Transfer::finished, &loop, &QEventLoop::quit);
        ProgressMeter meter;
        QObject::connect(
            &transfer, &http::Transfer::progress, &loop, [&](qint64 received, qint64 total) {
                m_overall.setLabelText(m_heading + QLatin1Char('\n') + meter.line(received, total));
            });
        QObject::connect(&transfer, &http::Transfer::retrying, &loop, [&](int retry, int of, int) {
            m_overall.setLabelText(m_heading + QLatin1Char('\n') + http::retryText(retry, of));
        });
        QObject::connect(&m_overall, &QProgressDialog::canceled, &transfer, &http::Transfer::abort);
        transfer.start();
        if (!transfer.isFinished())
            loop.exec();
        return transfer.result();
    }

    void finish() { m_overall.setValue(m_overall.maximum()); }

private:
    QProgressDialog m_overall;
    QString m_heading;
};

QString failureText(const install::LibraryResult& result)
{
    if (result.step == install::Step::Unpack && !result.cancelled)
        return QStringLiteral("解压失败：") + result.reason;
    return result.reason;
}

} // namespace

void LibraryManager::refresh()
{
    refresh(m_form.accepted.catalogue);
}

void LibraryManager::refresh(const QByteArray& catalogue)
{
    const QString board = m_form.Combo2->currentText();
    const QString folder = board.isEmpty() || !m_form.host().hasValidPath()
                               ? QString()
                               : m_form.host().derived(hostpath::thirdPartyFolder(board));
    LibraryListModel& libraries = m_form.List2->libraries();
    // One pass over the catalogue for everything the statuses and the search need.
    const QStringList& names = libraries.names();
    const QStringList keys = QStringList{QStringLiteral("库版本")} + libraryfilter::listingKeys();
    const auto sections = profile::readSections(catalogue, keys);
    QList<libraryops::Entry> entries = libraryops::entries(names, sections, 0, folder);
    QList<libraryfilter::Listing> listings;
    listings.reserve(names.size());
    for (const QString& name : names)
        listings << libraryfilter::listing(name, sections.value(name.toLower()), 1);
    m_updatable = int(std::count_if(entries.begin(), entries.end(), [](const libraryops::Entry& e) {
        return e.status == libraryops::Status::Updatable;
    }));
    libraries.setColours(m_form.statusInstalled, m_form.statusUpdatable);
    libraries.setDetails(std::move(entries), std::move(listings));
    m_form.UpdatableCount->setText(QStringLiteral("%1 个库可更新").arg(m_updatable));
    m_form.UpdatableCount->adjustSize();
    applyFilter();
}

void LibraryManager::updateAll()
{
    const QString board = m_form.Combo2->currentText();
    if (board.isEmpty() || !m_form.host().hasValidPath()) {
        platform::notify(&m_form, QStringLiteral("请先选择对应板块后重试！！"),
                         platform::MsgIcon::Error);
        return;
    }
    refresh();
    QStringList names, lines;
    for (int row = 0; row < m_form.List2->count(); ++row) {
        const libraryops::Entry entry = m_form.List2->libraries().entry(row);
        if (entry.status != libraryops::Status::Updatable)
            continue;
        names << entry.name;
        lines << QStringLiteral("%1：%2 → %3")
                     .arg(entry.name, entry.localVersion, entry.remoteVersion);
    }
    if (names.isEmpty()) {
        platform::notify(&m_form, QStringLiteral("【%1】中没有可更新的库。").arg(board));
        return;
    }
    // New versions may need libraries the board lacks: they come too, and are named.
    const QString thirdParty = m_form.host().derived(hostpath::thirdPartyFolder(board));
    const deps::Graph graph = deps::Graph::fromCatalogue(m_form.accepted.catalogue);
    QStringList needed;
    for (const QString& name : names) {
        needed << deps::plan(
                      graph, name,
                      [&](const QString& other) { return install::isInstalled(thirdParty, other); },
                      names + needed)
                      .extra;
    }
    if (!platform::confirm(
            &m_form,
            QStringLiteral("是否更新【%1】中的以下 %2 个库？\n").arg(board).arg(names.size()) +
                lines.join(QLatin1Char('\n')) +
                (needed.isEmpty()
                     ? QString()
                     : QStringLiteral("\n将同时安装：") + needed.join(QStringLiteral("、")))))
        return;
    UpdateAllQuestions questions(m_form, int(names.size()));
    const install::Job job{m_form.serverPlace(), m_form.host().hostPath(), board, names};
    QStringList updated, failed, dependencies;
    for (const install::LibraryResult& result :
         install::run(m_form.network(), job, m_form.accepted, questions)) {
        const bool named = names.contains(result.name);
        if (result.ok)
            (named ? updated : dependencies) << result.name;
        else if (!result.cancelled && named) // a cancelled one counts with the rest not updated
            failed << QStringLiteral("%1（%2）").arg(result.name, failureText(result));
    }
    questions.finish();
    QString summary = QStringLiteral("已更新 %1 个库").arg(updated.size());
    if (!updated.isEmpty())
        summary += QStringLiteral("：") + updated.join(QStringLiteral("、"));
    if (!dependencies.isEmpty())
        summary += QStringLiteral("\n同时安装了依赖库：") + dependencies.join(QStringLiteral("、"));
    if (!failed.isEmpty())
        summary += QStringLiteral("\n更新失败，原有版本保留：\n") + failed.join(QLatin1Char('\n'));
    if (updated.size() + failed.size() < names.size())
        summary += QStringLiteral("\n已取消其余 %1 个库。")
                       .arg(names.size() - updated.size() - failed.size());
    platform::notify(&m_form, summary,
                     failed.isEmpty() ? platform::MsgIcon::Information
                                      : platform::MsgIcon::Warning);
    m_form.refreshInstalledList();
}

void LibraryManager::uninstall()
{
    const QString board = m_form.Combo2->currentText();
    const QString name = m_form.selectedLibrary;
    const QString thirdParty = m_form.host().derived(hostpath::thirdPartyFolder(board));
    // Libraries of the board built on this one would stop compiling: that is asked instead,
    // with No as the default.
    const QStringList needing = deps::installedDependents(thirdParty, name);
    if (needing.isEmpty()) {
        if (!platform::confirm(&m_form,
                               QStringLiteral("是否确定从【%1】中卸载【%2】？").arg(board, name)))
            return;
    } else {
        const platform::Message question{QStringLiteral("【%1】依赖【%2】，仍要卸载吗？")
                                             .arg(needing.join(QStringLiteral("、")), name),
                                         platform::MsgIcon::Warning, platform::MsgButtons::YesNo,
                                         platform::MsgAnswer::No};
        if (platform::showMessage(&m_form, question) != platform::MsgAnswer::Yes)
            return;
    }
    const libraryremoval::Result removed =
        libraryremoval::remove(thirdParty, name, m_form.paths().recycleFolder());
    if (!removed.ok) {
        platform::notify(&m_form, QStringLiteral("卸载失败：") + removed.error,
                         platform::MsgIcon::Error);
        return;
    }
    platform::notify(&m_form,
                     QStringLiteral("已卸载【%1】，已移到：%2").arg(name, removed.movedTo));
    m_form.refreshInstalledList();
    m_form.showLibraryInfo();
}

void LibraryManager::rollback()
{
    const QString board = m_form.Combo2->currentText();
    const QString name = m_form.selectedLibrary;
    const QList<keptcopies::Copy> kept = keptcopies::list(m_form.paths(), board, name);
    if (kept.isEmpty() || !m_form.host().hasValidPath())
        return;
    if (!platform::confirm(
            &m_form,
            QStringLiteral("是否确定将【%1】回退到 %2 版？").arg(name, kept.first().version)))
        return;
    const keptcopies::Rollback done = keptcopies::rollback(
        m_form.paths(), m_form.host().derived(hostpath::thirdPartyFolder(board)), board, name);
    if (!done.ok) {
        platform::notify(&m_form, QStringLiteral("回退失败：") + done.error,
                         platform::MsgIcon::Error);
        return;
    }
    platform::notify(&m_form, QStringLiteral("已将【%1】回退到 %2 版").arg(name, done.version));
    m_form.refreshInstalledList();
    m_form.showLibraryInfo();
}

void LibraryManager::applyFilter()
{
    const QStringList words = libraryfilter::words(m_form.SearchBox->text());
    const bool onlyUpdatable = m_form.OnlyUpdatable->isChecked();
    LibraryFilterModel& filter = m_form.List2->filter();
    filter.setFilter(words, onlyUpdatable);
    const bool narrowed = !words.isEmpty() || onlyUpdatable;
    m_form.NoMatch->setGeometry(0, 8, m_form.List2->viewport()->width(), 40);
    m_form.NoMatch->setVisible(narrowed && filter.rowCount() == 0 && m_form.List2->count() > 0);
}
