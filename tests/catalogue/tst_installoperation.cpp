/*
 * Tests what runs around an install: accepting a catalogue, fetching it, and install::run.
 * acceptance::accept takes a CatalogueFetch::Result, built here directly by signedFetch or by a
 * real CatalogueFetch against HttpServer. It compares that result with the state remembered for
 * the same public key, and on success updates Accepted and the cache file. install::run then
 * downloads, verifies and unpacks libraries, using that Accepted and an install::Questions that
 * answers and reports. The cases cover replay refusal, size budgets, conditional refetch, fallback
 * across servers, a time budget, where checksums come from, hashing counts and reason codes.
 */
#include "core/verify/CatalogueAcceptance.h"
#include "core/verify/Checksums.h"
#include "core/install/InstallOperation.h"
#include "core/classset/InstallRecord.h"
#include "core/settings/DataPaths.h"
#include "support/HttpServer.h"
#include "support/TestSigner.h"
#include "support/TestSupport.h"
#include "support/ZipMaker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTest>

#include <functional>

namespace {

// Builds a one-entry zip holding name/readme.txt in GBK with CRLF line ends, naming the library
// and its version.
QByteArray library(const QString& name, const QString& version)
{
    return zipmaker::build({zipmaker::file(
        name + QStringLiteral("/readme.txt"),
        testing::toGbk(QStringLiteral("[%1]\r\n库名=%1\r\n库版本=%2\r\n").arg(name, version)))});
}

// `version` may carry the catalogue's publication number: "1.0#2".
QByteArray catalogueOf(const QString& date, const QString& version)
{
    // Adds 发布序号 only when version has '#'. For example, "1.0#2" adds 发布序号：2 and lists 库版本=1.0,
    // while "2.0" adds no number and lists 库版本=2.0.
    QStringList head{QStringLiteral("公告：x"), QStringLiteral("库更新：") + date};
    if (version.contains(QLatin1Char('#')))
        head << QStringLiteral("发布序号：") + version.section(QLatin1Char('#'), 1);
    return testing::catalogueText(head + QStringList{QStringLiteral("[Lib] "),
                                                     QStringLiteral("库版本=") +
                                                         version.section(QLatin1Char('#'), 0, 0)});
}

// What a fetch that passed its checksum and signature checks hands over.
CatalogueFetch::Result signedFetch(const QByteArray& body, const QString& key = {})
{
    // Builds the result with no network: an ok body, sums holding KU.txt's sha256 of that body,
    // and sumsText as their formatted form, so the body, sums and text all agree.
    CatalogueFetch::Result fetched;
    fetched.publicKey = key;
    fetched.catalogue.ok = true;
    fetched.catalogue.body = body;
    checksums::List sums;
    sums.sha256.insert(QStringLiteral("KU.txt"), checksums::sha256(body));
    fetched.sums = sums;
    fetched.sumsText = checksums::format(sums);
    return fetched;
}

// Answers as the command line does; `beforeUnpack` runs when unpacking starts.
struct Answers : install::Questions
{
    // Runs from unpacking(), letting a test change files after verification and before the archive
    // is unpacked.
    std::function<void()> beforeUnpack;
    bool installDespiteBoard(const QString&, const QString&, const QString&) override
    {
        // Always declines an install on a board the library does not fit.
        return false;
    }
    bool confirmInstall(const QString&, const QString&, const QStringList&) override
    {
        // Confirms every install.
        return true;
    }
    http::Result download(http::Transfer& transfer, const QString&) override
    {
        // Runs the transfer to its end on the calling thread.
        return http::runBlocking(transfer);
    }
    foldertree::Progress unpacking(const QString&) override
    {
        if (beforeUnpack)
            beforeUnpack();
        // Returns a default Progress, so nothing is reported.
        return {};
    }
};

} // namespace

class TestInstallOperation : public QObject
{
    Q_OBJECT
private slots:
    void replayedCatalogueIsRefused_data();
    void replayedCatalogueIsRefused();
    void budgets_data();
    void budgets();
    void unchangedCatalogueIsNotFetchedAgain();
    void olderCatalogueOnTheFirstServerFallsThrough();
    void silentFirstServerHandsOverInTime();
    void checksumsComeFromTheRunNotTheDisk_data();
    void checksumsComeFromTheRunNotTheDisk();
    void archiveIsReadOnce();
    void reasonCodes_data();
    void reasonCodes();
};

