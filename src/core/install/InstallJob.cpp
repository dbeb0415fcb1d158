/*
 * Runs one install run as a job. The job's body builds a Questions adapter over its context and
 * calls install::run with the job's own copies of the install job and the accepted catalogue, then
 * keeps the results. The adapter sends the two yes/no questions through Context::ask to the stored
 * Answers callbacks, and passes download, unpacking and starting reports straight to the context.
 */
#include "core/install/InstallJob.h"

namespace {

// The run's questions and reports, through the job's context on its thread.
class Questions : public install::Questions
{
public:
    Questions(jobs::Job::Context& context, const InstallJob::Answers& answers)
        : m_context(context), m_answers(answers)
    {
    }

    bool installDespiteBoard(const QString& library, const QString& boards,
                             const QString& board) override
    {
        return m_context.ask([&] {
            // With no installDespiteBoard answer set, a library that does not fit the board is
            // refused.
            return m_answers.installDespiteBoard &&
                   m_answers.installDespiteBoard(library, boards, board);
        });
    }

    bool confirmInstall(const QString& library, const QString& board,
                        const QStringList& dependencies) override
    {
        return m_context.ask([&] {
            // An unset confirmInstall counts as yes, so the run goes on without asking.
            return !m_answers.confirmInstall ||
                   m_answers.confirmInstall(library, board, dependencies);
        });
    }

    http::Result download(http::Transfer& transfer, const QString& library) override
    {
        return m_context.download(transfer, library);
    }

    foldertree::Progress unpacking(const QString& library) override
    {
        return m_context.unpacking(library);
    }

    bool starting(int index, int total, const QString& library) override
    {
        return m_context.starting(index, total, library);
    }

private:
    jobs::Job::Context& m_context;
    // Refers to the job's own Answers, which outlive this adapter because it lives only inside
    // run().
    const InstallJob::Answers& m_answers;
};

} // namespace

InstallJob::InstallJob(install::Job job, acceptance::Accepted accepted, Answers answers,
                       QObject* parent)
    : jobs::Job([this](Context& context) { run(context); }, parent), m_job(std::move(job)),
      m_accepted(std::move(accepted)), m_answers(std::move(answers))
{
}

void InstallJob::run(Context& context)
{
    Questions questions(context, m_answers);
    QNetworkAccessManager& network = context.network();
    // Filled on the job's thread and meant to be read through results() after finished().
    m_results = install::run(network, m_job, m_accepted, questions);
}
