// Transfers against nginx, the web server schools run, started by the test itself as an
// ordinary process on a loopback port with a configuration the test writes: resume with
// If-Range (206), a part that already holds the whole file (416), a file republished
// meanwhile (a new ETag: the whole file again), and the catalogue asked again with its
// validators while nginx compresses it (a weak ETag): 304, nothing fetched twice.
#include "core/net/HttpTransfer.h"
#include "core/catalogue/LibrarySession.h"
#include "core/net/ServerAddress.h"
#include "core/settings/DataPaths.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

using testing::content;

// nginx serving a folder, with an access log of what it answered.
class Nginx
{
public:
    Nginx()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        QDir().mkpath(root());
        const QString conf = m_dir.filePath(QStringLiteral("nginx.conf"));
        testing::writeFile(conf, QStringLiteral(
            "daemon off;\nmaster_process off;\nworker_processes 1;\n"
            "pid %1/nginx.pid;\nerror_log %1/error.log;\nevents { worker_connections 64; }\n"
            "http {\n"
            "  types { text/plain txt; application/zip zip; }\n"
            "  default_type application/octet-stream;\n"
            "  log_format t escape=none '$request_method $uri $status [$http_range] [$http_if_range] "
            "[$http_if_none_match] $body_bytes_sent';\n"
            "  access_log %1/access.log t;\n"
            "  client_body_temp_path %1/tmp; proxy_temp_path %1/tmp; fastcgi_temp_path %1/tmp;\n"
            "  uwsgi_temp_path %1/tmp; scgi_temp_path %1/tmp;\n"
            "  gzip on; gzip_types text/plain; gzip_min_length 1;\n"
            "  server { listen 127.0.0.1:%2; root %3; limit_rate_after 256k; limit_rate 2m;\n"
            "           rewrite ^/old/(.*)$ /ku/$1 permanent; }\n"
            "}\n").arg(m_dir.path()).arg(m_port).arg(root()).toUtf8());
        QDir().mkpath(m_dir.filePath(QStringLiteral("tmp")));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program(), {QStringLiteral("-p"), m_dir.path(), QStringLiteral("-c"), conf});
        for (int i = 0; i < 200 && !m_ready; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            m_ready = socket.waitForConnected(50);
            if (!m_ready)
                QTest::qWait(20);
        }
    }
    ~Nginx()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    static QString program()
    {
        const QString found = QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                                             {"/usr/sbin", "/usr/local/sbin", "/usr/bin"});
        return found.isEmpty() ? QStringLiteral("nginx") : found;
    }
    bool ready() const { return m_ready; }
    QString why() { return QString::fromUtf8(m_process.readAll()); }
    QString root() const { return m_dir.filePath(QStringLiteral("www")); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    // The log lines of one path, in order.
    QStringList answers(const QString& path) const
    {
        QStringList lines;
        for (const QString& line : QString::fromUtf8(testing::readFile(m_dir.filePath(QStringLiteral("access.log"))))
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.section(QLatin1Char(' '), 1, 1) == path)
                lines << line;
        }
        return lines;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    bool m_ready = false;
};

http::Result download(const QString& url, const QString& target, qint64 cancelAfter = -1)
{
    QNetworkAccessManager network;
    http::Options options;
    options.timeoutMs = 10000;
    options.retryDelaysMs = {};
    http::Transfer transfer(network, QUrl(url), target, options);
    if (cancelAfter >= 0)
        QObject::connect(&transfer, &http::Transfer::progress, [&](qint64 received, qint64) {
            if (received >= cancelAfter)
                transfer.abort();
        });
    return http::runBlocking(transfer);
}

// One catalogue fetch of the session, to its end.
LibrarySession::Outcome fetchOnce(LibrarySession& session)
{
    QEventLoop loop;
    QObject::connect(&session, &LibrarySession::fetchFinished, &loop, &QEventLoop::quit);
    session.fetchCatalogue();
    if (session.isFetching())
        loop.exec();
    return session.lastFetch().outcome;
}

} // namespace

class TestNginx : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void resumeWithIfRange();
    void partHoldingTheWholeFile();
    void republishedMeanwhileStartsOver();
    void catalogueAskedAgainIsNotFetchedAgain();
    void serverFolders_data();
    void serverFolders();
};

void TestNginx::initTestCase()
{
    // scripts/deps installs nginx-light: a machine without it is missing a step, not a test.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("nginx"), {"/usr/sbin", "/usr/bin"}).isEmpty(),
             "nginx not found: install nginx-light (scripts/deps)");
}