void TestInstallOperation::replayedCatalogueIsRefused_data()
{
    QTest::addColumn<QString>("firstDate");
    QTest::addColumn<QString>("firstVersion");
    QTest::addColumn<QString>("secondDate");
    QTest::addColumn<QString>("secondVersion");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::newRow("newer date") << "2026年12月1日"
                                << "1.0"
                                << "2026年12月10日"
                                << "2.0"
                                << "";
    QTest::newRow("older date names both")
        << "2026年12月10日"
        << "2.0"
        << "2026年12月1日"
        << "1.0"
        << "库列表的更新日期（2026-12-1）早于上次接受的库列表（2026-12-10）";
    // Compared as text, "10" sorts before "9"; compared as numbers, day 9 comes before day 10, so
    // the second catalogue is newer and accepted.
    QTest::newRow("day compared as a number") << "2026年12月9日"
                                              << "1.0"
                                              << "2026年12月10日"
                                              << "1.0"
                                              << "";
    QTest::newRow("same date, older version") << "2026年12月10日"
                                              << "2.0"
                                              << "2026年12月10日"
                                              << "1.0"
                                              << "比上次接受的（2.0）旧";
    // A withdrawal published the day of the release it withdraws is newer: its number is.
    QTest::newRow("same day, withdrawal brings the older version back") << "2026年12月10日"
                                                                        << "2.0#1"
                                                                        << "2026年12月10日"
                                                                        << "1.0#2"
                                                                        << "";
    // On the same day, a numbered catalogue follows an unnumbered one, so it is accepted even
    // though its version is lower.
    QTest::newRow("same day, numbered after unnumbered") << "2026年12月10日"
                                                         << "2.0"
                                                         << "2026年12月10日"
                                                         << "1.0#1"
                                                         << "";
    // Number 1 after number 2 on the same day is refused, and the reason names both numbers.
    QTest::newRow("the release before its withdrawal is a replay")
        << "2026年12月10日"
        << "1.0#2"
        << "2026年12月10日"
        << "2.0#1"
        << "库列表的发布序号（1）小于上次接受的库列表（2）";
    // Seeing the identical catalogue again is not a replay.
    QTest::newRow("same catalogue again") << "2026年12月10日"
                                          << "2.0"
                                          << "2026年12月10日"
                                          << "2.0"
                                          << "";
    // A date that is no date is never remembered: it cannot lock later catalogues out.
    QTest::newRow("typo stored nothing") << "20261210"
                                         << "2.0"
                                         << "2026年12月1日"
                                         << "1.0"
                                         << "";
    // After a dated catalogue has been accepted, one without a valid 库更新 date is refused.
    QTest::newRow("no date after a dated one")
        << "2026年12月10日"
        << "2.0"
        << "无"
        << "3.0"
        << QStringLiteral("没有有效的“库更新”日期");
    // Only checks that the refusal text contains 请删除.
    QTest::newRow("the refusal says how to recover")
        << "2026年12月10日"
        << "2.0"
        << "2026年12月1日"
        << "1.0"
        << QStringLiteral("请删除");
}

