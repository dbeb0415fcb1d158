#include "gui/platform/JobProgress.h"

#include "core/net/HttpTransfer.h"
#include "core/net/SizeText.h"
#include "core/jobs/Job.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {
namespace {

constexpr int kQuietMs = 300;
constexpr int kSteps = 1000; // of the bar for each item, with `overall`

} // namespace

JobProgress::JobProgress(jobs::Job& job, QWidget* owner, Headings headings)
    : QObject(&job), m_job(job), m_owner(owner), m_headings(std::move(headings))
{
    using jobs::Job;
    m_heading = m_headings.initial;
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, [this] { show(m_line); });
    m_quiet.start(kQuietMs);
    // A question of the job stands alone: the dialog steps aside until it is answered, and
    // comes back after a moment if the work goes on.
    connect(&job, &Job::asking, this, [this](bool pending) {
        m_asking = pending;
        if (pending) {
            m_quiet.stop();
            if (m_dialog)
                m_dialog->hide();
        } else {
            m_quiet.start(kQuietMs);
        }
    });
    connect(&job, &Job::starting, this, [this](int index, int total, const QString& item) {
        m_index = index;
        m_total = total;
        if (m_headings.starting)
            m_heading = m_headings.starting(index, total, item);
        setBar(0, 1);
        show(QString());
    });
    connect(&job, &Job::downloading, this, [this](const QString& name, qint64 from) {
        if (m_headings.downloading)
            m_heading = m_headings.downloading(name);
        // A continued part counts as there from the start: the bar starts where it left off.
        m_meter.emplace(from);
        show(m_meter->line(qMax<qint64>(from, 0), 0));
    });
    connect(&job, &Job::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (!m_meter)
            m_meter.emplace();
        setBar(received, total);
        show(m_meter->line(received, total));
    });
    connect(&job, &Job::retrying, this, [this](int retry, int of, int waitMs, int code) {
        show(http::retryText(retry, of, waitMs, code));
    });
    connect(&job, &Job::unpacking, this, [this](const QString& name) {
        if (m_headings.unpacking)
            m_heading = m_headings.unpacking(name);
        if (m_headings.overall)
            setBar(kSteps - 1, kSteps);
        else
            setBar(0, 0);
        show(QString());
    });
    connect(&job, &Job::unpackProgress, this, [this](qint64 bytes, qint64 entries) {
        show(QStringLiteral("%1 个文件，%2").arg(entries).arg(sizetext::of(bytes)));
    });
}

JobProgress::~JobProgress()
{
    delete m_dialog;
}

void JobProgress::setBar(qint64 done, qint64 total)
{
    if (!m_dialog)
        return;
    if (m_headings.overall) {
        m_bar->setMaximum(m_total * kSteps);
        const int within = total > 0 ? int(qMin<qint64>(kSteps - 1, done * kSteps / total)) : 0;
        m_bar->setValue(m_index * kSteps + within);
        return;
    }
    // Large sizes in kilobytes: the bar counts in int.
    const int scale = total > INT_MAX ? 1024 : 1;
    m_bar->setMaximum(total > 0 ? int(total / scale) : 0);
    if (total > 0)
        m_bar->setValue(int(done / scale));
}

void JobProgress::show(const QString& line)
{
    m_line = line;
    if (m_asking || m_quiet.isActive())
        return; // the text is kept for when the dialog shows
    if (m_dialog && m_dialog->isHidden())
        m_dialog->show();
    if (!m_dialog) {
        m_dialog = new QDialog(m_owner);
        m_dialog->setObjectName(QStringLiteral("JobProgress"));
        m_dialog->setWindowTitle(QStringLiteral("进度 - Corvalen"));
        m_label = new QLabel(m_dialog);
        m_bar = new QProgressBar(m_dialog);
        m_bar->setRange(0, 0); // busy until a size is known
        m_bar->setTextVisible(false);
        auto* cancel = new QPushButton(QStringLiteral("取消"), m_dialog);
        cancel->setAccessibleName(QStringLiteral("取消"));
        // Enter typed while the work runs does not cancel it; Esc and 取消 do.
        cancel->setAutoDefault(false);
        connect(cancel, &QPushButton::clicked, &m_job, &jobs::Job::cancel);
        connect(cancel, &QPushButton::clicked, cancel, [cancel] { cancel->setEnabled(false); });
        auto* layout = new QVBoxLayout(m_dialog);
        layout->addWidget(m_label);
        layout->addWidget(m_bar);
        layout->addWidget(cancel, 0, Qt::AlignRight);
        m_dialog->setMinimumWidth(360);
        // Keeps the window from other work while the job runs, without waiting for it.
        m_dialog->setWindowModality(Qt::WindowModal);
        // Closing it by its title bar or Esc cancels, as 取消 does.
        connect(m_dialog, &QDialog::rejected, &m_job, &jobs::Job::cancel);
        m_dialog->show();
    }
    const QString text = m_line.isEmpty() ? m_heading : m_heading + QLatin1Char('\n') + m_line;
    m_label->setText(text);
    m_dialog->setAccessibleName(m_heading.isEmpty() ? QStringLiteral("进度") : m_heading);
}

} // namespace platform