void TestNginx::resumeWithIfRange()
{
    Nginx nginx;
    QVERIFY2(nginx.ready(), qPrintable(nginx.why()));
    const QByteArray body = content(2 * 1024 * 1024, 'a');
    testing::writeFile(nginx.root() + QStringLiteral("/Lib.zip"), body);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Lib.zip"));
    const http::Result cut = download(nginx.base() + QStringLiteral("Lib.zip"), target, 512 * 1024);
    QVERIFY(cut.cancelled());
    const qint64 kept = QFileInfo(http::Transfer::partPath(target)).size();
    QVERIFY(kept > 0 && kept < body.size());
    const http::Result done = download(nginx.base() + QStringLiteral("Lib.zip"), target);
    QVERIFY2(done.ok, qPrintable(done.errorText));
    QCOMPARE(testing::readFile(target), body);
    const QStringList answers = nginx.answers(QStringLiteral("/Lib.zip"));
    QCOMPARE(answers.size(), 2);
    // The rest, asked for from where the part ends (or a little before), on its validator.
    const QString second = answers[1];
    const qint64 from = second.section(QStringLiteral("[bytes="), 1).section(QLatin1Char('-'), 0, 0).toLongLong();
    QVERIFY2(second.startsWith(QStringLiteral("GET /Lib.zip 206 [bytes=")) && from > 0 && from <= kept,
             qPrintable(second));
    QVERIFY2(second.contains(QStringLiteral("] [\"")), qPrintable(second)); // If-Range: the ETag
    QVERIFY2(second.endsWith(QStringLiteral(" %1").arg(body.size() - from)), qPrintable(second));
}

