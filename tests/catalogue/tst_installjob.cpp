/*
 * Tests InstallJob, which runs an install::Job away from the caller's thread. Each test builds a
 * Fixture, where board uno already has Lib 1.0 and an HttpServer can serve a Lib 2.0 archive. It
 * then starts the job, waits on finished and reads results(). The tests check three things:
 * unpacking runs off the caller's thread while questions come back to it; a cancel during download
 * or unpack leaves the 1.0 install as it was, with nothing left beside it; and a declined
 * confirmation downloads nothing.
 */
#include "core/install/InstallJob.h"
#include "core/settings/DataPaths.h"
#include "support/HttpServer.h"
#include "support/TestSupport.h"
#include "support/ZipMaker.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

// Chooses the cancel point: while the server holds the archive back, or at the first unpack
// progress report.
enum class CancelAt
{
    Download,
    Unpack
};

// A board with Lib 1.0 installed and a server offering Lib 2.0.
struct Fixture
{
    // program supplies the DataPaths folder, varnoa the board layout and exe, and server the
    // archive.
    testing::TempProgram program;
    testing::TempVarnoa varnoa;
    HttpServer server;

    // old.js is not in the 2.0 archive, so its presence lets oldIsWhole tell an untouched 1.0
    // apart from a partly replaced one.
    Fixture()
    {
        varnoa.addBoard(QStringLiteral("uno"));
        varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Lib"), QStringLiteral("1.0"));
        testing::writeFile(library() + QStringLiteral("/old.js"), "old");
    }
    QString library() const { return varnoa.thirdParty(QStringLiteral("uno")) + QStringLiteral("/Lib"); }
    // Many files of a megabyte each: unpacking reports its progress several times.
    static QByteArray newVersion()
    {
        // The readme is GBK text with CRLF line ends; its 库版本 key is where the tests read the
        // installed version.
        std::vector<zipmaker::Entry> entries{zipmaker::file(
            "Lib/readme.txt", testing::toGbk(QStringLiteral("[Lib]\r\n库名=Lib\r\n库版本=2.0\r\n")))};
        // Adds eight 1 MiB entries, part0.bin to part7.bin, filled with 'a' to 'h', about 8 MiB in
        // all; part7.bin is the last one written.
        for (int i = 0; i < 8; ++i)
            entries.push_back(zipmaker::file(QStringLiteral("Lib/part%1.bin").arg(i),
                                             QByteArray(1024 * 1024, char('a' + i))));
        return zipmaker::build(entries);
    }
    install::Job job() const
    {
        // The server's base is the download address, and the tests serve the archive at /Lib.zip
        // under it.
        libraryops::Place place{DataPaths(program.folder()), server.base(), {},
                                libraryops::Place::downloadOptions(), {}};
        return {place, varnoa.exe(), QStringLiteral("uno"), {QStringLiteral("Lib")}};
    }
    static acceptance::Accepted accepted()
    {
        acceptance::Accepted accepted;
        // Lists Lib at 2.0, newer than the installed 1.0, so the job has something to install.
        accepted.catalogue = testing::catalogueText(
            {QStringLiteral("公告：x"), QStringLiteral("[Lib] "), QStringLiteral("库版本=2.0")});
        return accepted;
    }
    // The installed library is still 1.0, whole.
    bool oldIsWhole() const
    {
        // Needs all three: the readme still names 1.0, old.js survives, and no 2.0 part was
        // written.
        return testing::readFile(library() + QStringLiteral("/readme.txt")).contains("1.0") &&
               QFileInfo::exists(library() + QStringLiteral("/old.js")) &&
               !QFileInfo::exists(library() + QStringLiteral("/part0.bin"));
    }
};

} // namespace

Q_DECLARE_METATYPE(CancelAt)

class TestInstallJob : public QObject
{
    Q_OBJECT
private slots:
    void runsOffTheCallersThread();
    void cancelLeavesTheOldLibraryWhole_data();
    void cancelLeavesTheOldLibraryWhole();
    void questionsAreAskedOnTheCallersThread();
};

