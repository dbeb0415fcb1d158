#pragma once

#include "core/net/HttpTransfer.h"
#include "core/locallibs/FolderTree.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class QNetworkAccessManager;
class QThread;

namespace jobs {

// Long work (downloads, checks, unpacking, copying) on a worker thread of its own, with
// its own network access. The thread that made the job (the window's) never waits for it:
// questions are asked there and answered there (Context::ask), progress arrives there as
// signals, and finished() says the work has ended; what it produced is read then. The work
// takes its own copies of what it needs when the job is made. cancel() ends it at whatever
// stage it is: downloads are aborted, unpacking and copying stop at their next report.
class Job : public QObject
{
    Q_OBJECT
public:
    // What the work uses on its thread.
    class Context
    {
    public:
        QNetworkAccessManager& network() { return m_network; }
        bool cancelled() const { return m_job.m_cancelled; }
        // Asks on the thread that made the job and waits for the answer; false once the
        // job is cancelled.
        bool ask(const std::function<bool()>& question);
        // Item `index` (from 0) of `total` begins; false once the job is cancelled.
        bool starting(int index, int total, const QString& item);
        // Runs a transfer made on this thread to its end, reporting its progress.
        http::Result download(http::Transfer& transfer, const QString& name);
        // The progress callback of unpacking or copying `name`.
        foldertree::Progress unpacking(const QString& name);

    private:
        friend class Job;
        Context(Job& job, QNetworkAccessManager& network) : m_job(job), m_network(network) {}
        Job& m_job;
        QNetworkAccessManager& m_network;
    };
    using Work = std::function<void(Context&)>;

    explicit Job(Work work, QObject* parent = nullptr);
    // Work under way is cancelled and its end awaited (a question it asks then is answered
    // "no" without being shown).
    ~Job() override;

    void start();
    void cancel() { m_cancelled = true; }
    bool isRunning() const { return m_running; }
    bool wasCancelled() const { return m_cancelled; }

    // Tests: the next job started cancels itself at the first progress report of its
    // unpacking or copying, as a user's 取消 there would.
    static void cancelNextAtFirstProgressForTests();

signals:
    // On the thread that made the job: a question is being asked (true) or was answered
    // (false). Nothing should stand over the question meanwhile.
    void asking(bool pending);
    void starting(int index, int total, const QString& item);
    // A download begins; `continuedFrom` bytes of it were kept from an earlier try.
    void downloading(const QString& name, qint64 continuedFrom);
    void downloadProgress(qint64 received, qint64 total);
    void retrying(int retry, int of, int waitMs, int code);
    void unpacking(const QString& name);
    void unpackProgress(qint64 bytes, qint64 entries);
    void finished();

private:
    Work m_work;
    QThread* m_thread = nullptr;
    std::atomic<bool> m_cancelled{false};
    bool m_running = false;
    bool m_cancelAtFirstProgress = false;
};

} // namespace jobs
