/*
 * Runs install::run on a thread of its own and connects it back to the thread that owns the job.
 * start() creates the thread, which builds its own network access manager and a Worker. The Worker
 * answers the run's questions by making a blocking queued call into the owning thread through
 * ask(). It passes progress on as signals and checks the shared atomic m_cancelled between stages.
 * cancel() only sets that flag, and the run notices it at the next question, poll, progress
 * callback or library start.
 */
#include "catalogue/InstallJob.h"

#include "catalogue/HttpTransfer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QThread>
#include <QTimer>

// The run's side of the questions, on the worker thread.
class InstallJob::Worker : public install::Questions
{
public:
    explicit Worker(InstallJob& job) : m_job(job) {}

    bool installDespiteBoard(const QString& library, const QString& boards,
                             const QString& board) override
    {
        return m_job.ask([&] {
            // A missing installDespiteBoard callback counts as "no": the library is not installed
            // when the board does not fit.
            return m_job.m_answers.installDespiteBoard &&
                   m_job.m_answers.installDespiteBoard(library, boards, board);
        });
    }

    bool confirmInstall(const QString& library, const QString& board,
                        const QStringList& dependencies) override
    {
        return m_job.ask([&] {
            // A missing confirmInstall callback counts as "yes", so the install goes ahead without
            // asking.
            return !m_job.m_answers.confirmInstall ||
                   m_job.m_answers.confirmInstall(library, board, dependencies);
        });
    }

    http::Result download(http::Transfer& transfer, const QString& library) override
    {
        emit m_job.downloading(library, transfer.continuedFrom());
        // Direct connections emit the job's signals at once on this worker thread; the job's own
        // connections to its receivers decide how they reach the window's thread.
        QObject::connect(&transfer, &http::Transfer::progress, &m_job,
                         &InstallJob::downloadProgress, Qt::DirectConnection);
        QObject::connect(&transfer, &http::Transfer::retrying, &m_job, &InstallJob::retrying,
                         Qt::DirectConnection);
        // This thread's own loop: the window's thread goes on meanwhile.
        QEventLoop loop;
        QObject::connect(&transfer, &http::Transfer::finished, &loop, &QEventLoop::quit);
        QTimer cancelled;
        // The transfer cannot see m_cancelled, so a timer on this thread checks it every
        // kCancelPollMs and aborts; the aborted transfer finishes, which quits the loop.
        QObject::connect(&cancelled, &QTimer::timeout, &transfer, [&] {
            if (m_job.m_cancelled)
                transfer.abort();
        });
        cancelled.start(kCancelPollMs);
        transfer.start();
        // A transfer that already finished inside start() has emitted finished() before the loop
        // ran, so exec() would never return.
        if (!transfer.isFinished())
            loop.exec();
        return transfer.result();
    }

    foldertree::Progress unpacking(const QString& library) override
    {
        emit m_job.unpacking(library);
        return [this](qint64 bytes, qint64 entries) {
            emit m_job.unpackProgress(bytes, entries);
            // After cancel() this callback returns false, which is how the unpacker learns to
            // stop.
            return !m_job.m_cancelled;
        };
    }

    bool starting(int index, int total, const QString& library) override
    {
        // Checking before each library lets cancel() end the run between libraries without
        // starting the next one.
        if (m_job.m_cancelled)
            return false;
        emit m_job.starting(index, total, library);
        return true;
    }

private:
    static constexpr int kCancelPollMs = 50;
    InstallJob& m_job;
};

InstallJob::InstallJob(install::Job job, acceptance::Accepted accepted, Answers answers,
                       QObject* parent)
    : QObject(parent), m_job(std::move(job)), m_accepted(std::move(accepted)),
      m_answers(std::move(answers))
{
}

InstallJob::~InstallJob()
{
    if (!m_thread)
        return;
    // A worker blocked in ask() waits on a queued call to this object; sendPostedEvents runs that
    // call here, where the set m_cancelled answers "no" without calling the question, so the
    // thread can reach its end.
    cancel();
    // A question the run has asked meanwhile is answered "no" here, without a box.
    while (!m_thread->wait(20))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    delete m_thread;
}

void InstallJob::start()
{
    // A second start() does nothing, even after the run has ended, because m_thread stays set.
    if (m_thread)
        return;
    m_running = true;
    m_thread = QThread::create([this] {
        QNetworkAccessManager network;
        Worker worker(*this);
        // m_results is written on the worker thread and should be read only after finished(),
        // which comes after the thread ends.
        m_results = install::run(network, m_job, m_accepted, worker);
    });
    // With this as the context object, the slot runs on the job's own thread, so m_running and
    // finished() change there.
    connect(m_thread, &QThread::finished, this, [this] {
        m_running = false;
        emit finished();
    });
    m_thread->start();
}

void InstallJob::cancel()
{
    m_cancelled = true;
}

bool InstallJob::ask(const std::function<bool()>& question)
{
    if (m_cancelled)
        return false;
    bool answer = false;
    // The worker waits until the owning thread has run the lambda. A cancel that arrived before
    // the call skips the question, and one that arrived while the question was open discards its
    // answer.
    QMetaObject::invokeMethod(
        this, [&] { answer = !m_cancelled && question(); }, Qt::BlockingQueuedConnection);
    return answer && !m_cancelled;
}
