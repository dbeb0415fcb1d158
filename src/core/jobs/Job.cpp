/*
 * Runs a Job's work on a thread made by QThread::create, with its own network access object and a
 * Context. The Context hands questions to the job's thread through a blocking queued call and
 * emits progress signals from the worker. It runs each download in a local event loop that checks
 * for a cancel on a timer. The destructor cancels, then waits while delivering queued calls, so a
 * pending question cannot block the end.
 */
#include "core/jobs/Job.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QThread>
#include <QTimer>

#include <utility>

namespace jobs {
namespace {

// A cancel reaches a running download within about 50 ms.
constexpr int kCancelPollMs = 50;
// Process-wide test flag, taken and cleared by the next start().
bool g_cancelNextAtFirstProgress = false;

} // namespace

bool Job::Context::ask(const std::function<bool()>& question)
{
    if (cancelled())
        return false;
    bool answer = false;
    QMetaObject::invokeMethod(
        &m_job,
        [&] {
            // Checked again on the job's thread: when the destructor delivers this call after a
            // cancel, the question is never shown and `answer` stays false.
            if (cancelled())
                return;
            emit m_job.asking(true);
            answer = question();
            emit m_job.asking(false);
        },
        Qt::BlockingQueuedConnection);
    // A "yes" given after a cancel still counts as no.
    return answer && !cancelled();
}

bool Job::Context::starting(int index, int total, const QString& item)
{
    if (cancelled())
        return false;
    emit m_job.starting(index, total, item);
    return true;
}

http::Result Job::Context::download(http::Transfer& transfer, const QString& name)
{
    emit m_job.downloading(name, transfer.continuedFrom());
    // Signal-to-signal direct connections re-emit on the worker thread, where the transfer lives.
    QObject::connect(&transfer, &http::Transfer::progress, &m_job, &Job::downloadProgress,
                     Qt::DirectConnection);
    QObject::connect(&transfer, &http::Transfer::retrying, &m_job, &Job::retrying,
                     Qt::DirectConnection);
    // This thread's own loop: the thread that made the job goes on meanwhile.
    QEventLoop loop;
    QObject::connect(&transfer, &http::Transfer::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &transfer, [&] {
        if (cancelled())
            transfer.abort();
    });
    poll.start(kCancelPollMs);
    transfer.start();
    // A transfer already finished inside start() would never end a loop entered afterwards, so the
    // loop is skipped.
    if (!transfer.isFinished())
        loop.exec();
    return transfer.result();
}

foldertree::Progress Job::Context::unpacking(const QString& name)
{
    emit m_job.unpacking(name);
    return [this](qint64 bytes, qint64 entries) {
        // Test hook, set by cancelNextAtFirstProgressForTests.
        if (m_job.m_cancelAtFirstProgress)
            m_job.cancel();
        emit m_job.unpackProgress(bytes, entries);
        // Returning false stops unpacking or copying at this report.
        return !cancelled();
    };
}

Job::Job(Work work, QObject* parent) : QObject(parent), m_work(std::move(work)) {}

Job::~Job()
{
    if (!m_thread)
        return;
    cancel();
    // A question asked meanwhile is answered here, as "no" (cancelled), without a box.
    while (!m_thread->wait(20))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    delete m_thread;
}

void Job::cancelNextAtFirstProgressForTests()
{
    g_cancelNextAtFirstProgress = true;
}

void Job::start()
{
    // A second start() is ignored.
    if (m_thread)
        return;
    m_running = true;
    m_cancelAtFirstProgress = std::exchange(g_cancelNextAtFirstProgress, false);
    m_thread = QThread::create([this] {
        // Made inside the thread so the network object belongs to the worker.
        QNetworkAccessManager network;
        Context context(*this, network);
        m_work(context);
    });
    // Delivered on the job's thread; m_running is cleared before finished() is emitted.
    connect(m_thread, &QThread::finished, this, [this] {
        m_running = false;
        emit finished();
    });
    m_thread->start();
}

} // namespace jobs
