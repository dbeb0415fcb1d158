/*
 * Shows an InstallJob's signals in one QProgressDialog, but only after the 300 ms single-shot
 * quiet timer has run out, so work that ends sooner shows no dialog. Each job signal updates the
 * heading, the bar or the detail line. show() always records the latest line, and the timer's
 * timeout calls show() with that line to create the dialog. setBar does nothing before the dialog
 * exists, so the bar catches up at the next progress signal. In overall mode the bar gives each
 * library of the job kSteps.
 */
#include "catalogue/InstallProgress.h"

#include "catalogue/HttpTransfer.h"
#include "catalogue/InstallJob.h"
#include "catalogue/SizeText.h"

#include <QProgressDialog>

namespace {

constexpr int kQuietMs = 300;
constexpr int kSteps = 1000; // of the bar for each library

} // namespace

InstallProgress::InstallProgress(InstallJob& job, QWidget* owner, bool overall)
    : QObject(&job), m_job(job), m_owner(owner), m_overall(overall)
{
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, [this] { show(m_line); });
    m_quiet.start(kQuietMs);
    connect(&job, &InstallJob::starting, this, [this](int index, int total, const QString& library) {
        m_index = index;
        m_total = total;
        if (m_overall)
            m_heading = QStringLiteral("正在更新 %1/%2：%3").arg(index + 1).arg(total).arg(library);
        // Back to the start of this library: within is 0, so in overall mode the value is index *
        // kSteps.
        setBar(0, 1);
        show(QString());
    });
    connect(&job, &InstallJob::downloading, this, [this](const QString& library, qint64 from) {
        if (!m_overall)
            m_heading = QStringLiteral("正在下载 %1.zip …").arg(library);
        // A continued part counts as there from the start: the bar starts where it left off.
        m_meter.emplace(from);
        // A negative start is shown as 0 bytes.
        show(m_meter->line(qMax<qint64>(from, 0), 0));
    });
    connect(&job, &InstallJob::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (!m_meter)
            m_meter.emplace();
        setBar(received, total);
        show(m_meter->line(received, total));
    });
    connect(&job, &InstallJob::retrying, this, [this](int retry, int of, int waitMs, int code) {
        show(http::retryText(retry, of, waitMs, code));
    });
    connect(&job, &InstallJob::unpacking, this, [this](const QString& library) {
        if (!m_overall)
            m_heading = QStringLiteral("正在解压 %1 …").arg(library);
        // In overall mode, unpacking puts the bar on this library's last step (5 libraries, index
        // 1: value 1999 of 5000). Otherwise a maximum of 0 turns the bar into a busy indicator.
        setBar(m_overall ? kSteps - 1 : 0, m_overall ? kSteps : 0);
        show(QStringLiteral("正在解压 …"));
    });
    connect(&job, &InstallJob::unpackProgress, this, [this](qint64 bytes, qint64 entries) {
        show(QStringLiteral("%1 个文件，%2").arg(entries).arg(sizetext::of(bytes)));
    });
}

InstallProgress::~InstallProgress()
{
    delete m_dialog;
}

void InstallProgress::setBar(qint64 done, qint64 total)
{
    if (!m_dialog)
        return;
    if (m_overall) {
        // The bar moves with the bytes of the library under way, not only by library.
        m_dialog->setMaximum(m_total * kSteps);
        // Example: 5 libraries, index 1, 500 of 1000 bytes gives maximum 5000, within 500 and
        // value 1500. within stops at kSteps - 1, so a library never fills its step until the next
        // one starts.
        const int within = total > 0 ? int(qMin<qint64>(kSteps - 1, done * kSteps / total)) : 0;
        m_dialog->setValue(m_index * kSteps + within);
        return;
    }
    m_dialog->setMaximum(total > 0 ? int(qMin<qint64>(total, INT_MAX)) : 0);
    if (total > 0)
        m_dialog->setValue(int(qMin<qint64>(done, INT_MAX)));
}

void InstallProgress::show(const QString& line)
{
    m_line = line;
    // While the quiet timer runs, only the line is kept; the timeout shows it.
    if (!m_dialog && m_quiet.isActive())
        return;
    if (!m_dialog) {
        m_dialog = new QProgressDialog(QString(), QStringLiteral("取消"), 0, 0, m_owner);
        m_dialog->setWindowTitle(QStringLiteral("Corvalen"));
        m_dialog->setAccessibleName(QStringLiteral("安装进度"));
        // Keeps the window from other work while the job runs, without waiting for it.
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);
        // Without these two, reaching the maximum would reset and hide the dialog while the job
        // still runs.
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        connect(m_dialog, &QProgressDialog::canceled, &m_job, &InstallJob::cancel);
        m_dialog->show();
    }
    m_dialog->setLabelText(m_line.isEmpty() ? m_heading : m_heading + QLatin1Char('\n') + m_line);
}
