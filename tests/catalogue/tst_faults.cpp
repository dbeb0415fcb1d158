// Faults from outside: a library server that misbehaves, and disks that refuse writes.
// Every case must end with the message the user should see, the cache and settings as
// they were, and no half-installed library.
#include "gui/catalogue/CatalogueActions.h"
#include "gui/catalogue/NetworkInstall.h"
#include "gui/mainwindow/Form1.h"
#include "gui/platform/ClickableLabel.h"
#include "support/HttpServer.h"
#include "support/TestSupport.h"
#include "support/ZipMaker.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QRegularExpression>
#include <QTest>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

namespace {

using Behaviour = HttpServer::Response::Behaviour;
// Message openings the catalogue tests expect: kParseFailed for transport failures, and
// kUpdateFailed when a body arrives but is not a catalogue.
const QString kUpdateFailed = QStringLiteral("库文件更新失败！请检查网络后重试！");
const QString kParseFailed = QStringLiteral("库文件更新解析失败！请检查网络后重试！");
// Written as the cache before each test and expected back byte for byte after every failure.
const QByteArray kOldCache = "old cache\r\n";

// A small tmpfs mounted over a folder for the length of a test (root only).
using testing::TmpfsMount;

// Snapshot of a folder for before-and-after comparison. Each entry at any depth, hidden ones
// included, appears as its relative path, '=' and the first 8 bytes read from it. The list is
// sorted so that iteration order does not matter.
QStringList tree(const QString& root)
{
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(root).relativeFilePath(it.next()) + QLatin1Char('=') +
                     QString::fromLatin1(testing::readFile(it.filePath()).left(8));
    paths.sort();
    return paths;
}

// A main window with one board, whose catalogue address points at the fixture's own server. The
// constructor sets Kuliebiao before recording settingsBefore, so that setting is part of the
// baseline the tests compare against.
struct Fixture : testing::WindowFixture
{
    QByteArray settingsBefore;

