/*
 * Tests http::Transfer against a local HttpServer: downloads into a target file through a part
 * file, fetches into memory, the retry policy, and the texts shown while retrying. Most file tests
 * go through fetch(), which runs a transfer to its end with http::runBlocking and gathers the
 * waits its retrying signal reports. Other tests build a Transfer directly, either to start two
 * runs at once or to fetch into memory without a target path. Interrupted runs leave a part at
 * http::Transfer::partPath(target), and a later run on the same target resumes from it with a
 * Range request. Tests make such parts with a first run that has no retries, or write a part and
 * its .meta by hand. Reported digests are checked against QCryptographicHash over the bytes the
 * server sent.
 */
#include "core/net/HttpTransfer.h"
#include "support/HttpServer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

using testing::content;

// What one blocking run gives back: its result, plus the wait in milliseconds from each retrying
// signal, in the order the signals came.
struct Fetch
{
    http::Result result;
    QList<int> waits; // of each retry
};

// Downloads server.base() + "Lib.zip" into target and blocks until the transfer ends. When
// onProgress is set, it gets the transfer with the bytes received so far, so a test can call
// abort() from inside a progress signal. The manager and transfer exist only for this call, so a
// later call can see this run only through what it left on disk.
Fetch fetch(HttpServer& server, const QString& target, http::Options options = {},
            const std::function<void(http::Transfer&, qint64)>& onProgress = {})
{
    QNetworkAccessManager network;
    http::Transfer transfer(network, QUrl(server.base() + QStringLiteral("Lib.zip")), target,
                            options);
    Fetch fetched;
    // Only the wait is kept; the other two arguments are ignored here.
    QObject::connect(&transfer, &http::Transfer::retrying,
                     [&](int, int, int waitMs) { fetched.waits << waitMs; });
    if (onProgress)
        QObject::connect(&transfer, &http::Transfer::progress,
                         [&](qint64 received, qint64) { onProgress(transfer, received); });
    // runBlocking returns only after the transfer has finished, so the lambdas above, which
    // capture locals by reference, are never called after those locals are gone.
    fetched.result = http::runBlocking(transfer);
    return fetched;
}

// SHA-256 by Qt's own implementation: an independent witness of the download's digest.
QByteArray witnessSha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Options for fast tests: a try gives up after 2000 ms, and a failure is followed by at most three
// retries, each after about 10 ms. Tests rely on that count: with quick(), a run makes four
// requests of its own at most, as the 500 row of retries_data shows.
http::Options quick()
{
    http::Options options;
    options.timeoutMs = 2000;
    options.retryDelaysMs = {10, 10, 10};
    return options;
}

} // namespace

// Qt Test runs each private slot as one test function. A slot with a _data partner runs once for
// each row that partner adds, and QFETCH reads the row's columns by name.
class TestDownload : public QObject
{
    Q_OBJECT
private slots:
    void brokenConnectionsAreContinued_data();
    void brokenConnectionsAreContinued();
    void changedFileStartsOver();
    void cancelKeepsThePartForTheNextTry();
    void retries_data();
    void retries();
    void retryAfterIsHonoured();
    void retryTexts_data();
    void retryTexts();
    void retriesAreSpread();
    void refusedIsTriedOnceMoreQuickly();
    void deadlineBoundsEverything();
    void whatIsTriedAgain_data();
    void whatIsTriedAgain();
    void failedCheckNeverReplacesTheArchive();
    void gzipIsAccepted();
    void lyingAnswers_data();
    void lyingAnswers();
    void aPartHoldingTheWholeFileCompletes();
    void twoRunsAtOnce();
    void errorPageNeverEntersThePart();
    void aPartThatIsNoPlainFileIsReplaced_data();
    void aPartThatIsNoPlainFileIsReplaced();
    void targetHeldByAnotherProgram_data();
    void targetHeldByAnotherProgram();
};

void TestDownload::brokenConnectionsAreContinued_data()
{
    QTest::addColumn<bool>("ranges"); // does the server honour Range?
    QTest::newRow("ranges honoured") << true;
    QTest::newRow("server ignores Range") << false;
}

