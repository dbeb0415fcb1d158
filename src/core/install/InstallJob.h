#pragma once

#include "core/verify/CatalogueAcceptance.h"
#include "core/install/InstallOperation.h"
#include "core/jobs/Job.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One install run (install::run: one library or several, with the libraries they need) as
// a job: it downloads, checks, unpacks and swaps on the job's thread with its own copy of
// the install job and of the accepted catalogue, taken when it is made. Its questions are
// asked on the thread that made it. A cancelled run leaves what it would replace whole.
class InstallJob : public jobs::Job
{
    Q_OBJECT
public:
    // The run's questions, asked on the thread that made the job.
    struct Answers
    {
        std::function<bool(const QString& library, const QString& boards, const QString& board)>
            installDespiteBoard;
        // Unset: no confirmation is asked.
        std::function<bool(const QString& library, const QString& board,
                           const QStringList& dependencies)>
            confirmInstall;
    };

    InstallJob(install::Job job, acceptance::Accepted accepted, Answers answers,
               QObject* parent = nullptr);

    // One result per library started (install::run); read after finished().
    const QList<install::LibraryResult>& results() const { return m_results; }

private:
    void run(Context& context);

    const install::Job m_job;
    const acceptance::Accepted m_accepted;
    const Answers m_answers;
    QList<install::LibraryResult> m_results;
};