void TestInstallOperation::replayedCatalogueIsRefused()
{
    QFETCH(QString, firstDate);
    QFETCH(QString, firstVersion);
    QFETCH(QString, secondDate);
    QFETCH(QString, secondVersion);
    QFETCH(QString, refusal);
    testing::TempProgram program;
    const DataPaths paths(program.folder());
    acceptance::Accepted accepted;
    const QByteArray first = catalogueOf(firstDate, firstVersion);
    // The third argument is true here, so the remembered state applies; the last block passes
    // false.
    QVERIFY(acceptance::accept(paths, signedFetch(first), true, accepted).ok());
    const QByteArray second = catalogueOf(secondDate, secondVersion);
    const acceptance::Verdict verdict =
        acceptance::accept(paths, signedFetch(second), true, accepted);
    QCOMPARE(verdict.ok(), refusal.isEmpty());
    QVERIFY2(verdict.reason.contains(refusal), qPrintable(verdict.reason));
    // A refused catalogue leaves the cache and what the run accepted as they were.
    QCOMPARE(accepted.catalogue, refusal.isEmpty() ? second : first);
    // The cache holds the accepted body with CRLF appended.
    QCOMPARE(testing::readFile(program.cacheFile()), (refusal.isEmpty() ? second : first) + "\r\n");
    if (!refusal.isEmpty())
        QCOMPARE(verdict.refusal, acceptance::Refusal::Replayed);

    // The state belongs to the key it was signed with: a new publisher key starts afresh.
    if (!refusal.isEmpty()) {
        // The same body that was just refused is accepted under another key, because no state
        // exists for that key yet.
        QVERIFY(acceptance::accept(paths, signedFetch(second, QStringLiteral("RWnewkey")), true,
                                   accepted)
                    .ok());
    }

    // Without a key nothing is remembered: a server may go back.
    testing::TempProgram unsigned_;
    const DataPaths plain(unsigned_.folder());
    QVERIFY(acceptance::accept(plain, signedFetch(first), false, accepted).ok());
    QVERIFY(acceptance::accept(plain, signedFetch(second), false, accepted).ok());
}

void TestInstallOperation::budgets_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("problem");
    QByteArray many = "\xB9\xAB\xB8\xE6\xA3\xBAx\r\n"; // 公告：x
    // i runs from 0 to 100000 inclusive, giving 100001 sections, the count the problem text must
    // name.
    for (int i = 0; i <= 100000; ++i)
        many += "[L" + QByteArray::number(i) + "] \r\n";
    QTest::newRow("too many libraries") << many << "100001 个库";
    // 1000001 CR bytes, where each CR ends a line, one more than the 1000000 the message names.
    QTest::newRow("too many lines") << QByteArray(1000001, '\r') << "超过 1000000 行";
    // An ordinary catalogue: found must come back empty.
    QTest::newRow("within") << catalogueOf(QStringLiteral("2026年1月1日"), QStringLiteral("1.0"))
                            << "";
}

void TestInstallOperation::budgets()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, problem);
    const QString found = acceptance::budgetProblem(body);
    // An empty problem expects an empty answer; otherwise the answer must contain the expected
    // text.
    QVERIFY2(problem.isEmpty() ? found.isEmpty() : found.contains(problem), qPrintable(found));
}