// Serves a 400 KB body whose first three connections break after 100 KB. With ranges honoured,
// each retry asks only for the rest. When the server ignores Range, the transfer gets whole 200
// answers and must start its part over each time. Either way the target ends with exactly the
// body, replacing what was there before.
void TestDownload::brokenConnectionsAreContinued()
{
    QFETCH(bool, ranges);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Lib.zip"));
    // An earlier archive sits at the target, so the test also shows that a successful run replaces
    // it.
    testing::writeFile(target, "the archive before");
    const QByteArray body = content(400 * 1024, 'a');
    HttpServer server;
    HttpServer::Response response{200, body};
    response.etag = "\"v1\"";
    response.ranges = ranges;
    response.cuts = 3; // three connections break after 100 KB each
    response.cutAfter = 100 * 1024;
    server.route(QStringLiteral("/Lib.zip"), response);

    // quick() allows three retries, exactly as many as the cuts.
    const Fetch fetched = fetch(server, target, quick());
    QVERIFY2(fetched.result.ok, qPrintable(fetched.result.errorText));
    QCOMPARE(testing::readFile(target), body);
    // Hashed as the bytes arrived, over every break and restart.
    QCOMPARE(fetched.result.sha256, witnessSha256(body));
    // Three breaks, then the rest (Qt itself may resend once after a break it sees early).
    QVERIFY(server.hits(QStringLiteral("/Lib.zip")) >= 4);
    QVERIFY(fetched.result.retries <= 3);
    // A finished run leaves no part file behind.
    QVERIFY(!QFileInfo::exists(http::Transfer::partPath(target)));
    // Each attempt continued where the last stopped: what arrived is little more than the
    // file (starting over each time would be 1.75 times). (The server may count more: Qt
    // itself resends a request whose answer broke before it read any of it.)
    if (ranges)
        QVERIFY2(fetched.result.bytesFetched <= body.size() * 13 / 10,
                 qPrintable(QString::number(fetched.result.bytesFetched)));
}

// First run: a 300 KB v1 body is cut after 100 KB with no retries allowed, leaving a 100 KB part.
// Second run: the route now serves a 200 KB v2 body. The resume sends If-Range with the part's
// ETag "v1". Since that no longer matches, the whole new file comes back, and the old part must be
// dropped rather than joined to it.
void TestDownload::changedFileStartsOver()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Lib.zip"));
    HttpServer server;
    HttpServer::Response first{200, content(300 * 1024, 'a')};
    first.etag = "\"v1\"";
    first.ranges = true;
    first.cuts = 1;
    first.cutAfter = 100 * 1024;
    server.route(QStringLiteral("/Lib.zip"), first);
    http::Options once = quick();
    // An empty list means no retry, so the run ends at the first break and keeps its part.
    once.retryDelaysMs = {}; // the first try ends at the break
    QVERIFY(!fetch(server, target, once).result.ok);
    QCOMPARE(QFileInfo(http::Transfer::partPath(target)).size(), 100 * 1024);

    // The library was republished meanwhile: the part belongs to the old file.
    HttpServer::Response second{200, content(200 * 1024, 'z')};
    second.etag = "\"v2\"";
    second.ranges = true;
    server.route(QStringLiteral("/Lib.zip"), second);
    const Fetch fetched = fetch(server, target, quick());
    QVERIFY(fetched.result.ok);
    // If-Range carries the ETag the part was fetched under, not the new one.
    QCOMPARE(server.lastHeaders(QStringLiteral("/Lib.zip")).value("if-range"),
             QByteArray("\"v1\""));
    QCOMPARE(testing::readFile(target), second.body);
    QCOMPARE(fetched.result.sha256, witnessSha256(second.body)); // nothing of the old part
}