    Fixture() : WindowFixture({QStringLiteral("uno")})
    {
        program.setSetting(QStringLiteral("Kuliebiao"), QStringLiteral("uno"));
        settingsBefore = testing::readFile(program.settingsFile());
        testing::writeFile(program.cacheFile(), kOldCache);
        // 700 ms per transfer keeps the stalling rows short.
        form->state().session().transferTimeoutMs = 700;
        // Limits of 1 MiB: the 3 MiB catalogue and the archive with 2 MiB appended both exceed
        // them.
        form->state().session().maxCatalogueBytes = 1024 * 1024;
        form->state().session().maxDownloadBytes = 1024 * 1024;
        form->state().currentVersion = QStringLiteral("1.0");
        form->catalogue().setCatalogueUrl(server.base() + QStringLiteral("KU.txt"));
    }
    QString board() const { return varnoa.boardsFolder() + QStringLiteral("/uno"); }
    // Two files of an earlier Lib under the board's ThirdParty folder. Tests snapshot them with
    // tree() and expect them unchanged after a failed install.
    void installOldLibrary() const
    {
        testing::writeFile(
            varnoa.thirdParty(QStringLiteral("uno")) + QStringLiteral("/Lib/readme.txt"), "old");
        testing::writeFile(varnoa.thirdParty(QStringLiteral("uno")) + QStringLiteral("/Lib/old.js"),
                           "old");
    }
    // Offers Lib in the list, answers Ok in advance for the confirmation box, starts the install
    // and waits until it ends.
    void installFromList()
    {
        testing::offerLibrary(*form, QStringLiteral("Lib"));
        boxes.answer(platform::MsgAnswer::Ok);
        form->networkInstall().Command6_Click();
        testing::waitForInstall(*form);
    }
};

// Entries Lib/new0.js, Lib/new1.js and so on, each holding size bytes of 'n', all inside the Lib
// folder.
std::vector<zipmaker::Entry> newLibrary(int files = 3, int size = 10)
{
    std::vector<zipmaker::Entry> entries;
    for (int i = 0; i < files; ++i)
        entries.push_back(
            zipmaker::file(QStringLiteral("Lib/new%1.js").arg(i), QByteArray(size, 'n')));
    return entries;
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT
private slots:
    void misbehavingCatalogueServer_data();
    void misbehavingCatalogueServer();
    void misbehavingArchiveServer_data();
    void misbehavingArchiveServer();
    void readOnlyDataFolder();
    void readOnlyBoardFolder();
    void fullFileSystem();
    void largeDownloadNeedsLittleMemory_data();
    void largeDownloadNeedsLittleMemory();
};

// Each row is a response for KU.txt and the full message expected before the address line. The
// catalogue is GBK-encoded, and a UTF-8 body of the same text is refused as not a catalogue.
void TestFaults::misbehavingCatalogueServer_data()
{
    QTest::addColumn<HttpServer::Response>("response");
    QTest::addColumn<QString>("message");
    const QByteArray catalogue = testing::toGbk(QStringLiteral("公告：x\r\n[A] \r\n"));
    QTest::newRow("closes mid-body")
        << HttpServer::Response{200, catalogue + QByteArray(4000, ' '), Behaviour::CloseMidBody, {}}
        << kParseFailed + QStringLiteral("\n错误代码：-2（连接被服务器关闭）");
    QTest::newRow("stalls") << HttpServer::Response{200, catalogue, Behaviour::Stall, {}}
                            << kParseFailed + QStringLiteral("\n错误代码：-5（连接超时）");
    QTest::newRow("huge body") << HttpServer::Response{200,
                                                       catalogue + QByteArray(3 * 1024 * 1024, ' '),
                                                       Behaviour::Normal,
                                                       {}}
                               << kParseFailed +
                                      QStringLiteral("\n错误代码：-1002（文件超过大小上限）");
    // The response redirects to /KU.txt itself, so the redirects never end.
    QTest::newRow("redirects in a loop")
        << HttpServer::Response{302, {}, Behaviour::Redirect, "/KU.txt"}
        << kParseFailed + QStringLiteral("\n错误代码：-10（重定向次数过多）");
    QTest::newRow("not GBK") << HttpServer::Response{200,
                                                     QStringLiteral("公告：x\r\n[A] \r\n").toUtf8(),
                                                     Behaviour::Normal,
                                                     {}}
                             << kUpdateFailed + QStringLiteral("\n库服务器返回的不是库列表");
}

// Runs the startup fetch against the row's response. Afterwards exactly one box has been shown and
// Label2 is visible. The cache and settings keep their bytes, and the ku folder holds only Ku.txt,
// so no temporary file was left there.
void TestFaults::misbehavingCatalogueServer()
{
    QFETCH(HttpServer::Response, response);
    QFETCH(QString, message);
    Fixture f;
    f.server.route(QStringLiteral("/KU.txt"), response);
    f.form->catalogue().fetchAtStartup();
    testing::waitForCatalogue(*f.form);
    // The message names the address it tried.
    QCOMPARE(f.boxes.texts(),
             QStringList{message + QStringLiteral("\n地址：") + f.server.base() + QStringLiteral("KU.txt")});
    QVERIFY(!f.form->Label2->isHidden());
    QCOMPARE(testing::readFile(f.program.cacheFile()), kOldCache);
    QCOMPARE(testing::readFile(f.program.settingsFile()), f.settingsBefore);
    QCOMPARE(QDir(f.program.folder() + QStringLiteral("/Halvik/ku"))
                 .entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Ku.txt")});
}

// The archive holds 50 files of 2000 bytes. For transport failures only the prefix up to the minus
// sign of the negative code is fixed, and the 500 row fixes the status. Bodies that arrive but
// cannot be unpacked, whether empty, not an archive or without a library folder, all end in the
// unzip failure message.
void TestFaults::misbehavingArchiveServer_data()
{
    QTest::addColumn<HttpServer::Response>("response");
    QTest::addColumn<QString>("message"); // prefix
    const QByteArray zip = zipmaker::build(newLibrary(50, 2000));
    const QString failed = QStringLiteral("库文件下载失败！请检查网络后重试！错误代码：");
    QTest::newRow("closes mid-body")
        << HttpServer::Response{200, zip, Behaviour::CloseMidBody, {}} << failed + "-";
    QTest::newRow("stalls") << HttpServer::Response{200, zip, Behaviour::Stall, {}} << failed + "-";
    QTest::newRow("redirects in a loop")
        << HttpServer::Response{302, {}, Behaviour::Redirect, "/Lib.zip"} << failed + "-";
    QTest::newRow("error page") << HttpServer::Response{500, "<html/>", Behaviour::Normal, {}}
                                << failed + "500";
    QTest::newRow("not an archive")
        << HttpServer::Response{200, "<html>oops</html>", Behaviour::Normal, {}}
        << QStringLiteral("解压失败\n");
    QTest::newRow("empty body") << HttpServer::Response{200, {}, Behaviour::Normal, {}}
                                << QStringLiteral("解压失败\n");
    QTest::newRow("no content") << HttpServer::Response{204, {}, Behaviour::Normal, {}}
                                << QStringLiteral("解压失败\n");
    QTest::newRow("archive without a library folder")
        << HttpServer::Response{200,
                                zipmaker::build({zipmaker::file("loose.txt", "x")}),
                                Behaviour::Normal,
                                {}}
        << QStringLiteral("解压失败\n");
    // Larger than the 1 MiB maxDownloadBytes the Fixture sets.
    QTest::newRow("body beyond the download limit")
        << HttpServer::Response{200, zip + QByteArray(2 * 1024 * 1024, 'x'), Behaviour::Normal, {}}
        << failed + QStringLiteral("-1002（文件超过大小上限）");
}

// After the install, the last box starts with the expected message and no success box appeared.
// The old library is untouched, libraries holds only ThirdParty, and the settings file keeps its
// bytes.
void TestFaults::misbehavingArchiveServer()
{
    QFETCH(HttpServer::Response, response);
    QFETCH(QString, message);
    Fixture f;
    f.installOldLibrary();
    const QStringList before = tree(f.varnoa.thirdParty(QStringLiteral("uno")));
    f.server.route(QStringLiteral("/Lib.zip"), response);
    f.installFromList();
    QVERIFY2(f.boxes.texts().last().startsWith(message), qPrintable(f.boxes.texts().last()));
    QVERIFY(f.boxes.texts().filter(QRegularExpression(QStringLiteral("^安装成功"))).isEmpty());
    QCOMPARE(tree(f.varnoa.thirdParty(QStringLiteral("uno"))), before);
    QCOMPARE(QDir(f.board() + QStringLiteral("/libraries"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("ThirdParty")});
    QCOMPARE(testing::readFile(f.program.settingsFile()), f.settingsBefore);
}

void TestFaults::readOnlyDataFolder()
{
    Fixture f;
    const QString ku = f.program.folder() + QStringLiteral("/Halvik/ku");
    // Needs root: a tmpfs is mounted over the ku folder and later made read-only.
    TmpfsMount mount(ku, 1024);
    if (!mount.mounted())
        QSKIP("needs root to mount a file system");
    // Written again because the fresh mount hides the cache the Fixture wrote before it.
    testing::writeFile(f.program.cacheFile(), kOldCache);
    QVERIFY(mount.makeReadOnly());
    f.server.serve(QStringLiteral("/KU.txt"), testing::toGbk(QStringLiteral("公告：新的\r\n")));
    f.form->catalogue().refreshCatalogue();
    testing::waitForCatalogue(*f.form);
    // Checked, so shown; the user is told it is not kept, and the cache stays as it was.
    QCOMPARE(f.boxes.texts(),
             QStringList{QStringLiteral("库列表已更新，但无法保存库列表缓存【%1】：请检查该文件夹"
                                        "的写入权限和磁盘空间，下次启动时将显示原有的库列表")
                             .arg(testing::native(f.program.cacheFile()))});
    QCOMPARE(f.form->Label18->text(), QStringLiteral("新的"));
    QCOMPARE(testing::readFile(f.program.cacheFile()), kOldCache);
    // The archive folder is read-only too: a download cannot land there.
    f.boxes.clear();
    f.server.serve(QStringLiteral("/Lib.zip"), zipmaker::build(newLibrary()));
    f.installFromList();
    QVERIFY2(f.boxes.texts().join('|').contains(
                 QStringLiteral("没有写入【%1】的权限")
                     .arg(testing::native(f.program.folder() + QStringLiteral("/Halvik/ku/Wenjian")))),
             qPrintable(f.boxes.texts().join('|')));
    QCOMPARE(f.server.hits(QStringLiteral("/Lib.zip")), 0);
}

void TestFaults::readOnlyBoardFolder()
{
    Fixture f;
    // The board folder becomes a tmpfs. The old library is installed onto it before it turns
    // read-only, so tree() can show that nothing changed.
    TmpfsMount mount(f.board(), 1024);
    if (!mount.mounted())
        QSKIP("needs root to mount a file system");
    f.installOldLibrary();
    QVERIFY(mount.makeReadOnly());
    const QStringList before = tree(f.varnoa.thirdParty(QStringLiteral("uno")));
    f.server.serve(QStringLiteral("/Lib.zip"), zipmaker::build(newLibrary()));
    f.installFromList();
    // Said before anything is downloaded, naming the folder and what to do.
    QCOMPARE(f.boxes.texts().last(),
             QStringLiteral("没有写入【%1】的权限：请用管理员账户运行，或请管理员为该文件夹授予写入权限")
                 .arg(testing::native(f.varnoa.thirdParty(QStringLiteral("uno")))));
    QCOMPARE(f.server.hits(QStringLiteral("/Lib.zip")), 0);
    QVERIFY(f.boxes.texts().filter(QRegularExpression(QStringLiteral("^安装成功"))).isEmpty());
    QCOMPARE(tree(f.varnoa.thirdParty(QStringLiteral("uno"))), before);
}

void TestFaults::fullFileSystem()
{
    Fixture f;
    // A small tmpfs for the board, with an archive whose random files cannot fit once unpacked.
    // Unpacking fails with the unzip message, the old library stays, and libraries holds nothing
    // beside ThirdParty.
    TmpfsMount mount(f.board(), 256);
    if (!mount.mounted())
        QSKIP("needs root to mount a file system");
    f.installOldLibrary();
    const QStringList before = tree(f.varnoa.thirdParty(QStringLiteral("uno")));
    // 600 KB of files that do not compress: more than the board's file system holds.
    std::vector<zipmaker::Entry> big;
    for (int i = 0; i < 30; ++i) {
        QByteArray data(20000, '\0');
        for (auto& c : data)
            c = static_cast<char>(QRandomGenerator::global()->bounded(256));
        big.push_back(zipmaker::file(QStringLiteral("Lib/big%1.bin").arg(i), data));
    }
    f.server.serve(QStringLiteral("/Lib.zip"), zipmaker::build(big));
    f.installFromList();
    QVERIFY2(f.boxes.texts().last().startsWith(QStringLiteral("解压失败\n")),
             qPrintable(f.boxes.texts().last()));
    QCOMPARE(tree(f.varnoa.thirdParty(QStringLiteral("uno"))), before);
    QCOMPARE(QDir(f.board() + QStringLiteral("/libraries"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("ThirdParty")});
}

namespace {

#ifdef Q_OS_LINUX
// Resident memory now, and the most the process ever had, in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm is the resident page count, multiplied by an assumed 4096-byte
    // page. The function returns 0 when the file cannot be opened.
    return fields.value(1).toLongLong() * 4096;
}

qint64 peakBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes.
    return qint64(usage.ru_maxrss) * 1024;
}
#endif

} // namespace

void TestFaults::largeDownloadNeedsLittleMemory_data()
{
    QTest::addColumn<bool>("folder"); // a folder server, or a web server in another process
    QTest::newRow("web server") << false;
    QTest::newRow("folder server") << true;
}

void TestFaults::largeDownloadNeedsLittleMemory()
{
#ifndef Q_OS_LINUX
    QSKIP("reads the process's peak memory from Linux");
#else
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer keeps freed memory in quarantine: peak memory says nothing here");
#endif
    QFETCH(bool, folder);
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!folder && python.isEmpty())
        QSKIP("python3 serves the file from another process (scripts/test installs it)");
    QTemporaryDir served, into;
    constexpr qint64 kSize = 300LL * 1024 * 1024;
    {
        QFile big(served.filePath(QStringLiteral("Big.zip")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        const QByteArray block(1024 * 1024, 'z');
        // 300 blocks of 1 MiB each.
        for (qint64 done = 0; done < kSize; done += block.size())
            QVERIFY(big.write(block) == block.size());
    }
    QProcess server;
    QString base = QUrl::fromLocalFile(served.path() + QLatin1Char('/')).toString();
    if (!folder) {
        // Listening without a port lets the system pick a free one, which is then closed so that
        // python can bind it.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        server.start(python, {"-m", "http.server", QString::number(port), "--bind", "127.0.0.1",
                              "--directory", served.path()});
        QVERIFY(server.waitForStarted());
        base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
        QTcpSocket socket;
        // Keeps trying to connect for up to 10 s, until the server accepts.
        QTRY_VERIFY_WITH_TIMEOUT(
            (socket.connectToHost(QHostAddress::LocalHost, port), socket.waitForConnected(200)),
            10000);
    }
    QNetworkAccessManager network;
    http::Options options;
    // Set above 300 MiB so the size limit does not end the run.
    options.maxBodyBytes = 512LL * 1024 * 1024;
    const qint64 before = residentBytes();
    http::Transfer transfer(network, QUrl(base + QStringLiteral("Big.zip")),
                            into.filePath(QStringLiteral("Big.zip")), options);
    const http::Result result = http::runBlocking(transfer);
    server.kill();
    server.waitForFinished();
    QVERIFY2(result.ok, qPrintable(result.errorText));
    QCOMPARE(QFileInfo(into.filePath(QStringLiteral("Big.zip"))).size(), kSize);
    // peakBytes covers the whole life of the process, so only growth over the resident size taken
    // before the transfer is checked.
    const qint64 grown = peakBytes() - before;
    QVERIFY2(grown < 100LL * 1024 * 1024,
             qPrintable(QStringLiteral("peak grew by %1 MB").arg(grown / (1024 * 1024))));
#endif
}

CORVALEN_TEST_MAIN(TestFaults)
#include "tst_faults.moc"