void TestInstallOperation::unchangedCatalogueIsNotFetchedAgain()
{
    testing::TempProgram program;
    const DataPaths paths(program.folder());
    testing::TestSigner signer;
    const QByteArray body = catalogueOf(QStringLiteral("2026年12月1日"), QStringLiteral("1.0"));
    checksums::List list;
    list.sha256.insert(QStringLiteral("KU.txt"), checksums::sha256(body));
    const QByteArray sums = checksums::format(list);
    HttpServer server;
    // Each file gets its own ETag and conditional set, so the server can answer a matching
    // If-None-Match without the body.
    const auto publish = [&](const QString& name, const QByteArray& bytes, const QByteArray& etag) {
        HttpServer::Response response{200, bytes};
        response.etag = etag;
        response.conditional = true;
        server.route(QLatin1Char('/') + name, response);
    };
    publish(QStringLiteral("KU.txt"), body, "\"c1\"");
    publish(QStringLiteral("KU.sha256"), sums, "\"s1\"");
    publish(QStringLiteral("KU.sha256.minisig"), signer.sign(sums), "\"g1\"");
    QNetworkAccessManager network;
    // Each call builds a new fetch, gives it the validators stored under paths, and runs a local
    // event loop until finished.
    const auto fetchOnce = [&] {
        CatalogueFetch fetch(network, QUrl(server.base() + QStringLiteral("KU.txt")),
                             signer.publicKey(), {});
        fetch.setConditional(acceptance::conditional(paths));
        QEventLoop loop;
        QObject::connect(&fetch, &CatalogueFetch::finished, &loop, &QEventLoop::quit);
        fetch.start();
        loop.exec();
        return fetch.result();
    };
    acceptance::Accepted accepted;
    const CatalogueFetch::Result first = fetchOnce();
    // Nothing is stored before the first fetch, so it gets a full response.
    QVERIFY(!first.notModified);
    QVERIFY(acceptance::accept(paths, first, true, accepted).ok());

    // Unchanged: the server says so, and the cached files pass the same checks.
    const CatalogueFetch::Result second = fetchOnce();
    // The second fetch sends the ETag that the first acceptance stored.
    QCOMPARE(server.lastHeaders(QStringLiteral("/KU.txt")).value("if-none-match"),
             QByteArray("\"c1\""));
    QVERIFY(second.notModified);
    QVERIFY(second.refused.isEmpty());
    QVERIFY(acceptance::accept(paths, second, true, accepted).ok());
    QCOMPARE(accepted.catalogue, body);

    // A cache changed on disk is not vouched for by a 304: the files are fetched again
    // without validators, and the cache heals.
    QByteArray tampered = testing::readFile(program.cacheFile());
    // Changing the version text makes the cache's bytes disagree with the checksums accepted
    // earlier.
    tampered.replace("1.0", "6.6");
    testing::writeFile(program.cacheFile(), tampered);
    const int before = server.hits(QStringLiteral("/KU.txt"));
    const CatalogueFetch::Result third = fetchOnce();
    // Two requests for KU.txt in this single fetch; the last one carries no If-None-Match.
    QCOMPARE(server.hits(QStringLiteral("/KU.txt")), before + 2);
    QVERIFY(server.lastHeaders(QStringLiteral("/KU.txt")).value("if-none-match").isEmpty());
    QVERIFY(!third.notModified);
    QVERIFY2(third.refused.isEmpty(), qPrintable(third.refused));
    QVERIFY(acceptance::accept(paths, third, true, accepted).ok());
    // Acceptance rewrote the cache with the served body.
    QCOMPARE(testing::readFile(program.cacheFile()), body + "\r\n");

    // Validators belong to the server they came from: another server is asked in full.
    HttpServer other;
    // This server is not conditional; the check is that the client sends no If-None-Match to it.
    other.route(QStringLiteral("/KU.txt"), HttpServer::Response{200, body});
    other.serve(QStringLiteral("/KU.sha256"), sums);
    other.serve(QStringLiteral("/KU.sha256.minisig"), signer.sign(sums));
    CatalogueFetch elsewhere(network, QUrl(other.base() + QStringLiteral("KU.txt")),
                             signer.publicKey(), {});
    elsewhere.setConditional(acceptance::conditional(paths));
    QEventLoop loop;
    QObject::connect(&elsewhere, &CatalogueFetch::finished, &loop, &QEventLoop::quit);
    elsewhere.start();
    loop.exec();
    QVERIFY(other.lastHeaders(QStringLiteral("/KU.txt")).value("if-none-match").isEmpty());
    QVERIFY(!elsewhere.result().notModified);
}

void TestInstallOperation::olderCatalogueOnTheFirstServerFallsThrough()
{
    testing::TempProgram program;
    const DataPaths paths(program.folder());
    testing::TestSigner signer;
    // Two signed servers: a stale mirror first, the current server second.
    HttpServer stale, current;
    const auto publish = [&](HttpServer& server, const QByteArray& body) {
        checksums::List list;
        list.sha256.insert(QStringLiteral("KU.txt"), checksums::sha256(body));
        const QByteArray sums = checksums::format(list);
        server.serve(QStringLiteral("/KU.txt"), body);
        server.serve(QStringLiteral("/KU.sha256"), sums);
        server.serve(QStringLiteral("/KU.sha256.minisig"), signer.sign(sums));
    };
    const QByteArray older = catalogueOf(QStringLiteral("2026年11月1日"), QStringLiteral("1.0"));
    const QByteArray newer = catalogueOf(QStringLiteral("2026年12月1日"), QStringLiteral("2.0"));
    publish(stale, older);
    publish(current, newer);
    acceptance::Accepted accepted;
    // The newer catalogue is already remembered under this key, so the stale mirror's older one
    // counts as a replay.
    QVERIFY(acceptance::accept(paths, signedFetch(newer, signer.publicKey()), true, accepted)
                .ok()); // seen before

    QNetworkAccessManager network;
    CatalogueFetch fetch(network, QUrl(stale.base() + QStringLiteral("KU.txt")), signer.publicKey(),
                         {}, nullptr, {QUrl(current.base() + QStringLiteral("KU.txt"))});
    // A non-empty reason from judge rejects that address's result, and the fetch moves on to the
    // next URL, as the final url shows.
    fetch.setJudge([&](const CatalogueFetch::Result& fetched) {
        return acceptance::judge(paths, fetched, true).reason;
    });
    QEventLoop loop;
    QObject::connect(&fetch, &CatalogueFetch::finished, &loop, &QEventLoop::quit);
    fetch.start();
    loop.exec();
    QCOMPARE(fetch.result().url, QUrl(current.base() + QStringLiteral("KU.txt")));
    QVERIFY(acceptance::accept(paths, fetch.result(), true, accepted).ok());
    QCOMPARE(accepted.catalogue, newer);
}