// Aborts a 2 MB download from the progress callback once at least 256 KB have arrived, then runs
// again on the same target. The first result reports cancelled(), its part holds what arrived, and
// the target is not created. The second run asks only for the bytes past the part and still
// reports the digest of the whole file.
void TestDownload::cancelKeepsThePartForTheNextTry()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Lib.zip"));
    HttpServer server;
    HttpServer::Response response{200, content(2 * 1024 * 1024, 'c')};
    response.etag = "\"v1\"";
    response.ranges = true;
    server.route(QStringLiteral("/Lib.zip"), response);
    const Fetch cancelled = fetch(server, target, quick(), [](http::Transfer& t, qint64 received) {
        if (received >= 256 * 1024)
            t.abort();
    });
    QVERIFY(cancelled.result.cancelled());
    // Read from disk because the abort fires at the first progress signal at or past 256 KB, so
    // the exact count varies. For example, 262144 bytes kept means the next request must say
    // "bytes=262144-".
    const qint64 kept = QFileInfo(http::Transfer::partPath(target)).size();
    QVERIFY(kept > 0);
    QVERIFY(!QFileInfo::exists(target)); // a part is never taken for a finished archive

    const Fetch again = fetch(server, target, quick());
    QVERIFY(again.result.ok);
    QCOMPARE(server.lastHeaders(QStringLiteral("/Lib.zip")).value("range"),
             "bytes=" + QByteArray::number(kept) + '-');
    QCOMPARE(testing::readFile(target), response.body);
    // The part the cancelled run left is hashed with the rest.
    QCOMPARE(again.result.sha256, witnessSha256(response.body));
}

// Columns: the status the server sends for its first failures answers, the total number of
// requests expected, and whether the run succeeds. With quick()'s three retries, ten 500 answers
// stop the run at 1 + 3 = 4 requests, while 404 is final after one.
void TestDownload::retries_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("ok");
    QTest::newRow("503 twice, then the file") << 503 << 2 << 3 << true;
    QTest::newRow("408 once") << 408 << 1 << 2 << true;
    QTest::newRow("stops after three retries") << 500 << 10 << 4 << false;
    QTest::newRow("404 is not retried") << 404 << 10 << 1 << false;
}

void TestDownload::retries()
{
    QFETCH(int, status);
    QFETCH(int, failures);
    QFETCH(int, requests);
    QFETCH(bool, ok);
    QTemporaryDir dir;
    HttpServer server;
    HttpServer::Response response{200, "the archive"};
    response.failures = failures;
    response.failureStatus = status;
    server.route(QStringLiteral("/Lib.zip"), response);
    const Fetch fetched = fetch(server, dir.filePath(QStringLiteral("Lib.zip")), quick());
    QCOMPARE(fetched.result.ok, ok);
    QCOMPARE(server.hits(QStringLiteral("/Lib.zip")), requests);
    // Every request after the first is a retry, so retries is requests − 1 in every row.
    QCOMPARE(fetched.result.retries, requests - 1);
    // A run that gives up reports the last HTTP status as its code.
    if (!ok)
        QCOMPARE(fetched.result.code, status);
}

// The server sends one 429 answer carrying Retry-After: 1, in seconds, and then the file.
void TestDownload::retryAfterIsHonoured()
{
    QTemporaryDir dir;
    HttpServer server;
    HttpServer::Response response{200, "the archive"};
    response.failures = 1;
    response.failureStatus = 429;
    response.retryAfter = "1";
    server.route(QStringLiteral("/Lib.zip"), response);
    const Fetch fetched = fetch(server, dir.filePath(QStringLiteral("Lib.zip")), quick());
    QVERIFY(fetched.result.ok);
    QCOMPARE(fetched.waits, QList<int>{1000}); // the server's wait, not the program's 10 ms
    // At most a minute, whatever the server asks.
    http::Options options = quick();
    // Only the default cap is checked; no server here asks for more than a minute.
    QCOMPARE(options.maxRetryAfterMs, 60000);
}

