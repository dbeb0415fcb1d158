#pragma once

#include "catalogue/CatalogueAcceptance.h"
#include "catalogue/InstallOperation.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// One install run (install::run: one library or several, with the libraries they need) as
// a job: it downloads, checks, unpacks and swaps on a worker thread of its own, with its
// own network access and its own copy of the job and of the accepted catalogue, taken
// when it is made. The thread that made it (the window's) never waits for it: questions
// are asked there and answered there, progress arrives there as signals, and finished()
// says the results are ready. cancel() ends it at whatever stage it is; what it replaces
// stays whole.
class InstallJob : public QObject
{
    Q_OBJECT
public:
    // The run's questions, asked on the thread that made the job.
    struct Answers
    {
        std::function<bool(const QString& library, const QString& boards, const QString& board)>
            installDespiteBoard;
        std::function<bool(const QString& library, const QString& board,
                           const QStringList& dependencies)>
            confirmInstall;
    };

    InstallJob(install::Job job, acceptance::Accepted accepted, Answers answers,
               QObject* parent = nullptr);
    // A run under way is cancelled and its end awaited (no question is asked then).
    ~InstallJob() override;

    void start();
    void cancel();
    bool isRunning() const { return m_running; }
    bool wasCancelled() const { return m_cancelled; }
    // One result per library started (install::run); read after finished().
    const QList<install::LibraryResult>& results() const { return m_results; }

signals:
    // Before library `index` (from 0) of `total`.
    void starting(int index, int total, const QString& library);
    // A download begins; `continuedFrom` bytes of it were kept from an earlier try.
    void downloading(const QString& library, qint64 continuedFrom);
    void downloadProgress(qint64 received, qint64 total);
    void retrying(int retry, int of, int waitMs, int code);
    void unpacking(const QString& library);
    void unpackProgress(qint64 bytes, qint64 entries);
    void finished();

private:
    class Worker;
    bool ask(const std::function<bool()>& question);

    const install::Job m_job;
    const acceptance::Accepted m_accepted;
    const Answers m_answers;
    QThread* m_thread = nullptr;
    std::atomic<bool> m_cancelled{false};
    bool m_running = false;
    QList<install::LibraryResult> m_results;
};