// With a time budget, a first address that never answers hands over to the next within its
// share, with each retry and the handover reported.
void TestInstallOperation::silentFirstServerHandsOverInTime()
{
    HttpServer silent, current;
    silent.route(QStringLiteral("/KU.txt"),
                 {200, "x", HttpServer::Response::Behaviour::Stall, {}});
    const QByteArray body = catalogueOf(QStringLiteral("2026年12月1日"), QStringLiteral("1.0"));
    current.serve(QStringLiteral("/KU.txt"), body);
    QNetworkAccessManager network;
    http::Options options;
    options.timeoutMs = 60000; // a download's stall limit: the budget ends the try sooner
    // Three retries, each after 200 ms.
    options.retryDelaysMs = {200, 200, 200};
    CatalogueFetch fetch(network, QUrl(silent.base() + QStringLiteral("KU.txt")), {}, options,
                         nullptr, {QUrl(current.base() + QStringLiteral("KU.txt"))});
    // A 6000 ms budget across all addresses; the silent one must give up within its share so the
    // current one can still answer.
    fetch.setTimeBudget(6000);
    QStringList said;
    connect(&fetch, &CatalogueFetch::retrying, this, [&](const QString& text) { said << text; });
    connect(&fetch, &CatalogueFetch::addressFailed, this,
            [&](const QUrl& url, const QString& reason) {
                said << url.toString() + QLatin1Char(' ') + reason;
            });
    QEventLoop loop;
    QObject::connect(&fetch, &CatalogueFetch::finished, &loop, &QEventLoop::quit);
    fetch.start();
    loop.exec();
    QVERIFY(fetch.result().catalogue.ok);
    QCOMPARE(fetch.result().catalogue.body, body);
    QCOMPARE(fetch.result().url, QUrl(current.base() + QStringLiteral("KU.txt")));
    // The last message is the handover for the silent URL with its error code.
    QVERIFY2(said.last().startsWith(silent.base() + QStringLiteral("KU.txt 错误代码：-5")),
             qPrintable(said.join('|')));
    // Every earlier message is a retry notice.
    for (const QString& retry : said.mid(0, said.size() - 1))
        QVERIFY2(retry.startsWith(QStringLiteral("无响应，正在重试")), qPrintable(retry));
}

void TestInstallOperation::checksumsComeFromTheRunNotTheDisk_data()
{
    QTest::addColumn<QString>("meanwhile"); // what another run does after this one accepted
    QTest::addColumn<bool>("installed");
    // Deleting the checksum cache after acceptance does not stop the install: the run uses the
    // sums it accepted.
    QTest::newRow("checksum file deleted") << "delete sums" << true;
    // A cache naming another archive's sum also does not matter, for the same reason.
    QTest::newRow("checksum file replaced") << "replace sums" << true;
    // Bytes changed in place after verification make the install fail at Verify.
    QTest::newRow("archive changed in place before unpacking") << "change archive" << false;
    // As another run does it: the name now holds another file; this run unpacks the
    // bytes it checked.
    QTest::newRow("archive replaced by name before unpacking") << "replace archive" << true;
}