// Each row gives an error code, a wait in milliseconds and the text expected for retry 2 of 3.
// Waits are shown in whole seconds rounded up: 11200 ms becomes 12 s, and 300 ms becomes 1 s.
// Negative codes are negated QNetworkReply errors, and their texts show no wait.
void TestDownload::retryTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<QString>("text");
    QTest::newRow("busy, with the wait")
        << 429 << 11200 << QStringLiteral("服务器繁忙，12 秒后重试（2/3）…");
    QTest::newRow("503") << 503 << 300 << QStringLiteral("服务器繁忙，1 秒后重试（2/3）…");
    QTest::newRow("silent") << -int(QNetworkReply::OperationCanceledError) << 1000
                            << QStringLiteral("无响应，正在重试（2/3）…");
    QTest::newRow("refused") << -int(QNetworkReply::ConnectionRefusedError) << 500
                             << QStringLiteral("服务器拒绝连接，正在重试（2/3）…");
    QTest::newRow("break") << -int(QNetworkReply::RemoteHostClosedError) << 1000
                           << QStringLiteral("连接中断，正在重试（2/3）…");
}

void TestDownload::retryTexts()
{
    QFETCH(int, code);
    QFETCH(int, waitMs);
    QFETCH(QString, text);
    // retryText takes the retry number, the retry count, the wait and the code, and it is tested
    // on its own, with no transfer.
    QCOMPARE(http::retryText(2, 3, waitMs, code), text);
}

// Retries wait from half to one and a half times their step, at random: forty clients
// that failed together do not come back together.
void TestDownload::retriesAreSpread()
{
    HttpServer server;
    HttpServer::Response response{200, "the archive"};
    // Enough failures that every client's run fails, so each run makes exactly one retry with the
    // single 200 ms step.
    response.failures = 1000;
    response.failureStatus = 503;
    server.route(QStringLiteral("/Lib.zip"), response);
    QTemporaryDir dir;
    http::Options options = quick();
    options.retryDelaysMs = {200};
    QList<int> waits;
    for (int client = 0; client < 8; ++client)
        waits << fetch(server, dir.filePath(QStringLiteral("Lib.zip")), options).waits;
    // One wait per client: 8 runs with one retry each.
    QCOMPARE(waits.size(), 8);
    std::sort(waits.begin(), waits.end());
    // The bounds are 0.5 × 200 = 100 ms and 1.5 × 200 = 300 ms. The second check needs at least 20
    // ms between the shortest and the longest of the eight waits, so waits that are all alike fail
    // it.
    QVERIFY2(waits.first() >= 100 && waits.last() <= 300, qPrintable(QString::number(waits.last())));
    QVERIFY2(waits.last() - waits.first() >= 20, "all clients waited alike");
}

// Connects to refusedBase() instead of an HttpServer. Although the first configured step is 1000
// ms, a refused connection is retried only once, after no more than 500 ms, and the run then ends
// with the refused code.
void TestDownload::refusedIsTriedOnceMoreQuickly()
{
    QTemporaryDir dir;
    QNetworkAccessManager network;
    http::Options options; // the program's own waits: 1 s, 3 s, 9 s
    options.retryDelaysMs = {1000, 3000, 9000};
    http::Transfer transfer(network, QUrl(refusedBase() + QStringLiteral("Lib.zip")),
                            dir.filePath(QStringLiteral("Lib.zip")), options);
    QList<int> waits;
    connect(&transfer, &http::Transfer::retrying, this,
            [&](int, int, int waitMs, int) { waits << waitMs; });
    const http::Result result = http::runBlocking(transfer);
    QCOMPARE(result.code, -int(QNetworkReply::ConnectionRefusedError));
    QCOMPARE(result.retries, 1);
    QCOMPARE(waits.size(), 1);
    QVERIFY2(waits.first() <= 500, qPrintable(QString::number(waits.first())));
}

// A deadline bounds the tries and the waits together: a silent server is given up on in time.
void TestDownload::deadlineBoundsEverything()
{
    HttpServer server;
    // Stall: the server takes the request and sends nothing back.
    server.route(QStringLiteral("/KU.txt"), {200, "x", HttpServer::Response::Behaviour::Stall, {}});
    QNetworkAccessManager network;
    http::Options options;
    // A 60 s per-try timeout cannot end the try within the test, so only the 1500 ms deadline can.
    options.timeoutMs = 60000;
    options.retryDelaysMs = {100, 100, 100};
    options.deadline = QDeadlineTimer(1500);
    // Built without a target path, so the body is kept in memory.
    http::Transfer transfer(network, QUrl(server.base() + QStringLiteral("KU.txt")), options);
    const http::Result result = http::runBlocking(transfer);
    // The one try ended with the deadline; no retry was left time to start.
    QCOMPARE(result.code, -int(QNetworkReply::OperationCanceledError));
    QCOMPARE(result.retries, 0);
}

