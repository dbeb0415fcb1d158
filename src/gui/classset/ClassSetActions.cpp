/*
 * Carries the class-set actions of the main window. exportSet writes the board's libraries, read
 * from the third-party folder, to a text file. checkSet parses a chosen set file and keeps it in
 * m_set and m_setPath; showFindings then compares that set with the board in a window that is
 * built once and reused while it stays open. restore is reached only from that window's button: it
 * checks again, plans, asks, runs any installs, then runs finishSync as a job and refreshes the
 * installed list and the window. boardReady guards every entry point.
 */
#include "gui/classset/ClassSetActions.h"

#include "core/jobs/Job.h"
#include "gui/catalogue/InstallDialogue.h"
#include "gui/state/WindowState.h"
#include "gui/platform/MessageBox.h"
#include "gui/platform/OpenFileDialog.h"
#include "core/settings/AtomicWrite.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

// Every action needs both a chosen board and a valid host path. When either is missing, the user
// gets an error and false comes back, so callers just return.
bool ClassSetActions::boardReady() const
{
    if (m_state.board().isEmpty() || !m_state.hostValid()) {
        platform::notify(m_state.window(), QStringLiteral("请先选择对应板块后重试！！"),
                         platform::MsgIcon::Error);
        return false;
    }
    return true;
}

void ClassSetActions::exportSet()
{
    if (!boardReady())
        return;
    const std::optional<QString> folder = platform::OpenFileDialog::chooseFolder(
        m_state.window(), m_lastFolder, QStringLiteral("选择保存课堂清单的文件夹"));
    if (!folder)
        return;
    // Only a confirmed choice replaces m_lastFolder; a cancel returns above and leaves the old
    // start folder.
    m_lastFolder = *folder;
    const QString board = m_state.board();
    const QList<classset::Entry> entries = classset::fromBoard(m_state.thirdPartyFolder());
    // The file name carries the board, so each board exports to its own file in a folder. The
    // success message gives the path and the number of entries written.
    const QString path = QDir::toNativeSeparators(
        QDir(*folder).filePath(QStringLiteral("课堂清单-%1.txt").arg(board)));
    if (!writeFileAtomically(path, classset::format(board, entries))) {
        platform::notify(m_state.window(),
                         QStringLiteral("无法写入 %1：请检查该文件夹的写入权限").arg(path),
                         platform::MsgIcon::Error);
        return;
    }
    platform::notify(m_state.window(),
                     QStringLiteral("已导出课堂清单：%1（%2 个库）").arg(path).arg(entries.size()));
}

void ClassSetActions::checkSet()
{
    if (!boardReady())
        return;
    auto& dialog = m_state.CommonDialog1();
    // The window state's shared dialog is reused, and HostLocation also sets its own filter on it,
    // so the filter is set again on each call.
    dialog.setFilter(QStringLiteral("课堂清单 (*.txt)|*.txt"));
    if (!dialog.showOpen(m_state.window(), m_lastFolder))
        return;
    const QString path = QDir::toNativeSeparators(dialog.fileName());
    QFile file(dialog.fileName());
    if (!file.open(QIODevice::ReadOnly)) {
        platform::notify(m_state.window(),
                         QStringLiteral("无法读取课堂清单 %1：%2").arg(path, file.errorString()),
                         platform::MsgIcon::Error);
        return;
    }
    // At most 16 MiB is read, and a longer file is parsed only up to that point. Any rejected line
    // stops the check, and the old m_set and m_setPath stay as they were.
    const classset::Set set = classset::parse(file.read(16 * 1024 * 1024));
    if (!set.errors.isEmpty()) {
        platform::notify(m_state.window(),
                         QStringLiteral("课堂清单 %1 有写错的行，请改正后重试：\n").arg(path) +
                             set.errors.join(QLatin1Char('\n')),
                         platform::MsgIcon::Error);
        return;
    }
    m_set = set;
    m_setPath = path;
    showFindings();
}

// The window of differences: one line per library, what differs first in its colour.
void ClassSetActions::showFindings()
{
    // The window is built only when m_window is null. WA_DeleteOnClose deletes it on close and
    // QPointer then goes null, so the next check builds it again. m_list, m_summary, m_restore and
    // m_prune are children of that window and are used only after this block.
    if (!m_window) {
        m_window = new QDialog(m_state.window());
        m_window->setObjectName(QStringLiteral("ClassSetCheck"));
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(m_window);
        m_summary = new QLabel(m_window);
        m_summary->setWordWrap(true);
        m_list = new QListWidget(m_window);
        m_list->setAccessibleName(QStringLiteral("课堂清单检查结果"));
        m_list->setMinimumSize(460, 260);
        m_prune = new QCheckBox(QStringLiteral("把清单以外的库移到回收站"), m_window);
        m_prune->setAccessibleName(m_prune->text());
        m_restore = new QPushButton(QStringLiteral("按清单恢复"), m_window);
        m_restore->setAccessibleName(m_restore->text());
        auto* close = new QPushButton(QStringLiteral("关闭"), m_window);
        close->setAccessibleName(close->text());
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(m_prune);
        buttons->addStretch();
        buttons->addWidget(m_restore);
        buttons->addWidget(close);
        layout->addWidget(m_summary);
        layout->addWidget(m_list);
        layout->addLayout(buttons);
        QObject::connect(close, &QPushButton::clicked, m_window, &QDialog::close);
        QObject::connect(m_restore, &QPushButton::clicked, m_window, [this] { restore(); });
    }
    const QString board = m_state.board();
    m_window->setWindowTitle(QStringLiteral("课堂清单检查：%1 - Corvalen").arg(board));
    // Each call reads the third-party folder again, so after a restore the list shows the board as
    // it now is.
    const QList<classset::Finding> findings = classset::check(m_set, m_state.thirdPartyFolder());
    m_list->clear();
    int differing = 0;
    for (const classset::Finding& f : findings) {
        auto* item = new QListWidgetItem(QStringLiteral("%1：%2").arg(f.name, f.text()), m_list);
        // Only findings other than Same count as differing and get the error colour.
        if (f.kind != classset::Kind::Same) {
            ++differing;
            item->setForeground(QColor(0xC0, 0x20, 0x20));
        }
    }
    // For example, 3 differing findings give the message that 3 libraries differ from the set at
    // m_setPath, while 0 gives the matching message.
    m_summary->setText(differing == 0
                           ? QStringLiteral("【%1】与课堂清单 %2 一致。").arg(board, m_setPath)
                           : QStringLiteral("【%1】有 %2 个库与课堂清单 %3 不同：")
                                 .arg(board)
                                 .arg(differing)
                                 .arg(m_setPath));
    m_list->setAccessibleDescription(m_summary->text());
    m_restore->setEnabled(differing > 0);
    m_window->show();
}

