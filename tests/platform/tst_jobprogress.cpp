#include "core/jobs/Job.h"
#include "gui/platform/JobProgress.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <atomic>

class TestJobProgress : public QObject
{
    Q_OBJECT
private slots:
    void stepsAsideForAQuestion();
};

// The dialog shows after a moment of work, is out of the way while the job asks a question
// (a box that stood under it could not be answered), and comes back when the work goes on.
void TestJobProgress::stepsAsideForAQuestion()
{
    QWidget owner;
    owner.show();
    platform::JobProgress* progress = nullptr;
    std::atomic<bool> seen{false}, seenAgain{false}, asked{false};
    bool shownWhileAsked = true;
    const auto waitFor = [](const std::atomic<bool>& flag) {
        for (int i = 0; i < 2000 && !flag; ++i)
            QThread::msleep(10);
    };
    jobs::Job job([&](jobs::Job::Context& context) {
        context.starting(0, 1, QStringLiteral("Lib"));
        waitFor(seen); // the dialog had its moment
        context.ask([&] {
            shownWhileAsked = progress->dialog() && progress->dialog()->isVisible();
            asked = true;
            return true;
        });
        waitFor(seenAgain);
    });
    platform::JobProgress::Headings headings;
    headings.starting = [](int, int, const QString& item) { return QStringLiteral("正在处理 ") + item; };
    progress = new platform::JobProgress(job, &owner, headings);
    QSignalSpy finished(&job, &jobs::Job::finished);
    job.start();
    QTRY_VERIFY_WITH_TIMEOUT(progress->dialog() && progress->dialog()->isVisible(), 10000);
    // The heading arrives from the worker, which a loaded machine may start late.
    QTRY_COMPARE_WITH_TIMEOUT(progress->dialog()->findChild<QLabel*>()->text(),
                              QStringLiteral("正在处理 Lib"), 10000);
    seen = true;
    QTRY_VERIFY_WITH_TIMEOUT(asked, 10000);
    QVERIFY(!shownWhileAsked);
    QTRY_VERIFY_WITH_TIMEOUT(progress->dialog()->isVisible(), 10000); // back for the rest
    seenAgain = true;
    QVERIFY(finished.wait(10000));
}

CORVALEN_TEST_MAIN(TestJobProgress)
#include "tst_jobprogress.moc"