// Negative codes are negated QNetworkReply errors, positive ones are HTTP statuses, and the
// http::k constants are the transfer's own failures. Breaks, refusals, stalls and 500/408/429 are
// retried; 404, TLS and name failures, a failed check, the user's cancel and an oversized body are
// not.
void TestDownload::whatIsTriedAgain_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("transient");
    QTest::newRow("connection refused") << -int(QNetworkReply::ConnectionRefusedError) << true;
    QTest::newRow("connection closed") << -int(QNetworkReply::RemoteHostClosedError) << true;
    QTest::newRow("stall timeout") << -int(QNetworkReply::OperationCanceledError) << true;
    QTest::newRow("500") << 500 << true;
    QTest::newRow("408") << 408 << true;
    QTest::newRow("429") << 429 << true;
    QTest::newRow("404") << 404 << false;
    QTest::newRow("certificate") << -int(QNetworkReply::SslHandshakeFailedError) << false;
    QTest::newRow("name not resolved") << -int(QNetworkReply::HostNotFoundError) << false;
    QTest::newRow("checksum") << http::kVerifyError << false;
    QTest::newRow("user's cancel") << http::kCancelled << false;
    QTest::newRow("too large") << http::kTooLargeError << false;
}

void TestDownload::whatIsTriedAgain()
{
    QFETCH(int, code);
    QFETCH(bool, transient);
    QCOMPARE(http::isTransient(code), transient);
}

// The check rejects the received bytes, so the run fails with kVerifyError after a single request.
// The earlier archive at the target keeps its content, and the part is removed.
void TestDownload::failedCheckNeverReplacesTheArchive()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Lib.zip"));
    testing::writeFile(target, "the archive before");
    HttpServer server;
    server.serve(QStringLiteral("/Lib.zip"), "tampered");
    http::Options options = quick();
    // The digest handed to the check is that of the bytes received ("tampered").
    options.verify = [](const QString&, const QByteArray& sha256) {
        return sha256 == "d121be3103007b41edf96f8262925f8c7d61894afe9a041843b631f69445bc57"
                   ? QStringLiteral("校验值不符")
                   : QString();
    };
    const Fetch fetched = fetch(server, target, options);
    QCOMPARE(fetched.result.code, http::kVerifyError);
    QCOMPARE(server.hits(QStringLiteral("/Lib.zip")), 1); // not retried
    QCOMPARE(testing::readFile(target), QByteArray("the archive before"));
    QVERIFY(!QFileInfo::exists(http::Transfer::partPath(target)));
}

// 100000 'x' bytes compress to far less. The result body must equal the uncompressed bytes, while
// fewer than 10000 bytes cross the wire.
void TestDownload::gzipIsAccepted()
{
    HttpServer server;
    HttpServer::Response response{200, QByteArray(100000, 'x')};
    response.gzip = true;
    server.route(QStringLiteral("/KU.txt"), response);
    QNetworkAccessManager network;
    http::Transfer transfer(network, QUrl(server.base() + QStringLiteral("KU.txt")), quick());
    const http::Result result = http::runBlocking(transfer);
    QVERIFY(result.ok);
    QCOMPARE(result.body, response.body);
    QVERIFY(server.bytesSent(QStringLiteral("/KU.txt")) < 10000); // it travelled compressed
}