// nginx answers a range that starts at the end with 416: the part is the whole file.
void TestNginx::partHoldingTheWholeFile()
{
    Nginx nginx;
    QVERIFY2(nginx.ready(), qPrintable(nginx.why()));
    const QByteArray body = content(300 * 1024, 'b');
    testing::writeFile(nginx.root() + QStringLiteral("/Lib.zip"), body);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Lib.zip"));
    // A first run got everything but was stopped before it put the file in place: the
    // part holds it all, with the validator nginx gave.
    QVERIFY(download(nginx.base() + QStringLiteral("Lib.zip"), target).ok);
    const QString part = http::Transfer::partPath(target);
    QVERIFY(QFile::rename(target, part));
    // The meta file a cut transfer leaves: the address and the ETag nginx sent.
    QNetworkAccessManager network;
    QNetworkReply* head = network.head(QNetworkRequest(QUrl(nginx.base() + QStringLiteral("Lib.zip"))));
    QEventLoop loop;
    QObject::connect(head, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    testing::writeFile(part + QStringLiteral(".meta"),
                       nginx.base().toUtf8() + "Lib.zip\n" + head->rawHeader("ETag") + '\n');
    head->deleteLater();
    const http::Result done = download(nginx.base() + QStringLiteral("Lib.zip"), target);
    QVERIFY2(done.ok, qPrintable(done.errorText));
    const QStringList answers = nginx.answers(QStringLiteral("/Lib.zip"));
    QCOMPARE(testing::readFile(target).size(), body.size());
    QVERIFY2(testing::readFile(target) == body, qPrintable(answers.join('\n')));
    QVERIFY2(answers.last().startsWith(QStringLiteral("GET /Lib.zip 416 [bytes=%1-]").arg(body.size())),
             qPrintable(answers.join('\n')));
}

// The file changed on the server between the two runs: nginx's ETag differs, If-Range
// fails, the whole new file comes and nothing of the old part is kept.
void TestNginx::republishedMeanwhileStartsOver()
{
    Nginx nginx;
    QVERIFY2(nginx.ready(), qPrintable(nginx.why()));
    const QString file = nginx.root() + QStringLiteral("/Lib.zip");
    testing::writeFile(file, content(2 * 1024 * 1024, 'c'));
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Lib.zip"));
    QVERIFY(download(nginx.base() + QStringLiteral("Lib.zip"), target, 512 * 1024).cancelled());
    const QByteArray fresh = content(1536 * 1024, 'd');
    testing::writeFile(file, fresh);
    QFile touched(file);
    QVERIFY(touched.open(QIODevice::ReadWrite));
    QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    touched.close();
    const http::Result done = download(nginx.base() + QStringLiteral("Lib.zip"), target);
    QVERIFY2(done.ok, qPrintable(done.errorText));
    QCOMPARE(testing::readFile(target), fresh);
    QVERIFY2(nginx.answers(QStringLiteral("/Lib.zip")).last().startsWith(QStringLiteral("GET /Lib.zip 200 [bytes=")),
             qPrintable(nginx.answers(QStringLiteral("/Lib.zip")).join('\n')));
}

void TestNginx::catalogueAskedAgainIsNotFetchedAgain()
{
    Nginx nginx;
    QVERIFY2(nginx.ready(), qPrintable(nginx.why()));
    testing::writeFile(nginx.root() + QStringLiteral("/KU.txt"),
                       testing::catalogueText({QStringLiteral("公告：欢迎"), QStringLiteral("[Led] "),
                                               QStringLiteral("库版本=1.0")}));
    testing::TempProgram program;
    QNetworkAccessManager network;
    LibrarySession session(network, DataPaths(program.folder()));
    session.useServers({nginx.base()});
    session.transferTimeoutMs = 10000;
    for (int run = 0; run < 2; ++run) {
        QCOMPARE(fetchOnce(session), LibrarySession::Outcome::Accepted);
        QCOMPARE(session.catalogue().libraries(), QStringList{QStringLiteral("Led")});
    }
    const QStringList answers = nginx.answers(QStringLiteral("/KU.txt"));
    QCOMPARE(answers.size(), 2);
    QVERIFY2(answers[0].startsWith(QStringLiteral("GET /KU.txt 200 ")), qPrintable(answers[0]));
    // The validator came back as nginx gave it (weak while it compresses): 304.
    QVERIFY2(answers[1].startsWith(QStringLiteral("GET /KU.txt 304 [] [] [W/\"")), qPrintable(answers[1]));
}

void TestNginx::serverFolders_data()
{
    QTest::addColumn<QString>("address"); // as a teacher types it
    QTest::addColumn<QStringList>("asked"); // what nginx answered, in order
    QTest::newRow("a folder without its slash (nginx would redirect the bare folder)")
        << "ku" << QStringList{"GET /ku/KU.txt 200"};
    QTest::newRow("a folder the school moved (301 to the new one)")
        << "old/" << QStringList{"GET /old/KU.txt 301", "GET /ku/KU.txt 200"};
}

// A school's server folder as nginx serves it: the address is completed before anything is
// asked, a moved folder is followed, and the catalogue comes compressed (much fewer bytes
// than the file) and is read whole.
void TestNginx::serverFolders()
{
    QFETCH(QString, address);
    QFETCH(QStringList, asked);
    Nginx nginx;
    QVERIFY2(nginx.ready(), qPrintable(nginx.why()));
    QStringList lines{QStringLiteral("公告：欢迎")};
    for (int i = 0; i < 2000; ++i)
        lines << QStringLiteral("[Lib%1] ").arg(i) << QStringLiteral("库版本=1.0")
              << QStringLiteral("简介=一个用来测试压缩的库");
    const QByteArray catalogue = testing::catalogueText(lines);
    testing::writeFile(nginx.root() + QStringLiteral("/ku/KU.txt"), catalogue);
    testing::TempProgram program;
    QNetworkAccessManager network;
    LibrarySession session(network, DataPaths(program.folder()));
    session.useServers(server::baseAddresses(nginx.base() + address, QString()));
    session.transferTimeoutMs = 10000;
    QCOMPARE(fetchOnce(session), LibrarySession::Outcome::Accepted);
    QCOMPARE(session.catalogue().libraries().size(), 2000);
    QStringList answered;
    qint64 sent = 0;
    for (const QString& path : {QStringLiteral("/ku"), QStringLiteral("/old/KU.txt"),
                                QStringLiteral("/ku/KU.txt")}) {
        for (const QString& line : nginx.answers(path)) {
            answered << line.section(QLatin1Char(' '), 0, 2);
            if (path == QLatin1String("/ku/KU.txt"))
                sent = line.section(QLatin1Char(' '), -1).toLongLong();
        }
    }
    // (Qt itself sends a request again when a kept-alive connection closed under it.)
    answered.removeDuplicates();
    QVERIFY2(answered == asked, qPrintable(answered.join(QLatin1Char('|'))));
    QVERIFY2(sent > 0 && sent < catalogue.size() / 4,
             qPrintable(QStringLiteral("%1 of %2 bytes").arg(sent).arg(catalogue.size())));
}

CORVALEN_TEST_MAIN(TestNginx)
#include "tst_nginx.moc"