// The job downloads and unpacks on a thread of its own: the caller's thread goes on, and
// hears of the progress and the end through signals.
void TestInstallJob::runsOffTheCallersThread()
{
    Fixture f;
    f.server.serve(QStringLiteral("/Lib.zip"), Fixture::newVersion());
    InstallJob job(f.job(), Fixture::accepted(), {});
    QThread* unpackedOn = nullptr;
    // DirectConnection runs the lambda on whichever thread emits unpacking, so unpackedOn records
    // the emitting thread; a queued connection would record the receiver's thread.
    connect(&job, &InstallJob::unpacking, &job,
            [&] { unpackedOn = QThread::currentThread(); }, Qt::DirectConnection);
    QSignalSpy progress(&job, &InstallJob::unpackProgress);
    QSignalSpy finished(&job, &InstallJob::finished);
    job.start();
    // start() must return while the work is still in progress, so this is checked at once.
    QVERIFY(job.isRunning());
    // wait spins the event loop for up to 60 s so that queued signals from the worker can arrive.
    QVERIFY(finished.wait(60000));
    QVERIFY(!job.isRunning());
    // A null value would mean unpacking was never announced.
    QVERIFY(unpackedOn && unpackedOn != QThread::currentThread());
    QVERIFY(!progress.isEmpty());
    QCOMPARE(job.results().size(), 1);
    QVERIFY2(job.results().first().ok, qPrintable(job.results().first().reason));
    QVERIFY(testing::readFile(f.library() + QStringLiteral("/readme.txt")).contains("2.0"));
    QVERIFY(QFileInfo::exists(f.library() + QStringLiteral("/part7.bin")));
}

void TestInstallJob::cancelLeavesTheOldLibraryWhole_data()
{
    QTest::addColumn<CancelAt>("at");
    QTest::addColumn<int>("step");
    QTest::newRow("while downloading") << CancelAt::Download << int(install::Step::Download);
    QTest::newRow("while unpacking") << CancelAt::Unpack << int(install::Step::Unpack);
}

void TestInstallJob::cancelLeavesTheOldLibraryWhole()
{
    QFETCH(CancelAt, at);
    QFETCH(int, step);
    Fixture f;
    // Status 200 and the archive body; the third field, the behaviour, is set to Hold only in the
    // download case.
    HttpServer::Response archive{200, Fixture::newVersion(), {}, {}};
    if (at == CancelAt::Download)
        archive.behaviour = HttpServer::Response::Behaviour::Hold;
    f.server.route(QStringLiteral("/Lib.zip"), archive);
    InstallJob job(f.job(), Fixture::accepted(), {});
    if (at == CancelAt::Unpack) // on the worker, at the first report: nothing races it
        connect(&job, &InstallJob::unpackProgress, &job, [&] { job.cancel(); },
                Qt::DirectConnection);
    QSignalSpy finished(&job, &InstallJob::finished);
    job.start();
    if (at == CancelAt::Download) {
        // Cancels only once the server holds one request, so the cancel lands mid-download and not
        // before the request is sent.
        QTRY_COMPARE_WITH_TIMEOUT(f.server.held(), 1, 60000);
        job.cancel();
    }
    QVERIFY(finished.wait(60000));
    QCOMPARE(job.results().size(), 1);
    const install::LibraryResult& result = job.results().first();
    QVERIFY(!result.ok);
    QVERIFY(result.cancelled);
    // The step recorded on the result must match the row's cancel point.
    QCOMPARE(int(result.step), step);
    QVERIFY(f.oldIsWhole());
    // Nothing of the run is left beside the library.
    QCOMPARE(QDir(f.varnoa.thirdParty(QStringLiteral("uno")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Lib")});
}

// The board question and the confirmation come to the thread that made the job; a "no"
// stops the run before anything is downloaded.
void TestInstallJob::questionsAreAskedOnTheCallersThread()
{
    Fixture f;
    f.server.serve(QStringLiteral("/Lib.zip"), Fixture::newVersion());
    QThread* askedOn = nullptr;
    QStringList asked;
    InstallJob::Answers answers;
    // Answers no, which must end the run at the Confirm step.
    answers.confirmInstall = [&](const QString& library, const QString& board, const QStringList&) {
        askedOn = QThread::currentThread();
        asked << library << board;
        return false;
    };
    InstallJob job(f.job(), Fixture::accepted(), answers);
    QSignalSpy finished(&job, &InstallJob::finished);
    job.start();
    QVERIFY(finished.wait(60000));
    // The callback ran on this thread even though the job works on another.
    QCOMPARE(askedOn, QThread::currentThread());
    QCOMPARE(asked, (QStringList{QStringLiteral("Lib"), QStringLiteral("uno")}));
    QCOMPARE(job.results().size(), 1);
    QCOMPARE(job.results().first().step, install::Step::Confirm);
    // No request for the archive proves the "no" came before any download.
    QCOMPARE(f.server.hits(QStringLiteral("/Lib.zip")), 0);
    QVERIFY(f.oldIsWhole());
}

// No GUI is needed, but signals and QSignalSpy::wait still get an event loop.
QTEST_GUILESS_MAIN(TestInstallJob)
#include "tst_installjob.moc"