void TestInstallOperation::checksumsComeFromTheRunNotTheDisk()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, installed);
    testing::TempProgram program;
    testing::TempVarnoa varnoa;
    varnoa.addBoard(QStringLiteral("uno"));
    HttpServer server;
    const QByteArray body = catalogueOf(QStringLiteral("2026年1月1日"), QStringLiteral("1.0"));
    const QByteArray archive = library(QStringLiteral("Lib"), QStringLiteral("1.0"));
    server.serve(QStringLiteral("/Lib.zip"), archive);
    CatalogueFetch::Result fetched = signedFetch(body);
    // Adds the archive's sum to the run's sums and reformats the text, keeping the sums and
    // sumsText in agreement.
    fetched.sums->sha256.insert(QStringLiteral("Lib.zip"), checksums::sha256(archive));
    fetched.sumsText = checksums::format(*fetched.sums);
    const DataPaths paths(program.folder());
    acceptance::Accepted accepted;
    QVERIFY(acceptance::accept(paths, fetched, true, accepted).ok());

    if (meanwhile == QLatin1String("delete sums"))
        QVERIFY(QFile::remove(paths.checksumCache()));
    if (meanwhile == QLatin1String("replace sums"))
        testing::writeFile(paths.checksumCache(),
                           checksums::sha256("another server's archive") + "  Lib.zip\n");
    Answers answers;
    // Written over in place (a size of its own: the run tells a write in place by the
    // file's size and time, and a time may not move within the file system's tick).
    if (meanwhile == QLatin1String("change archive"))
        answers.beforeUnpack = [&] {
            testing::writeFile(paths.archiveFile(QStringLiteral("Lib")),
                               library(QStringLiteral("Lib"), QStringLiteral("6.6.6")));
        };
#ifdef Q_OS_WIN
    // Skipped on Windows, because the rename below cannot replace a name that this run holds open.
    if (meanwhile == QLatin1String("replace archive"))
        QSKIP("Windows keeps the name of a file that is open: no other run can replace it while "
              "this one holds it");
#endif
    if (meanwhile == QLatin1String("replace archive"))
        answers.beforeUnpack = [&] {
            // Writes a whole new file under another name, then renames it over the archive, so the
            // archive is replaced by name rather than written in place.
            const QString other = paths.archiveFile(QStringLiteral("Lib")) + QStringLiteral(".x");
            testing::writeFile(other, library(QStringLiteral("Lib"), QStringLiteral("6.6")));
            QVERIFY(QFile::remove(paths.archiveFile(QStringLiteral("Lib"))));
            QVERIFY(QFile::rename(other, paths.archiveFile(QStringLiteral("Lib"))));
        };
    QNetworkAccessManager network;
    // The third field gives a key, so this Place runs as a signed setup.
    libraryops::Place place{paths, server.base(), QStringLiteral("RWkey")};
    const install::Job job{place, varnoa.exe(), QStringLiteral("uno"), {QStringLiteral("Lib")}};
    // Runs the whole install on this thread and returns one result per library.
    const auto results = install::run(network, job, accepted, answers);
    QCOMPARE(results.size(), 1);
    QVERIFY2(results.first().ok == installed, qPrintable(results.first().reason));
    const QString readme =
        varnoa.thirdParty(QStringLiteral("uno")) + QStringLiteral("/Lib/readme.txt");
    QCOMPARE(QFileInfo::exists(readme), installed);
    if (installed) {
        QVERIFY(testing::readFile(readme).contains("1.0")); // the bytes this run checked
        // The record holds each file's true checksum (taken as it was unpacked) and the
        // archive's.
        const QString thirdParty = varnoa.thirdParty(QStringLiteral("uno"));
        const auto record = installrecord::read(thirdParty, QStringLiteral("Lib"));
        QVERIFY(record);
        // The record's archive hash matches the served bytes, hex-encoded.
        QCOMPARE(record->archiveSha256,
                 QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex());
        QVERIFY(!record->files.isEmpty());
        // Each recorded hash is compared with a fresh hash of the file on disk.
        for (const installrecord::File& file : record->files)
            QCOMPARE(file.sha256,
                     QCryptographicHash::hash(testing::readFile(thirdParty + QStringLiteral("/Lib/") +
                                                                file.path),
                                              QCryptographicHash::Sha256)
                         .toHex());
    }
    if (!installed) {
        // A failed check is reported at Verify, and the archive it rejected is removed.
        QCOMPARE(results.first().step, install::Step::Verify);
        QVERIFY(!QFileInfo::exists(paths.archiveFile(QStringLiteral("Lib"))));
    }
}