// Each row names a way the server bends HTTP. With file set, the run writes to a target and
// resumes a prepared part holding the first 100 KB of the 200 KB body; otherwise it fetches into
// memory. maxRequests bounds the server's request count, and failure is text the error must
// contain.
void TestDownload::lyingAnswers_data()
{
    using Lie = HttpServer::Response::Lie;
    QTest::addColumn<int>("lie");
    QTest::addColumn<bool>("file");     // into a file, continuing a part of half the body
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("maxRequests");
    QTest::addColumn<QString>("failure"); // part of the reason
    // A 206 with no Content-Range cannot be placed in the file. The run fails, within two
    // requests, with a message that names the header.
    QTest::newRow("206 without Content-Range, always")
        << int(Lie::PartialWithoutRange) << true << false << 2 << "Content-Range";
    // A 206 whose range covers the whole file, sent to a request for the second half, must still
    // end in the correct file.
    QTest::newRow("206 with the whole file's range to a ranged request")
        << int(Lie::PartialWrongRange) << true << true << 2 << "";
    // Four tries, each a break; Qt itself may send a request again once.
    QTest::newRow("gzip cut short") << int(Lie::GzipCutShort) << false << false << 8
                                    << QStringLiteral("关闭");
    QTest::newRow("304 without validators")
        << int(Lie::NotModifiedUnasked) << false << false << 1 << QStringLiteral("未修改");
    QTest::newRow("an ETag holding a CR") << int(Lie::EtagWithCarriageReturn) << false << true
                                          << 1 << "";
}

void TestDownload::lyingAnswers()
{
    QFETCH(int, lie);
    QFETCH(bool, file);
    QFETCH(bool, ok);
    QFETCH(int, maxRequests);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    HttpServer server;
    HttpServer::Response response{200, content(200 * 1024, 'l')};
    response.etag = "\"v1\"";
    response.ranges = true;
    response.gzip = true;
    // Every row starts from the same resumable, gzip-capable response; only the lie differs.
    response.lie = HttpServer::Response::Lie(lie);
    server.route(QStringLiteral("/Lib.zip"), response);
    const QString target = dir.filePath(QStringLiteral("Lib.zip"));
    http::Result result;
    if (file) {
        const QString part = http::Transfer::partPath(target);
        // The part and its .meta make the run a resume. The .meta holds the URL on one line and
        // the ETag on the next, and here "v1" matches the route's ETag.
        testing::writeFile(part, response.body.left(100 * 1024));
        testing::writeFile(part + QStringLiteral(".meta"),
                           (server.base() + QStringLiteral("Lib.zip\n\"v1\"\n")).toUtf8());
        result = fetch(server, target, quick()).result;
        if (ok)
            QCOMPARE(testing::readFile(target), response.body);
    } else {
        QNetworkAccessManager network;
        http::Transfer transfer(network, QUrl(server.base() + QStringLiteral("Lib.zip")), quick());
        result = http::runBlocking(transfer);
        if (ok)
            QCOMPARE(result.body, response.body);
        // An in-memory run that fails hands back no partial body.
        QVERIFY(result.ok || result.body.isEmpty());
    }
    QCOMPARE(result.ok, ok);
    QVERIFY2(server.hits(QStringLiteral("/Lib.zip")) <= maxRequests,
             qPrintable(QString::number(server.hits(QStringLiteral("/Lib.zip")))));
    QVERIFY2(result.errorText.contains(failure), qPrintable(result.errorText));
    // Whatever the server sends, the reported ETag carries no CR or LF.
    QVERIFY(!result.etag.contains('\r') && !result.etag.contains('\n'));
    // A failed file run never creates the target.
    if (!ok)
        QVERIFY(!QFileInfo::exists(target));
}

// A run killed after the last byte of its part: the part is the whole file, and the next
// try completes it (the server answers the range past the end with 416).
void TestDownload::aPartHoldingTheWholeFileCompletes()
{
    QTemporaryDir dir;
    HttpServer server;
    HttpServer::Response response{200, content(64 * 1024, 'w')};
    response.etag = "\"v1\"";
    response.ranges = true;
    server.route(QStringLiteral("/Lib.zip"), response);
    const QString target = dir.filePath(QStringLiteral("Lib.zip"));
    const QString part = http::Transfer::partPath(target);
    // The part already holds all 64 KB, so the resume asks for bytes=65536-, which is past the
    // end.
    testing::writeFile(part, response.body);
    testing::writeFile(part + QStringLiteral(".meta"),
                       (server.base() + QStringLiteral("Lib.zip\n\"v1\"\n")).toUtf8());
    const Fetch fetched = fetch(server, target, quick());
    QVERIFY2(fetched.result.ok, qPrintable(fetched.result.errorText));
    QCOMPARE(testing::readFile(target), response.body);
    // A single request completes the file: the 416 answer is not followed by a retry.
    QCOMPARE(server.hits(QStringLiteral("/Lib.zip")), 1);
    QVERIFY(!QFileInfo::exists(part));
}