void ClassSetActions::restore()
{
    // Refused while an install is running or when the board is no longer ready. The findings are
    // computed again rather than taken from the window, since the folder may have changed.
    if (installdialogue::refuseWhileInstalling(m_state) || !boardReady())
        return;
    const QString board = m_state.board();
    const QString thirdParty = m_state.thirdPartyFolder();
    const QList<classset::Finding> findings = classset::check(m_set, thirdParty);
    const keptcopies::Owner keeper{m_state.paths(), thirdParty, board};
    // The prune box decides whether libraries outside the set go into the plan. The catalogue and
    // the accepted sums decide which versions can be supplied.
    const classset::SyncPlan plan =
        classset::planSync(m_set, findings, m_state.catalogue(), m_state.accepted().sums,
                           m_prune->isChecked(), &keeper);
    QWidget* owner = m_window ? static_cast<QWidget*>(m_window) : m_state.window();
    // Any problem stops restore before anything changes. Each tab in a problem line is shown as a
    // full-width colon.
    if (!plan.problems.isEmpty()) {
        platform::notify(owner,
                         QStringLiteral("当前的库列表不能提供课堂清单中的这些版本，未做任何改动：\n") +
                             plan.problems.join(QLatin1Char('\n')).replace(QLatin1Char('\t'),
                                                                           QStringLiteral("：")),
                         platform::MsgIcon::Error);
        return;
    }
    // When nothing needs doing, the window is only refreshed.
    if (plan.steps.isEmpty()) {
        showFindings();
        return;
    }
    // The steps are shown one per line with tabs turned into spaces. Declining ends restore with
    // nothing changed.
    if (!platform::confirm(owner, QStringLiteral("按课堂清单恢复【%1】：\n").arg(board) +
                                      plan.steps.join(QLatin1Char('\n')).replace(QLatin1Char('\t'),
                                                                                 QLatin1Char(' '))))
        return;
    // After the installs: kept copies put back and libraries pruned, as a job (a copy may
    // be large), then the window of differences shows the board as it is.
    const classset::Set set = m_set;
    // The set, plan and keeper are captured by value, so the job works on this restore's copies
    // even if m_set is replaced later.
    const auto finish = [this, set, plan, keeper](const QStringList& failures) {
        // Install failures start the shared list. The job appends the finishSync failures to it,
        // and the completion callback reads the same list through its own shared_ptr.
        auto failed = std::make_shared<QStringList>(failures);
        auto* job = new jobs::Job(
            [=](jobs::Job::Context&) {
                for (const classset::SyncFailure& failure : classset::finishSync(set, plan, keeper))
                    *failed << QStringLiteral("%1（%2）").arg(failure.name, failure.reason);
            },
            &m_state);
        platform::JobProgress::Headings headings;
        headings.initial = QStringLiteral("正在按课堂清单恢复 …");
        // The installed list is refreshed first, then the window is refilled if it is still open,
        // then the failures of both steps are reported together as one warning.
        installdialogue::runJob(m_state, job, headings, [this, failed] {
            m_state.refreshInstalledList();
            if (m_window)
                showFindings();
            if (!failed->isEmpty())
                platform::notify(m_window ? static_cast<QWidget*>(m_window) : m_state.window(),
                                 QStringLiteral("以下库未能恢复：\n") + failed->join(QLatin1Char('\n')),
                                 platform::MsgIcon::Warning);
        });
    };
    // With nothing to install, the finishing job starts at once with no failures.
    if (plan.install.isEmpty()) {
        finish({});
        return;
    }
    install::Job job{m_state.session().place(), m_state.hostPath(), board, plan.install};
    job.versions = plan.versions;
    // Results that are neither ok nor cancelled become failures named with their reason, so a
    // cancelled library is not reported. The list is then handed to finish.
    installdialogue::startInstallJob(
        m_state, job, false, true, [finish](const QList<install::LibraryResult>& results) {
            QStringList failed;
            for (const install::LibraryResult& result : results) {
                if (!result.ok && !result.cancelled)
                    failed << QStringLiteral("%1（%2）").arg(result.name, result.reason);
            }
            finish(failed);
        });
}