// A verified install hashes its archive as the bytes arrive and no file afterwards: not
// the archive again before unpacking, not the unpacked files for the install record. An
// install again finds the archive it holds, checks it once and downloads nothing.
void TestInstallOperation::archiveIsReadOnce()
{
    testing::TempProgram program;
    testing::TempVarnoa varnoa;
    varnoa.addBoard(QStringLiteral("uno"));
    HttpServer server;
    const QByteArray archive = library(QStringLiteral("Lib"), QStringLiteral("1.0"));
    server.serve(QStringLiteral("/Lib.zip"), archive);
    CatalogueFetch::Result fetched =
        signedFetch(catalogueOf(QStringLiteral("2026年1月1日"), QStringLiteral("1.0")));
    fetched.sums->sha256.insert(QStringLiteral("Lib.zip"),
                                QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex());
    fetched.sumsText = checksums::format(*fetched.sums);
    const DataPaths paths(program.folder());
    acceptance::Accepted accepted;
    QVERIFY(acceptance::accept(paths, fetched, true, accepted).ok());
    QNetworkAccessManager network;
    libraryops::Place place{paths, server.base(), QStringLiteral("RWkey")};
    const install::Job job{place, varnoa.exe(), QStringLiteral("uno"), {QStringLiteral("Lib")}};
    Answers answers;

    // filesHashed is a running count of whole-file hashes; taking the difference from this
    // starting value isolates the two runs below.
    const quint64 before = checksums::filesHashed();
    QVERIFY(install::run(network, job, accepted, answers).value(0).ok);
    // The first install downloads once and hashes no whole file.
    QCOMPARE(checksums::filesHashed() - before, quint64(0));
    QCOMPARE(server.hits(QStringLiteral("/Lib.zip")), 1);

    QVERIFY(install::run(network, job, accepted, answers).value(0).ok);
    QCOMPARE(checksums::filesHashed() - before, quint64(1)); // the archive held, checked
    QCOMPARE(server.hits(QStringLiteral("/Lib.zip")), 1);    // and not fetched again
}

void TestInstallOperation::reasonCodes_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("code");
    using install::Step;
    // A refusal before download maps to not-installable.
    QTest::newRow("refused before download") << int(Step::Checked) << false << "not-installable";
    QTest::newRow("no permission") << int(Step::Permission) << false << "no-permission";
    QTest::newRow("a dependency failed") << int(Step::Dependency) << false << "dependency-failed";
    // BoardFit keeps board-mismatch even when cancelled is set, unlike Download and Unpack, where
    // a cancel gives "cancelled".
    QTest::newRow("not for this board, said no") << int(Step::BoardFit) << true << "board-mismatch";
    QTest::newRow("download failed") << int(Step::Download) << false << "download-failed";
    QTest::newRow("download cancelled") << int(Step::Download) << true << "cancelled";
    QTest::newRow("checksum") << int(Step::Verify) << false << "checksum-mismatch";
    // A "no" at Confirm is recorded as cancelled and maps to declined.
    QTest::newRow("declined") << int(Step::Confirm) << true << "declined";
    QTest::newRow("unpack failed") << int(Step::Unpack) << false << "unpack-failed";
    QTest::newRow("unpack cancelled") << int(Step::Unpack) << true << "cancelled";
}

// corvalen-cli --json gives scripts a word for why, beside the text for people; a cancel
// and a failure never share one.
void TestInstallOperation::reasonCodes()
{
    QFETCH(int, step);
    QFETCH(bool, cancelled);
    QFETCH(QString, code);
    install::LibraryResult result;
    // Casts the row's int back to Step, the same way the data was stored.
    result.step = install::Step(step);
    result.cancelled = cancelled;
    QCOMPARE(result.reasonCode(), code);
    // Once ok is set, the code is empty whatever the step.
    result.ok = true;
    QCOMPARE(result.reasonCode(), QString());
}

// Provides main, with an event loop for the local QEventLoop and the signals in these tests.
QTEST_GUILESS_MAIN(TestInstallOperation)
#include "tst_installoperation.moc"