// Two runs download the same archive at once (an install beside 全部更新): each writes a
// part of its own, and both end with the whole archive; nothing is left behind.
void TestDownload::twoRunsAtOnce()
{
    QTemporaryDir dir;
    HttpServer server;
    HttpServer::Response response{200, content(512 * 1024, 't')};
    response.etag = "\"v1\"";
    response.ranges = true;
    // Hold keeps each request unanswered until release(), so both runs are in flight at the same
    // time.
    response.behaviour = HttpServer::Response::Behaviour::Hold;
    server.route(QStringLiteral("/Lib.zip"), response);
    const QString target = dir.filePath(QStringLiteral("Lib.zip"));
    QNetworkAccessManager network;
    http::Options options = quick();
    // Each run's check reads the file at the path it is given and compares both its bytes and its
    // digest with the served body, so a file mixing the two runs' writes would fail the check.
    options.verify = [&](const QString& path, const QByteArray& sha256) {
        return testing::readFile(path) == response.body && sha256 == witnessSha256(response.body)
                   ? QString()
                   : QStringLiteral("校验值不符");
    };
    const QUrl url(server.base() + QStringLiteral("Lib.zip"));
    http::Transfer first(network, url, target, options);
    http::Transfer second(network, url, target, options);
    int finished = 0;
    for (http::Transfer* transfer : {&first, &second})
        connect(transfer, &http::Transfer::finished, this, [&] { ++finished; });
    // start() returns at once, so the two transfers run side by side on one manager, driven by the
    // event loop that the QTRY macros keep spinning.
    first.start();
    second.start();
    // Waits until the server holds both requests, then serves normally from the next request on
    // and lets the held ones go.
    QTRY_COMPARE(server.held(), 2);
    response.behaviour = HttpServer::Response::Behaviour::Normal;
    server.route(QStringLiteral("/Lib.zip"), response);
    server.release();
    QTRY_COMPARE(finished, 2);
    QVERIFY2(first.result().ok, qPrintable(first.result().errorText));
    QVERIFY2(second.result().ok, qPrintable(second.result().errorText));
    QCOMPARE(testing::readFile(target), response.body);
    // Only the archive remains: no part and no .meta from either run, hidden files included.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Lib.zip"});
}

void TestDownload::aPartThatIsNoPlainFileIsReplaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to a file elsewhere") << "link";
    QTest::newRow("a folder") << "folder";
}

// The part path is taken either by a symbolic link to a file in another folder or by a folder with
// a child. The run must still succeed, and the linked file must keep its bytes, so nothing is
// written through the link.
void TestDownload::aPartThatIsNoPlainFileIsReplaced()
{
    QFETCH(QString, kind);
#ifdef Q_OS_WIN
    if (kind == QLatin1String("link"))
        QSKIP("making a link needs a privilege on Windows");
#endif
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    HttpServer server;
    HttpServer::Response response{200, content(64 * 1024, 'p')};
    response.etag = "\"v1\"";
    response.ranges = true;
    server.route(QStringLiteral("/Lib.zip"), response);
    const QString target = dir.filePath(QStringLiteral("Lib.zip"));
    const QString part = http::Transfer::partPath(target);
    const QString outside = elsewhere.filePath(QStringLiteral("precious.txt"));
    testing::writeFile(outside, "keep me");
    if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(outside, part));
    else
        QVERIFY(QDir().mkpath(part + QStringLiteral("/inside")));
    const Fetch fetched = fetch(server, target, quick());
    QVERIFY2(fetched.result.ok, qPrintable(fetched.result.errorText));
    QCOMPARE(testing::readFile(target), response.body);
    QCOMPARE(testing::readFile(outside), QByteArray("keep me"));
}

// A busy server's error page, answered to a resume, is no part of the file: the next
// attempt continues where the file's own bytes end.
void TestDownload::errorPageNeverEntersThePart()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Lib.zip"));
    HttpServer server;
    HttpServer::Response cut{200, content(300 * 1024, 'e')};
    cut.etag = "\"v1\"";
    cut.ranges = true;
    cut.cuts = 1;
    cut.cutAfter = 100 * 1024;
    server.route(QStringLiteral("/Lib.zip"), cut);
    http::Options once = quick();
    once.retryDelaysMs = {};
    // The first run leaves a 100 KB part, as in changedFileStartsOver.
    QVERIFY(!fetch(server, target, once).result.ok);
    QCOMPARE(QFileInfo(http::Transfer::partPath(target)).size(), 100 * 1024);

    HttpServer::Response busy{200, cut.body};
    busy.etag = cut.etag;
    busy.ranges = true;
    busy.failures = 1; // "busy", then the rest
    server.route(QStringLiteral("/Lib.zip"), busy);
    const Fetch fetched = fetch(server, target, quick());
    QVERIFY2(fetched.result.ok, qPrintable(fetched.result.errorText));
    // The final request resumes at 100 × 1024 = 102400, so the busy answer's body added nothing to
    // the part.
    QCOMPARE(server.lastHeaders(QStringLiteral("/Lib.zip")).value("range"),
             QByteArray("bytes=102400-"));
    QCOMPARE(testing::readFile(target), cut.body);
}

void TestDownload::targetHeldByAnotherProgram_data()
{
    QTest::addColumn<bool>("readShared"); // the holder lets others read (a scanner does)
    QTest::addColumn<bool>("sameBytes");  // the held archive already is the new one
    QTest::addColumn<bool>("ok");
    QTest::newRow("a scanner reads the same archive") << true << true << true;
    QTest::newRow("held with no sharing, another archive") << false << false << false;
}

// On Windows an archive another program holds open cannot be replaced: one with the same
// bytes is as good; otherwise the download fails with a message that says why, and the
// held archive stays as it is. (Linux replaces an open file by its name.)
void TestDownload::targetHeldByAnotherProgram()
{
#ifndef Q_OS_WIN
    QSKIP("only Windows keeps a file that is open from being replaced");
#else
    QFETCH(bool, readShared);
    QFETCH(bool, sameBytes);
    QFETCH(bool, ok);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Lib.zip"));
    const QByteArray served = content(64 * 1024, 's');
    const QByteArray before = sameBytes ? served : QByteArray("the archive before");
    testing::writeFile(target, before);
    const QString native = QDir::toNativeSeparators(target);
    // Opens the target for reading, with read sharing or with none, and the handle stays open
    // through the whole fetch.
    const HANDLE held = CreateFileW(reinterpret_cast<LPCWSTR>(native.utf16()), GENERIC_READ,
                                    readShared ? FILE_SHARE_READ : 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    HttpServer server;
    server.serve(QStringLiteral("/Lib.zip"), served);
    const Fetch fetched = fetch(server, target, quick());
    // Closed before the checks, since a failing QCOMPARE returns from the test and would skip this
    // call.
    CloseHandle(held);
    QCOMPARE(fetched.result.ok, ok);
    // In both rows the held file keeps its bytes, and no part remains.
    QCOMPARE(testing::readFile(target), before);
    QVERIFY(!QFileInfo::exists(http::Transfer::partPath(target)));
    if (!ok) {
        // The message must contain the path in native form, as the user sees it.
        QCOMPARE(fetched.result.code, http::kWriteError);
        QVERIFY2(fetched.result.errorText.contains(QStringLiteral("可能正被其他程序使用")) &&
                     fetched.result.errorText.contains(native),
                 qPrintable(fetched.result.errorText));
    }
#endif
}

// Main function that runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestDownload)
#include "tst_download.moc"
