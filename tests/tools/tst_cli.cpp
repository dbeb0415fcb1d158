/*
 * Tests the command-line front end end to end. Each test prepares a temporary program folder, a
 * temporary host installation with boards, and a library server: a folder, a loopback HttpServer,
 * or a folder that ku::build rebuilds. It then runs the built CLI as a child process or in
 * process, and checks the exit status, the tab-separated or JSON output and the files left behind.
 * Several tests also drive the main window against the same server through WindowFixture, and
 * require both front ends to report and install alike. init() rebuilds the program folder, the
 * installation and the three-library folder server before every test, so each test starts from the
 * same state.
 */
#include "gui/catalogue/CatalogueActions.h"
#include "core/verify/Checksums.h"
#include "gui/catalogue/LibraryListModel.h"
#include "gui/catalogue/NetworkInstall.h"
#include "gui/mainwindow/Form1.h"
#include "Cli.h"
#include "KuBuild.h"
#include "KuWithdraw.h"
#include "core/catalogue/LibraryOps.h"
#include "core/classset/ClassSet.h"
#include "gui/classset/ClassSetActions.h"
#include "core/host/Holds.h"
#include "support/HttpServer.h"
#include "support/TestSigner.h"
#include "support/TestSupport.h"
#include "support/ZipMaker.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QDialog>
#include <QDirIterator>
#include <QJsonObject>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

// A well-formed library archive: one top folder named like the library, holding readme.txt in GBK
// (with the version in a section of the same name) and name.xml, the file tests look for to see
// that a library is installed.
QByteArray library(const QString& name, const QString& version)
{
    return zipmaker::build(
        {zipmaker::file(
             name + QStringLiteral("/readme.txt"),
             testing::toGbk(QStringLiteral("[%1]\r\n库名=%1\r\n库版本=%2\r\n").arg(name, version))),
         zipmaker::file(name + QLatin1Char('/') + name + QStringLiteral(".xml"), "<xml/>")});
}

// A library server folder with three libraries: 舵机 2.0, Led 1.0, and Broken whose
// archive is no archive.
void makeServer(const QString& folder)
{
    // The catalogue lists Broken like any other library; only its archive is wrong, so its failure
    // shows when unpacking, after the download.
    testing::writeFile(
        folder + QStringLiteral("/KU.txt"),
        testing::catalogueText({QStringLiteral("公告：x"), QStringLiteral("[舵机] "),
                                QStringLiteral("库名=舵机"), QStringLiteral("库版本=2.0"),
                                QStringLiteral("[Led] "), QStringLiteral("库名=Led"),
                                QStringLiteral("库版本=1.0"), QStringLiteral("[Broken] "),
                                QStringLiteral("库名=Broken"), QStringLiteral("库版本=1.0")}));
    testing::writeFile(folder + QStringLiteral("/舵机.zip"),
                       library(QStringLiteral("舵机"), "2.0"));
    testing::writeFile(folder + QStringLiteral("/Led.zip"), library(QStringLiteral("Led"), "1.0"));
    testing::writeFile(folder + QStringLiteral("/Broken.zip"), "<html>not found</html>");
}

// One server for both: Led fits any board (and 0.9 is kept too), Esp is for ESP32 only,
// Tampered's archive does not match its checksum, Alpha's archive holds the folder Beta.
void serveAgreementCases(HttpServer& server)
{
    const QByteArray catalogue = testing::catalogueText(
        {QStringLiteral("公告：x"), QStringLiteral("[Led] "), QStringLiteral("库版本=1.0"),
         QStringLiteral("历史版本=0.9"),
         QStringLiteral("[Esp] "), QStringLiteral("库版本=1.0"), QStringLiteral("适用板卡=ESP32"),
         QStringLiteral("[Tampered] "), QStringLiteral("库版本=1.0"), QStringLiteral("[Alpha] "),
         QStringLiteral("库版本=1.0")});
    // Every served file goes into the checksum list, so installs from this server verify each
    // archive.
    QHash<QString, QByteArray> files{
        {QStringLiteral("KU.txt"), catalogue},
        {QStringLiteral("Led.zip"), library(QStringLiteral("Led"), "1.0")},
        {QStringLiteral("Led@0.9.zip"), library(QStringLiteral("Led"), "0.9")},
        {QStringLiteral("Esp.zip"), library(QStringLiteral("Esp"), "1.0")},
        {QStringLiteral("Tampered.zip"), library(QStringLiteral("Tampered"), "1.0")},
        {QStringLiteral("Alpha.zip"), library(QStringLiteral("Beta"), "1.0")}};
    checksums::List sums;
    for (auto it = files.begin(); it != files.end(); ++it) {
        sums.sha256.insert(it.key(), checksums::sha256(it.value()));
        server.serve(QLatin1Char('/') + it.key(), it.value());
    }
    // QHash::insert replaces Tampered.zip's real hash with the hash of other bytes, so the served
    // archive no longer matches its published checksum.
    sums.sha256.insert(QStringLiteral("Tampered.zip"), checksums::sha256("what was published"));
    server.serve(QStringLiteral("/KU.sha256"), checksums::format(sums));
}

// A library whose readme.txt names what it needs.
QByteArray libraryNeeding(const QString& name, const QString& needs)
{
    return zipmaker::build({zipmaker::file(
        name + QStringLiteral("/readme.txt"),
        testing::toGbk(
            QStringLiteral("[%1]\r\n库名=%1\r\n库版本=1.0\r\n依赖库=%2\r\n").arg(name, needs)))});
}

// A folder server where A needs B and C, C needs B, and Lost needs a library nobody lists.
void makeServerWithDependencies(const QString& folder)
{
    // Several dependencies are joined with 、 in both the readme and the catalogue; an empty
    // QString means no 依赖库 line at all.
    const QList<QPair<QString, QString>> libraries{
        {QStringLiteral("A"), QStringLiteral("B、C")},
        {QStringLiteral("B"), QString()},
        {QStringLiteral("C"), QStringLiteral("B")},
        {QStringLiteral("Lost"), QStringLiteral("Gone")}};
    QStringList lines{QStringLiteral("公告：x")};
    // Each library gets its catalogue section and its archive. Gone gets neither, so Lost's
    // dependency cannot be resolved.
    for (const auto& [name, needs] : libraries) {
        lines << QStringLiteral("[%1] ").arg(name) << QStringLiteral("库版本=1.0");
        if (!needs.isEmpty())
            lines << QStringLiteral("依赖库=") + needs;
        testing::writeFile(folder + QLatin1Char('/') + name + QStringLiteral(".zip"),
                           libraryNeeding(name, needs));
    }
    testing::writeFile(folder + QStringLiteral("/KU.txt"), testing::catalogueText(lines));
}

// A signed web server for kits: 舵机 2.0, Led 1.0, Tampered (its archive differs from the
// published checksum) and the shared example blink01.
void serveSignedKitSource(HttpServer& server, const testing::TestSigner& signer)
{
    const QByteArray catalogue = testing::catalogueText(
        {QStringLiteral("公告：x"), QStringLiteral("分享示例：Blink示例[blink01]"),
         QStringLiteral("[舵机] "), QStringLiteral("库名=舵机"), QStringLiteral("库版本=2.0"),
         QStringLiteral("[Led] "), QStringLiteral("库名=Led"), QStringLiteral("库版本=1.0"),
         QStringLiteral("[Tampered] "), QStringLiteral("库名=Tampered"),
         QStringLiteral("库版本=1.0")});
    // blink01.zip matches the shared-example line of the catalogue and holds one .mix file.
    const QHash<QString, QByteArray> files{
        {QStringLiteral("KU.txt"), catalogue},
        {QStringLiteral("舵机.zip"), library(QStringLiteral("舵机"), "2.0")},
        {QStringLiteral("Led.zip"), library(QStringLiteral("Led"), "1.0")},
        {QStringLiteral("Tampered.zip"), library(QStringLiteral("Tampered"), "1.0")},
        {QStringLiteral("blink01.zip"),
         zipmaker::build({zipmaker::file(QStringLiteral("Blink示例.mix"), "<xml/>")})}};
    checksums::List sums;
    for (auto it = files.begin(); it != files.end(); ++it) {
        sums.sha256.insert(it.key(), checksums::sha256(it.value()));
        server.serve(QLatin1Char('/') + it.key(), it.value());
    }
    // As in serveAgreementCases, Tampered.zip's entry is overwritten after all real hashes are in.
    sums.sha256.insert(QStringLiteral("Tampered.zip"), checksums::sha256("what was published"));
    const QByteArray sumsText = checksums::format(sums);
    server.serve(QStringLiteral("/KU.sha256"), sumsText);
    // The signature is made over the exact checksum text that is served, so a client holding
    // signer's public key can check the list before trusting any archive hash in it.
    server.serve(QStringLiteral("/KU.sha256.minisig"), signer.sign(sumsText));
}

struct Run
{
    // -1 marks a run that did not end normally (killed, crashed or timed out); run() sets the same
    // value.
    int status = -1;
    QString out;
    QString err;
};

// A library server folder that corvalen-ku builds, and rebuilds as libraries are published.
struct PublishedServer
{
    // source is the tree that ku::build reads and out is the server folder it writes; both live in
    // `work` and are removed with it.
    QTemporaryDir work;
    QString source = work.filePath(QStringLiteral("src"));
    QString out = work.filePath(QStringLiteral("server"));

    PublishedServer()
    {
        testing::writeFile(source + QStringLiteral("/header.txt"),
                           QStringLiteral("公告=x\n库更新=2026年12月10日\n").toUtf8());
    }
    // Writes the library's readme and xml into source, overwriting any earlier version there, then
    // rebuilds the whole server folder. Which older archives stay in out depends on ku::build and
    // `keep`; syncFromKeptCopy passes 0. Returns false, after logging the build errors, when the
    // build fails.
    bool publish(const QString& name, const QString& version, const QString& needs = QString(),
                 int keep = ku::BuildOptions().keep)
    {
        // %3 is the 依赖库 line, or nothing when `needs` is empty; the readme is GBK with CR LF
        // endings like the other archives here.
        testing::writeFile(source + QLatin1Char('/') + name + QStringLiteral("/readme.txt"),
                           testing::toGbk(QStringLiteral("[%1]\r\n库名=%1\r\n库版本=%2\r\n%3")
                                              .arg(name, version,
                                                   needs.isEmpty() ? QString()
                                                                   : QStringLiteral("依赖库=") + needs)));
        testing::writeFile(source + QLatin1Char('/') + name + QLatin1Char('/') + name +
                               QStringLiteral(".xml"),
                           "<xml/>");
        ku::BuildOptions options;
        options.keep = keep;
        const ku::BuildResult built = ku::build(source, out, options);
        if (!built.ok)
            qWarning() << built.errors;
        return built.ok;
    }
};

} // namespace

class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void boards();
    void listShowsStatuses();
    void catalogueNotKeptIsUsedAndSaid();
    void installGoodAndBad();
    void updateInstallsWhatIsOutdated();
    void overHttp();
    void removeMovesLibrariesAway();
    void refusals_data();
    void refusals();
    void windowAndCommandLineAgree_data();
    void windowAndCommandLineAgree();
    void unwritableBoardFolderAgrees();
    void boardFitNeedsForce();
    void helpAndErrors_data();
    void helpAndErrors();
    void helpComesFromTheVerbs_data();
    void helpComesFromTheVerbs();
    void severalServers_data();
    void severalServers();
    void pipesInAFolderServerAreRefused_data();
    void pipesInAFolderServerAreRefused();
    void dependencies_data();
    void dependencies();
    void jsonOutput();
    void rollback();
    void mirror_data();
    void mirror();
    void mirrorOfABoardAfterARollback_data();
    void mirrorOfABoardAfterARollback();
    void kitServesAnotherMachine();
    void versionsHoldsAndWithdrawals();
    void classSetExportCheckSync();
    void classSetCheckAgreesAndRestores();
    void kitCarriesTheBoardsVersions();
    void syncKilledAndRerun();
    void oneConnectionAtATime();
    void syncFromKeptCopy_data();
    void syncFromKeptCopy();

private:
    // Runs the built CLI as a child process whose own folder is m_program's. It collects the exit
    // status and both outputs with CR removed.
    Run run(const QStringList& arguments);
    // The same verbs in this process: no program started.
    Run runInProcess(const QStringList& arguments);

    // Recreated by init() for every test; kitServesAnotherMachine replaces m_program partway
    // through to act as a second PC.
    std::unique_ptr<testing::TempProgram> m_program;
    std::unique_ptr<testing::TempVarnoa> m_varnoa;
    // Lives as long as the test object, so init() empties it between tests. Besides the folder
    // server, it holds scratch files such as lesson.txt and kits.
    QTemporaryDir m_server;
};

Run TestCli::runInProcess(const QStringList& arguments)
{
    Run result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    // cli::run gets the same arguments and program folder that the child would, so help and usage
    // errors can be checked without starting a process.
    result.status = cli::run(arguments, m_program->folder(), out, err);
    // The streams write into result's strings; flushing here moves any buffered text into them
    // before they are returned.
    out.flush();
    err.flush();
    return result;
}

Run TestCli::run(const QStringList& arguments)
{
    // The program's own folder holds the data folder, as an installed copy has it.
    const QString exe =
        m_program->folder() + QLatin1Char('/') + QFileInfo(QStringLiteral(CORVALEN_CLI)).fileName();
    // QFile::copy does not overwrite, so the copy is made once per program folder; each new
    // TempProgram gets its own copy.
    if (!QFileInfo::exists(exe))
        QFile::copy(QStringLiteral(CORVALEN_CLI), exe);
    QProcess process;
    // Built from the current environment at each call, so a variable that a test set with qputenv
    // (such as XDG_DATA_HOME) reaches the child.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY")); // no display needed
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(env);
    // The event loop keeps running: a loopback server of this test answers meanwhile.
    QEventLoop loop;
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    process.start(exe, arguments);
    // A two-minute cap: if the child hangs, the loop still quits and the result is read from
    // whatever was written.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    Run result;
    // A crash or kill gives -1, the same value a Run starts with.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Dropping CR lets output from a Windows build compare equal to the \n-only texts the tests
    // expect.
    result.out = QString::fromUtf8(process.readAllStandardOutput()).remove(QLatin1Char('\r'));
    result.err = QString::fromUtf8(process.readAllStandardError()).remove(QLatin1Char('\r'));
    return result;
}

void TestCli::init()
{
    m_program = std::make_unique<testing::TempProgram>();
    m_varnoa = std::make_unique<testing::TempVarnoa>();
    m_varnoa->addBoard(QStringLiteral("uno"));
    m_varnoa->addBoard(QStringLiteral("esp32"));
    // Emptied and remade because m_server is not recreated for each test; otherwise a test that
    // rewrote KU.txt or added files would affect the next one.
    QDir(m_server.path()).removeRecursively();
    QDir().mkpath(m_server.path());
    makeServer(m_server.path());
    // These settings point the CLI at the host installation and at the folder server; tests that
    // need another server overwrite kuDizhi.
    m_program->setSetting(QStringLiteral("varnoa"), m_varnoa->exe());
    m_program->setSetting(QStringLiteral("kuDizhi"), testing::native(m_server.path()));
}

void TestCli::boards()
{
    const Run r = run({QStringLiteral("boards")});
    QCOMPARE(r.status, 0);
    // Boards are added uno first, yet the expected output lists them in name order, one per line.
    QCOMPARE(r.out, QStringLiteral("esp32\nuno\n"));
}

void TestCli::listShowsStatuses()
{
    // 舵机 1.0 is older than the catalogue's 2.0, Led matches it, and Broken is absent, which gives
    // one row for each status.
    m_varnoa->addLibrary(QStringLiteral("uno"), QStringLiteral("舵机"), QStringLiteral("1.0"));
    m_varnoa->addLibrary(QStringLiteral("uno"), QStringLiteral("Led"), QStringLiteral("1.0"));
    const Run r = run({QStringLiteral("list"), QStringLiteral("--board"), QStringLiteral("uno")});
    QCOMPARE(r.status, 0);
    // Rows follow catalogue order, not name order; a library that is not installed leaves the last
    // column empty after its tab.
    QCOMPARE(r.out, QStringLiteral("库名\t网络版本\t状态\t本机版本\n"
                                   "舵机\t2.0\t可更新\t1.0\nLed\t1.0\t已安装\t1.0\nBroken\t1.0\t未安装\t\n"));
}

// A data folder this account cannot write: the checked catalogue is used all the same, and
// the user is told it is not kept (the window does the same).
void TestCli::catalogueNotKeptIsUsedAndSaid()
{
    const QString ku = m_program->folder() + QStringLiteral("/Halvik/ku");
    // A 1024 KB tmpfs over the data folder's ku directory; makeReadOnly() fails unless it was
    // mounted, hence the skip.
    testing::TmpfsMount mount(ku, 1024);
    if (!mount.makeReadOnly())
        QSKIP("needs root on Linux to mount a read-only file system");
    const Run r = run({QStringLiteral("list")});
    QCOMPARE(r.status, 0);
    // Without --board the listing has only the name and server-version columns.
    QCOMPARE(r.out, QStringLiteral("库名\t网络版本\n舵机\t2.0\nLed\t1.0\nBroken\t1.0\n"));
    QVERIFY2(r.err.contains(QStringLiteral("注意：无法保存库列表缓存【%1】：请检查该文件夹的写入"
                                           "权限和磁盘空间，下次启动时将显示原有的库列表")
                                .arg(testing::native(ku + QStringLiteral("/Ku.txt")))),
             qPrintable(r.err));
}

void TestCli::installGoodAndBad()
{
    const Run r = run({QStringLiteral("install"), QStringLiteral("舵机"), QStringLiteral("Broken"),
                       QStringLiteral("Led"), QStringLiteral("--board"), QStringLiteral("uno")});
    // One failure makes the exit status 1 while the other names are still installed, each reported
    // on its own line in the order given.
    QCOMPARE(r.status, 1);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("已安装\t舵机"));
    QVERIFY2(lines[1].startsWith(QStringLiteral("失败\tBroken\t解压失败")), qPrintable(lines[1]));
    QCOMPARE(lines[2], QStringLiteral("已安装\tLed"));
    const QString thirdParty = m_varnoa->thirdParty(QStringLiteral("uno"));
    QVERIFY(QFileInfo::exists(thirdParty + QStringLiteral("/舵机/舵机.xml")));
    QVERIFY(QFileInfo::exists(thirdParty + QStringLiteral("/Led/Led.xml")));
    // The broken archive leaves no folder behind.
    QVERIFY(!QFileInfo::exists(thirdParty + QStringLiteral("/Broken")));
    // The window's cache is refreshed as the window would.
    QVERIFY(testing::readFile(m_program->cacheFile()).contains("Broken"));
}

void TestCli::updateInstallsWhatIsOutdated()
{
    m_varnoa->addLibrary(QStringLiteral("uno"), QStringLiteral("舵机"), QStringLiteral("1.0"));
    // Only 舵机 is installed, so update touches only it; Led is in the catalogue but not installed,
    // and update leaves it out.
    const Run r = run({QStringLiteral("update"), QStringLiteral("--board"), QStringLiteral("uno")});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("已更新\t舵机\t1.0 → 2.0\n"));
    QVERIFY(testing::readFile(m_varnoa->thirdParty(QStringLiteral("uno")) +
                              QStringLiteral("/舵机/readme.txt"))
                .contains("2.0"));
}

void TestCli::overHttp()
{
    HttpServer server;
    // Serves the files the folder server holds, so the same catalogue and archives are reachable
    // over HTTP for --server.
    for (const QString& name : QDir(m_server.path()).entryList(QDir::Files))
        server.serve(QLatin1Char('/') + name, testing::readFile(m_server.filePath(name)));
    const Run r = run({QStringLiteral("install"), QStringLiteral("Led"), QStringLiteral("--board"),
                       QStringLiteral("esp32"), QStringLiteral("--server"), server.base()});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("已安装\tLed\n"));
    // --server overrides kuDizhi; one hit on the archive shows it was fetched from this server,
    // once.
    QCOMPARE(server.hits(QStringLiteral("/Led.zip")), 1);
}

void TestCli::removeMovesLibrariesAway()
{
    m_varnoa->addLibrary(QStringLiteral("uno"), QStringLiteral("Led"), QStringLiteral("1.0"));
    QTemporaryDir home; // the child's trash, never the user's
    // Set in this process before run(), which copies the environment into the child, and unset
    // right after so that later tests are unaffected.
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    const Run r = run({QStringLiteral("remove"), QStringLiteral("Led"), QStringLiteral("Gone"),
                       QStringLiteral("--board"), QStringLiteral("uno")});
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(r.status, 1);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith(QStringLiteral("已卸载\tLed\t")));
    // Gone was never installed: its failure line sets status 1 but does not stop Led's removal.
    QVERIFY(lines[1].startsWith(QStringLiteral("失败\tGone\t")));
    QVERIFY(
        !QFileInfo::exists(m_varnoa->thirdParty(QStringLiteral("uno")) + QStringLiteral("/Led")));
}

void TestCli::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Each row must exit with status 2, write nothing on standard output and name the problem on
    // standard error, as refusals() checks.
    QTest::newRow("no command") << QStringList{} << QStringLiteral("缺少命令");
    QTest::newRow("unknown command") << QStringList{"frob"} << QStringLiteral("frob");
    QTest::newRow("unknown option") << QStringList{"list", "--fast"} << QStringLiteral("--fast");
    QTest::newRow("install without board")
        << QStringList{"install", "Led"} << QStringLiteral("--board");
    QTest::newRow("missing board")
        << QStringList{"install", "Led", "--board", "nano"} << QStringLiteral("找不到板卡");
    // '..' is refused as a board it cannot find; it is not used as a path.
    QTest::newRow("unsafe board") << QStringList{"install", "Led", "--board", ".."}
                                  << QStringLiteral("找不到板卡");
    QTest::newRow("bad host") << QStringList{"boards", "--host", "/nowhere/Varnoa.exe"}
                              << QStringLiteral("Varnoa 路径无效");
    // The message names the folder server's catalogue path with native separators.
    QTest::newRow("server folder missing")
        << QStringList{"install", "Led", "--board", "uno", "--server", "/no/such/folder/"}
        << QStringLiteral("找不到离线库包【%1】，请插入U盘或检查路径")
               .arg(QDir::toNativeSeparators(QStringLiteral("/no/such/folder/KU.txt")));
}

void TestCli::windowAndCommandLineAgree_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("board");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("reason"); // in both the result line and the window's message
    QTest::addColumn<QString>("version"); // chosen (Led@0.9, the panel's choice); empty: current
    // The rows cover a success, a chosen older version, a board mismatch, a checksum mismatch, an
    // archive with the wrong top folder, and a board created without a libraries folder.
    QTest::newRow("good") << "Led"
                          << "uno" << true << "" << "";
    // A chosen older version ends held, so the hold check below expects 0.9 here and an empty
    // value in every other row.
    QTest::newRow("older version, held") << "Led"
                                         << "uno" << true << "0.9" << "0.9";
    QTest::newRow("mis-fit board") << "Esp"
                                   << "uno" << false << "不符" << "";
    QTest::newRow("tampered archive") << "Tampered"
                                      << "uno" << false << "Tampered.zip 的校验值不符" << "";
    QTest::newRow("mis-packed archive")
        << "Alpha"
        << "uno" << false << "压缩包里没有【Alpha】文件夹（有：Beta）" << "";
    QTest::newRow("board without a libraries folder") << "Led"
                                                      << "microbit" << true << "" << "";
}

void TestCli::windowAndCommandLineAgree()
{
    QFETCH(QString, library);
    QFETCH(QString, board);
    QFETCH(bool, installed);
    QFETCH(QString, reason);
    QFETCH(QString, version);
    // The window and the CLI use separate installations (f.varnoa and m_varnoa) and separate
    // program folders but one server, so each front end starts from the same state.
    testing::WindowFixture f;
    serveAgreementCases(f.server);
    // Both installations get the same boards; microbit gets no libraries folder, which the
    // successful install must create.
    for (testing::TempVarnoa* varnoa : {&f.varnoa, m_varnoa.get()}) {
        varnoa->addBoard(QStringLiteral("uno"));
        varnoa->addBoard(QStringLiteral("microbit"), false);
    }

    const Run r = run({QStringLiteral("install"),
                       version.isEmpty() ? library : library + QLatin1Char('@') + version,
                       QStringLiteral("--board"), board, QStringLiteral("--server"),
                       f.server.base()});
    QCOMPARE(r.status, installed ? 0 : 1);
    QVERIFY2(r.out.startsWith(installed ? QStringLiteral("已安装\t") : QStringLiteral("失败\t")),
             qPrintable(r.out));
    // An empty reason is contained in any output, so successful rows check only the status and the
    // prefix.
    QVERIFY2(r.out.contains(reason), qPrintable(r.out));

    // The fixture was built with no boards, so the board is added to the combo box by hand before
    // the catalogue is fetched.
    f.form->Combo2->addItem(board);
    f.form->Combo2->setCurrentText(board);
    f.form->catalogue().setCatalogueUrl(f.server.base() + QStringLiteral("KU.txt"));
    f.form->catalogue().refreshCatalogue();
    testing::waitForCatalogue(*f.form);
    // Forgets the boxes shown while loading, so that only the install's messages are checked
    // below.
    f.boxes.clear();
    const int row = f.form->List2->libraries().rowOf(library);
    QVERIFY(row >= 0);
    f.form->List2->setCurrentRow(row);
    if (!version.isEmpty()) {
        // The panel offers the server's versions, current first; the user picks one.
        QVERIFY(!f.form->VersionChoice->isHidden());
        QCOMPARE(f.form->VersionChoice->itemText(0), QStringLiteral("1.0（最新）"));
        f.form->VersionChoice->setFocus();
        // Moves down one item per key press, as a user would, until the item whose data is the
        // wanted version is current.
        while (f.form->VersionChoice->currentData().toString() != version)
            QTest::keyClick(f.form->VersionChoice, Qt::Key_Down);
    }
    f.boxes.answer(platform::MsgAnswer::Ok);     // the confirmation (or "no" to a board question)
    f.boxes.answer(platform::MsgAnswer::Cancel); // Varnoa is not started
    f.form->networkInstall().Command6_Click();
    testing::waitForInstall(*f.form);
    const QString shown = f.boxes.texts().join(QLatin1Char('\n'));
    if (!version.isEmpty())
        QVERIFY2(shown.contains(QStringLiteral("是否确定将【%1】%2 版加入到【%3】库中？")
                                    .arg(library, version, board)),
                 qPrintable(shown));
    // The success box starts with kInstalled; whether it was shown must match the row's
    // expectation.
    QCOMPARE(!f.boxes.texts().filter(QRegularExpression(QStringLiteral("^安装成功"))).isEmpty(), installed);
    QVERIFY2(shown.contains(reason), qPrintable(shown));

    // Both installations must end alike: the xml is present only on success, there is never a Beta
    // folder from the mis-packed archive, the installed version matches, and a hold exists only
    // when a version was chosen.
    for (testing::TempVarnoa* varnoa : {&f.varnoa, m_varnoa.get()}) {
        const QString thirdParty = varnoa->thirdParty(board);
        QCOMPARE(QFileInfo::exists(thirdParty + QLatin1Char('/') + library + QLatin1Char('/') +
                                   library + QStringLiteral(".xml")),
                 installed);
        QVERIFY(!QFileInfo::exists(thirdParty + QStringLiteral("/Beta")));
        if (installed)
            QCOMPARE(libraryops::installedVersion(thirdParty, library).value_or(QString()),
                     version.isEmpty() ? QStringLiteral("1.0") : version);
        // An older version chosen is held, by either front end.
        QCOMPARE(holds::read(thirdParty).value(library), version);
    }
}

// A board folder this account cannot write: both front ends say so before any download,
// naming the folder; the command line exits with its own code, not a network failure's.
void TestCli::unwritableBoardFolderAgrees()
{
    testing::WindowFixture f;
    serveAgreementCases(f.server);
    f.varnoa.addBoard(QStringLiteral("uno"));
    m_varnoa->addBoard(QStringLiteral("uno"));
    // A 256 KB read-only tmpfs over each board's libraries folder, one for each front end; both
    // must be made read-only or the test is skipped.
    testing::TmpfsMount cli(m_varnoa->thirdParty(QStringLiteral("uno")), 256);
    testing::TmpfsMount window(f.varnoa.thirdParty(QStringLiteral("uno")), 256);
    if (!cli.makeReadOnly() || !window.makeReadOnly())
        QSKIP("needs root on Linux to mount a read-only file system");
    const QString library = QStringLiteral("Led");
    const Run r = run({QStringLiteral("install"), library, QStringLiteral("--board"),
                       QStringLiteral("uno"), QStringLiteral("--server"), f.server.base()});
    // Status 3 sets this refusal apart from the per-library failure status 1.
    QCOMPARE(r.status, 3);
    // Each front end names its own installation's folder, with native separators.
    const QString said = QStringLiteral("没有写入【%1】的权限");
    QVERIFY2(r.out.contains(said.arg(testing::native(m_varnoa->thirdParty(QStringLiteral("uno"))))),
             qPrintable(r.out));

    f.form->Combo2->addItem(QStringLiteral("uno"));
    f.form->Combo2->setCurrentText(QStringLiteral("uno"));
    f.form->catalogue().setCatalogueUrl(f.server.base() + QStringLiteral("KU.txt"));
    f.form->catalogue().refreshCatalogue();
    testing::waitForCatalogue(*f.form);
    f.boxes.clear();
    f.form->List2->setCurrentRow(f.form->List2->libraries().rowOf(library));
    f.boxes.answer(platform::MsgAnswer::Ok);
    f.form->networkInstall().Command6_Click();
    testing::waitForInstall(*f.form);
    QVERIFY2(f.boxes.texts().join('|').contains(
                 said.arg(testing::native(f.varnoa.thirdParty(QStringLiteral("uno"))))),
             qPrintable(f.boxes.texts().join('|')));
    // The server is shared, so no hit on Led.zip shows that neither front end downloaded anything
    // before refusing.
    QCOMPARE(f.server.hits(QStringLiteral("/Led.zip")), 0);
}

void TestCli::boardFitNeedsForce()
{
    // Rewrites the folder server's catalogue with Led alone, limited by 适用板卡.
    testing::writeFile(m_server.filePath(QStringLiteral("KU.txt")),
                       testing::catalogueText({QStringLiteral("公告：x"), QStringLiteral("[Led] "),
                                               QStringLiteral("库版本=1.0"),
                                               QStringLiteral("适用板卡=Arduino UNO")}));
    // "Arduino UNO" names the board folder "arduino_uno".
    m_varnoa->addBoard(QStringLiteral("arduino_uno"));
    // The catalogue's board name fits arduino_uno, so this install needs no --force.
    const Run fits = run({QStringLiteral("install"), QStringLiteral("Led"),
                          QStringLiteral("--board"), QStringLiteral("arduino_uno")});
    QCOMPARE(fits.status, 0);
    const Run refused = run({QStringLiteral("install"), QStringLiteral("Led"),
                             QStringLiteral("--board"), QStringLiteral("esp32")});
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.out.contains(QStringLiteral("不符")), qPrintable(refused.out));
    QVERIFY(
        !QFileInfo::exists(m_varnoa->thirdParty(QStringLiteral("esp32")) + QStringLiteral("/Led")));
    const Run forced =
        run({QStringLiteral("install"), QStringLiteral("Led"), QStringLiteral("--board"),
             QStringLiteral("esp32"), QStringLiteral("--force")});
    QCOMPARE(forced.status, 0);
    QVERIFY(QFileInfo::exists(m_varnoa->thirdParty(QStringLiteral("esp32")) +
                              QStringLiteral("/Led/Led.xml")));
}

void TestCli::helpAndErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // Each row gives the exit status and one text that standard output must contain and one that
    // standard error must contain; an empty text is contained in anything.
    QTest::newRow("help") << QStringList{"--help"} << 0 << "用法"
                          << "";
    QTest::newRow("help names the recycle folder natively")
        << QStringList{"-h"} << 0 << QDir::toNativeSeparators(QStringLiteral("Halvik/ku/Huishou"))
        << "";
    // The bad option is reported even though -h follows it, so asking for help does not hide the
    // error.
    QTest::newRow("a mistake before -h still counts")
        << QStringList{"install", "--bogus", "-h"} << 2 << ""
        << "--bogus";
    QTest::newRow("unknown option named") << QStringList{"list", "--colour"} << 2 << ""
                                          << "无法识别的参数：--colour";
    QTest::newRow("unknown single-dash option named") << QStringList{"list", "-x"} << 2 << ""
                                                      << "无法识别的参数：-x";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "corvalen-cli "
                             << "";
    QTest::newRow("unknown command") << QStringList{"fly"} << 2 << ""
                                     << "无法识别的命令：fly\n见 corvalen-cli --help\n";
    QTest::newRow("install without a name")
        << QStringList{"install"} << 2 << ""
        << "install 缺少库名，例如：corvalen-cli install 舵机驱动\n见 corvalen-cli --help\n";
    QTest::newRow("list given names") << QStringList{"list", "Led"} << 2 << ""
                                      << "list 不接受库名：Led\n";
    QTest::newRow("mirror without its folder") << QStringList{"mirror"} << 2 << ""
                                               << "请用 --to 指定离线库包的文件夹";
    // --force is not taken as --board's value; the error names --board.
    QTest::newRow("option without its value")
        << QStringList{"list", "--board", "--force"} << 2 << ""
        << "--board";
}

void TestCli::helpComesFromTheVerbs_data()
{
    QTest::addColumn<QString>("verb");   // the start of the verb's line
    QTest::addColumn<QString>("option"); // an option line under it; empty: none
    // Verb lines are indented two spaces, and each verb's option lines four spaces beneath it.
    QTest::newRow("install") << "  install 库名... --board 板卡" << "    --no-deps";
    QTest::newRow("update") << "  update --board 板卡" << "    --force";
    QTest::newRow("remove") << "  remove 库名... --board 板卡" << "    --force";
    QTest::newRow("mirror") << "  mirror --to 文件夹" << "    --to 文件夹";
    QTest::newRow("set export") << "  set export --board 板卡" << "    --to 文件";
    QTest::newRow("set sync") << "  set sync 清单" << "    --dry-run";
    QTest::newRow("rollback") << "  rollback 库名 --board 板卡" << "";
    QTest::newRow("hold") << "  hold 库名 --board 板卡" << "";
    QTest::newRow("boards") << "  boards" << "";
    QTest::newRow("list") << "  list [--board 板卡]" << "";
}

// Every verb is in the help with its own options under it; the descriptions stand in one
// column, Chinese characters counted as two.
void TestCli::helpComesFromTheVerbs()
{
    QFETCH(QString, verb);
    QFETCH(QString, option);
    const QStringList lines = run({QStringLiteral("--help")}).out.split(QLatin1Char('\n'));
    qsizetype at = -1;
    // The first line that starts with the verb text is the verb's line; any later match is
    // ignored.
    for (qsizetype i = 0; i < lines.size() && at < 0; ++i) {
        if (lines[i].startsWith(verb))
            at = i;
    }
    QVERIFY2(at >= 0, qPrintable(verb));
    if (!option.isEmpty()) {
        bool found = false;
        // Only the indented block right under the verb is searched, so an option of the next verb
        // cannot satisfy this one; the added space keeps the option from matching a longer name
        // that starts the same way.
        for (qsizetype i = at + 1; i < lines.size() && lines[i].startsWith(QLatin1String("    ")); ++i)
            found = found || lines[i].startsWith(option + QLatin1Char(' '));
        QVERIFY2(found, qPrintable(option));
    }
    // "  boards" + spaces to column 33: the description starts there.
    if (verb == QLatin1String("  boards"))
        QCOMPARE(lines[at], QStringLiteral("  boards                         列出 Varnoa 安装中的板卡"));
    if (verb == QLatin1String("  hold 库名 --board 板卡"))
        QCOMPARE(lines[at].indexOf(QStringLiteral("锁定")), 33 - 4); // 库名, 板卡: 4 wide, 2 more each
}

void TestCli::helpAndErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // In process: these cases need neither a server nor a child process.
    const Run r = runInProcess(arguments);
    QCOMPARE(r.status, status);
    QVERIFY2(r.out.contains(out), qPrintable(r.out));
    // A usage error (status 2) may hold at most two newlines, the message and the pointer to
    // --help, and never the usage text.
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    // A usage error is one line and where to read more, never the whole help.
    if (status == 2)
        QVERIFY2(r.err.count(QLatin1Char('\n')) <= 2 && !r.err.contains(QStringLiteral("用法")),
                 qPrintable(r.err));
}

void TestCli::severalServers_data()
{
    QTest::addColumn<QString>("first"); // "dead", "no archive", "tampered archive"
    QTest::newRow("dead first address") << "dead";
    QTest::newRow("archive missing on the first") << "no archive";
    QTest::newRow("archive damaged on the first") << "tampered archive";
}

void TestCli::severalServers()
{
    QFETCH(QString, first);
    // mirror is tried first. public_ always holds a good Led.zip and comes second in the
    // ';'-separated --server list.
    HttpServer mirror, public_;
    const QByteArray catalogue = testing::readFile(m_server.filePath(QStringLiteral("KU.txt")));
    const QByteArray led = testing::readFile(m_server.filePath(QStringLiteral("Led.zip")));
    checksums::List sums;
    sums.sha256.insert(QStringLiteral("KU.txt"), checksums::sha256(catalogue));
    sums.sha256.insert(QStringLiteral("Led.zip"), checksums::sha256(led));
    // Both servers publish the same catalogue and checksums, so an archive from either one is
    // checked against one list.
    for (HttpServer* server : {&mirror, &public_}) {
        server->serve(QStringLiteral("/KU.txt"), catalogue);
        server->serve(QStringLiteral("/KU.sha256"), checksums::format(sums));
    }
    public_.serve(QStringLiteral("/Led.zip"), led);
    // The tampered row gives the first server wrong bytes for Led.zip, which the checksum must
    // reject; the no-archive row serves no Led.zip there at all.
    if (first == QLatin1String("tampered archive"))
        mirror.serve(QStringLiteral("/Led.zip"), "not what was published");
    // The dead row puts refusedBase() first instead of mirror.
    const QString firstBase = first == QLatin1String("dead") ? refusedBase() : mirror.base();
    const Run r = run({QStringLiteral("install"), QStringLiteral("Led"), QStringLiteral("--board"),
                       QStringLiteral("uno"), QStringLiteral("--server"),
                       firstBase + QLatin1Char(';') + public_.base()});
    QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
    QCOMPARE(r.out, QStringLiteral("已安装\tLed\n"));
    // Exactly one hit on public_'s archive: the install fell back to it for the archive.
    QCOMPARE(public_.hits(QStringLiteral("/Led.zip")), 1);
    // When the first server is down, standard error names the server used; otherwise the catalogue
    // came from the first server and public_'s KU.txt was never requested.
    if (first == QLatin1String("dead"))
        QVERIFY2(r.err.contains(QStringLiteral("使用库服务器：") + public_.base()),
                 qPrintable(r.err));
    else
        QCOMPARE(public_.hits(QStringLiteral("/KU.txt")), 0); // the catalogue came from the first
    QVERIFY(QFileInfo::exists(m_varnoa->thirdParty(QStringLiteral("uno")) +
                              QStringLiteral("/Led/Led.xml")));
}

void TestCli::pipesInAFolderServerAreRefused_data()
{
    QTest::addColumn<QString>("pipe");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // on standard output or standard error
    // An archive that is a pipe fails only that library (status 1); a pipe in place of the
    // catalogue, the checksum list or the settings file stops the run with status 2.
    QTest::newRow("catalogue") << "KU.txt" << 2 << "错误代码：-1003（不是普通文件）";
    QTest::newRow("checksums") << "KU.sha256" << 2 << "KU.sha256";
    QTest::newRow("archive") << "Led.zip" << 1 << "错误代码：-1003（不是普通文件）";
    QTest::newRow("settings file") << "config.ini" << 2 << "Varnoa 路径无效";
}

void TestCli::pipesInAFolderServerAreRefused()
{
#ifdef Q_OS_WIN
    QSKIP("named pipes are no files in a folder on Windows");
#else
    QFETCH(QString, pipe);
    QFETCH(int, status);
    QFETCH(QString, message);
    // config.ini selects the program's settings file; the other names are replaced inside the
    // folder server.
    const QString path =
        pipe == QLatin1String("config.ini") ? m_program->settingsFile() : m_server.filePath(pipe);
    QFile::remove(path);
    // mkfifo leaves a named pipe where the file was; the test fails if the pipe cannot be made.
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {path}), 0);
    // Nobody ever writes into the pipe: a reader would wait for ever.
    const Run r = run({QStringLiteral("install"), QStringLiteral("Led"), QStringLiteral("--board"),
                       QStringLiteral("uno")});
    QCOMPARE(r.status, status);
    QVERIFY2((r.out + r.err).contains(message), qPrintable(r.out + r.err));
#endif
}

void TestCli::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run r = run(arguments);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Refusals come before any work, so standard output stays empty.
    QVERIFY(r.out.isEmpty());
}

// Each case runs its commands in order on one board; the last one's result counts.
void TestCli::dependencies_data()
{
    QTest::addColumn<QList<QStringList>>("commands");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QStringList>("installed");
    // B, then C, then A: a library is installed only after what it needs.
    QTest::newRow("install brings what it needs")
        << QList<QStringList>{{"install", "A"}} << 0 << "已安装\tB\n已安装\tC\n已安装\tA\n"
        << QStringList{"A", "B", "C"};
    QTest::newRow("--no-deps") << QList<QStringList>{{"install", "A", "--no-deps"}} << 0
                               << "已安装\tA\n"
                               << QStringList{"A"};
    // Lost needs Gone, which no catalogue lists.
    QTest::newRow("missing dependency refused before download")
        << QList<QStringList>{{"install", "Lost"}} << 1
        << "失败\tLost\t依赖库不在库列表中：【Gone】（Lost 需要）\n"
        << QStringList{};
    // Both A and C need B, and the message names both of them.
    QTest::newRow("removing what another needs is refused")
        << QList<QStringList>{{"install", "A"}, {"remove", "B"}} << 1
        << "失败\tB\t【A、C】依赖【B】，未卸载（用 --force 仍可卸载）\n"
        << QStringList{"A", "B", "C"};
    QTest::newRow("--force removes it")
        << QList<QStringList>{{"install", "A"}, {"remove", "B", "--force"}} << 0 << "已卸载\tB"
        << QStringList{"A", "C"};
    // Removing A leaves B and C, which it brought in.
    QTest::newRow("removing what nothing needs")
        << QList<QStringList>{{"install", "A"}, {"remove", "A"}} << 0 << "已卸载\tA"
        << QStringList{"B", "C"};
}

void TestCli::dependencies()
{
    QFETCH(QList<QStringList>, commands);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QStringList, installed);
    makeServerWithDependencies(m_server.path());
    Run r;
    // Only the last command's Run is kept and checked; the earlier commands only set up the board.
    for (const QStringList& command : commands)
        r = run(command + QStringList{QStringLiteral("--board"), QStringLiteral("uno")});
    QCOMPARE(r.status, status);
    QVERIFY2(r.out.startsWith(out), qPrintable(r.out));
    const QString thirdParty = m_varnoa->thirdParty(QStringLiteral("uno"));
    QStringList there;
    // Collected in this fixed order, so `installed` must be listed in the same order.
    for (const char* const name : {"A", "B", "C", "Lost"}) {
        if (QFileInfo::exists(thirdParty + QLatin1Char('/') + name + QStringLiteral("/readme.txt")))
            there << name;
    }
    QCOMPARE(there, installed);
    // For Lost nothing was downloaded, so the archive folder stays empty.
    if (commands.first().contains(QStringLiteral("Lost")))
        QVERIFY(QDir(m_program->archiveFolder()).isEmpty());
}

void TestCli::jsonOutput()
{
    makeServerWithDependencies(m_server.path());
    // C already at 0.9 makes its row updatable and shows what install does with an outdated
    // dependency.
    m_varnoa->addLibrary(QStringLiteral("uno"), QStringLiteral("C"), QStringLiteral("0.9"));
    const auto parse = [](const Run& r) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(r.out.toUtf8(), &error);
        // Unparsable output or a non-array yields an empty array, which then fails the size checks
        // below.
        return error.error == QJsonParseError::NoError && document.isArray() ? document.array()
                                                                             : QJsonArray();
    };
    const Run listed = run({QStringLiteral("list"), QStringLiteral("--board"),
                            QStringLiteral("uno"), QStringLiteral("--json")});
    QCOMPARE(listed.status, 0);
    const QJsonArray rows = parse(listed);
    QCOMPARE(rows.size(), 4);
    // Rows come in catalogue order (A, B, C, Lost), and every row carries every key, with null
    // where a value does not apply.
    QCOMPARE(rows[0].toObject(), QJsonObject({{"name", "A"},
                                              {"board", "uno"},
                                              {"status", "not-installed"},
                                              {"installed", QJsonValue()},
                                              {"catalogue", "1.0"},
                                              {"result", QJsonValue()},
                                              {"reason", ""},
                                              {"code", QJsonValue()},
                                              {"dependencies", QJsonArray{"B", "C"}},
                                              {"held", QJsonValue()},
                                              {"versions", QJsonArray{"1.0"}},
                                              {"withdrawn", QJsonArray()}}));
    QCOMPARE(rows[2].toObject().value("status"), QJsonValue("updatable"));
    QCOMPARE(rows[2].toObject().value("installed"), QJsonValue("0.9"));

    const Run installed =
        run({QStringLiteral("install"), QStringLiteral("A"), QStringLiteral("Lost"),
             QStringLiteral("--board"), QStringLiteral("uno"), QStringLiteral("--json")});
    QCOMPARE(installed.status, 1);
    const QJsonArray results = parse(installed);
    QStringList summary;
    for (const QJsonValue& value : results) {
        const QJsonObject o = value.toObject();
        // Each result is reduced to its name, result, status and installed version; Lost has no
        // installed version, hence its trailing space.
        summary << o.value("name").toString() + QLatin1Char(' ') + o.value("result").toString() +
                       QLatin1Char(' ') + o.value("status").toString() + QLatin1Char(' ') +
                       o.value("installed").toString();
    }
    // C was installed in an older version: left as it is, A's other dependency comes in.
    QCOMPARE(summary, (QStringList{"B ok installed 1.0", "A ok installed 1.0",
                                   "Lost failed not-installed "}));
    QVERIFY(results[2].toObject().value("reason").toString().contains(QStringLiteral("Gone")));
    // Beside the text for people, a word for scripts.
    QCOMPARE(results[2].toObject().value("code"), QJsonValue("not-installable"));
    // A successful result carries a null code.
    QCOMPARE(results[1].toObject().value("code"), QJsonValue());
}

// An update keeps the version it replaced; rollback puts it back and can be undone.
void TestCli::rollback()
{
    m_varnoa->addLibrary(QStringLiteral("uno"), QStringLiteral("舵机"), QStringLiteral("1.0"));
    const QStringList board{QStringLiteral("--board"), QStringLiteral("uno")};
    // The update keeps the 1.0 it replaced; rollback depends on that kept copy.
    QCOMPARE(run(QStringList{QStringLiteral("update")} + board).status, 0);
    const QString readme =
        m_varnoa->thirdParty(QStringLiteral("uno")) + QStringLiteral("/舵机/readme.txt");
    QVERIFY(testing::readFile(readme).contains("2.0"));

    Run r = run(QStringList{QStringLiteral("rollback"), QStringLiteral("舵机")} + board);
    QCOMPARE(r.status, 0);
    // Rollback prints the version it put back; the note about the hold goes to standard error.
    QCOMPARE(r.out, QStringLiteral("已回退\t舵机\t1.0\n"));
    QVERIFY2(r.err.contains(QStringLiteral("舵机已回退到 1.0 版并锁定；解除锁定后可再次更新")),
             qPrintable(r.err));
    QVERIFY(testing::readFile(readme).contains("1.0"));
    // Held there: the next update leaves it, and says so.
    r = run(QStringList{QStringLiteral("update")} + board);
    QCOMPARE(r.out, QStringLiteral("跳过\t舵机\t已锁定 1.0（解除锁定后可更新）\n"));
    QVERIFY(testing::readFile(readme).contains("1.0"));
    // A second rollback returns to 2.0, undoing the first.
    r = run(QStringList{QStringLiteral("rollback"), QStringLiteral("舵机")} + board);
    QCOMPARE(r.out, QStringLiteral("已回退\t舵机\t2.0\n"));
    QVERIFY(testing::readFile(readme).contains("2.0"));

    // Led was never installed on uno, so there is nothing to roll back.
    r = run(QStringList{QStringLiteral("rollback"), QStringLiteral("Led")} + board);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QStringLiteral("失败\tLed\t【Led】没有安装在【uno】中\n"));
}

void TestCli::mirror_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // sorted lines: 失败 before 已复制
    // Every mirror that gets the catalogue copies it together with the checksum list and its
    // signature.
    const QString catalogueFiles =
        QStringLiteral("已复制\tKU.sha256\n已复制\tKU.sha256.minisig\n已复制\tKU.txt\n");
    // blink01.zip, the catalogue's shared example, is copied in every row, even when no library is
    // named.
    QTest::newRow("everything; the tampered archive is not copied")
        << QStringList{} << 1
        << QStringLiteral("失败\tTampered.zip\tTampered.zip 的校验值不符（文件已损坏或被替换）\n") +
               catalogueFiles +
               QStringLiteral("已复制\tLed.zip\n已复制\tblink01.zip\n已复制\t舵机.zip\n");
    QTest::newRow("named") << QStringList{"舵机"} << 0
                           << catalogueFiles +
                                  QStringLiteral("已复制\tblink01.zip\n已复制\t舵机.zip\n");
    // With --board, the libraries installed on that board (Led, added in mirror()) and the board's
    // set file are copied.
    QTest::newRow("a board's libraries")
        << QStringList{"--board", "uno"} << 0
        << catalogueFiles +
               QStringLiteral("已复制\tLed.zip\n已复制\tblink01.zip\n已复制\t课堂清单-uno.txt\n");
    // An unknown name fails with status 1, but the catalogue files and the shared example are
    // still copied.
    QTest::newRow("unknown name") << QStringList{"Nope"} << 1
                                  << QStringLiteral("失败\tNope.zip\t库列表中没有这个库\n") +
                                         catalogueFiles + QStringLiteral("已复制\tblink01.zip\n");
}

void TestCli::mirror()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    const testing::TestSigner signer;
    HttpServer server;
    serveSignedKitSource(server, signer);
    // kuDizhi and kuGongyao point the CLI at the signed server and its key.
    m_program->setSetting(QStringLiteral("kuDizhi"), server.base());
    m_program->setSetting(QStringLiteral("kuGongyao"), signer.publicKey());
    // Led on uno matters only to the --board row.
    m_varnoa->addLibrary(QStringLiteral("uno"), QStringLiteral("Led"), QStringLiteral("1.0"));
    QTemporaryDir kit;
    const Run r =
        run(QStringList{QStringLiteral("mirror"), QStringLiteral("--to"), kit.path()} + arguments);
    QCOMPARE(r.status, status);
    QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    QCOMPARE(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), out);
    // Only what was copied is there: no temporary names, nothing failed.
    QStringList files = QDir(kit.path()).entryList(QDir::Files | QDir::Hidden);
    QStringList copied;
    for (const QString& line : lines) {
        // mid(4) drops the three-character status word and its tab, leaving the file name.
        if (line.startsWith(QStringLiteral("已复制\t")))
            copied << line.mid(4);
    }
    // Hidden files were listed too, so a leftover temporary file would make the two lists differ.
    files.sort();
    copied.sort();
    QCOMPARE(files, copied);
}

void TestCli::mirrorOfABoardAfterARollback_data()
{
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("led"); // the line about Led.zip
    QTest::newRow("left out, named")
        << false << 1
        << QStringLiteral("失败\tLed.zip\tLed：本机 0.9，库服务器已不再提供这个版本，离线库包中将是 1.0，"
                          "未复制（用 --force 仍可复制）");
    QTest::newRow("--force copies the catalogue's") << true << 0 << QStringLiteral("已复制\tLed.zip");
}

// Led was rolled back to 0.9 on this board, a version the server does not hold: a kit of
// the board could only carry 1.0.
void TestCli::mirrorOfABoardAfterARollback()
{
    QFETCH(bool, force);
    QFETCH(int, status);
    QFETCH(QString, led);
    const testing::TestSigner signer;
    HttpServer server;
    serveSignedKitSource(server, signer);
    m_program->setSetting(QStringLiteral("kuDizhi"), server.base());
    m_program->setSetting(QStringLiteral("kuGongyao"), signer.publicKey());
    // 0.9 is on the board while the server offers only 1.0.
    m_varnoa->addLibrary(QStringLiteral("uno"), QStringLiteral("Led"), QStringLiteral("0.9"));
    QTemporaryDir kit;
    QStringList arguments{QStringLiteral("mirror"), QStringLiteral("--to"), kit.path(),
                          QStringLiteral("--board"), QStringLiteral("uno")};
    if (force)
        arguments << QStringLiteral("--force");
    const Run r = run(arguments);
    QCOMPARE(r.status, status);
    QVERIFY2(r.out.split(QLatin1Char('\n')).contains(led), qPrintable(r.out));
    // Led.zip exists in the kit only when --force was given.
    QCOMPARE(QFileInfo::exists(kit.filePath(QStringLiteral("Led.zip"))), force);
}

// The kit verifies as the server did: checked by hand line by line, rerun without a copy,
// and used as the library server of another machine that has the key.
void TestCli::kitServesAnotherMachine()
{
    const testing::TestSigner signer;
    HttpServer server;
    serveSignedKitSource(server, signer);
    m_program->setSetting(QStringLiteral("kuDizhi"), server.base());
    m_program->setSetting(QStringLiteral("kuGongyao"), signer.publicKey());
    QTemporaryDir kit;
    // Two libraries are named; the shared example comes along too, which makes four checked files
    // counting KU.txt.
    const QStringList mirror{QStringLiteral("mirror"), QStringLiteral("--to"), kit.path(),
                             QStringLiteral("舵机"), QStringLiteral("Led")};
    QCOMPARE(run(mirror).status, 0);

    // As `sha256sum -c KU.sha256` would, for every file the kit holds.
    const QByteArray sums = testing::readFile(kit.filePath(QStringLiteral("KU.sha256")));
    int checked = 0;
    for (const QByteArray& line : sums.split('\n')) {
        // A sha256sum line is 64 hex digits followed by two separator characters, so the name
        // starts at index 66.
        const QString name = QString::fromUtf8(line.mid(66));
        // The list also names files this kit leaves out, such as Tampered.zip; only the files
        // present are checked.
        if (line.isEmpty() || !QFileInfo::exists(kit.filePath(name)))
            continue;
        QCOMPARE(QCryptographicHash::hash(testing::readFile(kit.filePath(name)),
                                          QCryptographicHash::Sha256)
                     .toHex(),
                 line.left(64));
        ++checked;
    }
    QCOMPARE(checked, 4); // KU.txt, 舵机.zip, Led.zip, blink01.zip

    const int archivesBefore = server.hits(QStringLiteral("/Led.zip"));
    // No copy line and no new hit on the archive: files already in the kit that match the list are
    // kept.
    const Run again = run(mirror);
    QCOMPARE(again.status, 0);
    QVERIFY2(!again.out.contains(QStringLiteral("已复制")), qPrintable(again.out));
    QCOMPARE(server.hits(QStringLiteral("/Led.zip")), archivesBefore);

    // Another machine: the kit as its server, the school's key, no way to the web server.
    m_program = std::make_unique<testing::TempProgram>();
    // A fresh program folder acts as the other PC, with new settings, an empty data folder, the
    // kit as its only server, and the same public key.
    m_program->setSetting(QStringLiteral("varnoa"), m_varnoa->exe());
    m_program->setSetting(QStringLiteral("kuDizhi"), testing::native(kit.path()));
    m_program->setSetting(QStringLiteral("kuGongyao"), signer.publicKey());
    const Run installed =
        run({QStringLiteral("install"), QStringLiteral("舵机"), QStringLiteral("Led"),
             QStringLiteral("--board"), QStringLiteral("esp32")});
    QCOMPARE(installed.status, 0);
    QCOMPARE(installed.out, QStringLiteral("已安装\t舵机\n已安装\tLed\n"));
    // A kit altered after it was made is refused there as on the server...
    testing::writeFile(kit.filePath(QStringLiteral("Led.zip")),
                       library(QStringLiteral("Led"), "6.6"));
    // ...unless the archive this PC already holds is the one the kit's list vouches for:
    // that one is installed and the kit's file is not read.
    const QStringList uno{QStringLiteral("--board"), QStringLiteral("uno")};
    // Succeeds even with the altered kit file, because this program folder already holds the
    // archive the list vouches for, from the esp32 install above.
    Run altered = run(QStringList{QStringLiteral("install"), QStringLiteral("Led")} + uno);
    QCOMPARE(altered.status, 0);
    // With that archive gone, the kit's altered file must be read, and its checksum fails.
    QVERIFY(QFile::remove(DataPaths(m_program->folder()).archiveFile(QStringLiteral("Led"))));
    altered = run(QStringList{QStringLiteral("install"), QStringLiteral("Led")} + uno);
    QCOMPARE(altered.status, 1);
}

// A version chosen, held, updated past, withdrawn by the server and replaced: the command
// line against a server folder that corvalen-ku built and rebuilt.
void TestCli::versionsHoldsAndWithdrawals()
{
    // out is both the server folder the CLI reads and the folder ku::withdraw writes to.
    PublishedServer server;
    const QString& out = server.out;
    QVERIFY(server.publish(QStringLiteral("Led"), QStringLiteral("1.0")));
    QVERIFY(server.publish(QStringLiteral("舵机"), QStringLiteral("1.0")));
    QVERIFY(server.publish(QStringLiteral("舵机"), QStringLiteral("2.0"), QStringLiteral("Led")));
    m_program->setSetting(QStringLiteral("kuDizhi"), testing::native(out));
    const QStringList board{QStringLiteral("--board"), QStringLiteral("uno")};
    const QString readme =
        m_varnoa->thirdParty(QStringLiteral("uno")) + QStringLiteral("/舵机/readme.txt");
    // Finds 舵机's row in a JSON listing, or returns an empty object when it is absent.
    const auto servo = [&](const Run& listed) {
        const QJsonArray rows = QJsonDocument::fromJson(listed.out.toUtf8()).array();
        for (const QJsonValue& row : rows) {
            if (row.toObject().value("name").toString() == QStringLiteral("舵机"))
                return row.toObject();
        }
        return QJsonObject();
    };
    const QStringList listJson = QStringList{QStringLiteral("list"), QStringLiteral("--json")} + board;

    // The versions the server holds, current first.
    QCOMPARE(servo(run(listJson)).value("versions").toArray(), (QJsonArray{"2.0", "1.0"}));
    // An older version, with what that version needs (nothing), held at once.
    Run r = run(QStringList{QStringLiteral("install"), QStringLiteral("舵机@1.0")} + board);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("已安装\t舵机\t1.0（已锁定；解除锁定后可再次更新）\n"));
    QVERIFY(testing::readFile(readme).contains("1.0"));
    QVERIFY(!QFileInfo::exists(m_varnoa->thirdParty(QStringLiteral("uno")) + QStringLiteral("/Led")));
    QJsonObject row = servo(run(listJson));
    QCOMPARE(row.value("status"), QJsonValue("held"));
    QCOMPARE(row.value("held"), QJsonValue("1.0"));
    // The text listing shows the server version, the hold and the local version.
    QVERIFY(run(QStringList{QStringLiteral("list")} + board).out.contains(QStringLiteral("舵机\t2.0\t已锁定 1.0\t1.0\n")));
    // update skips it, and says so.
    r = run(QStringList{QStringLiteral("update")} + board);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("跳过\t舵机\t已锁定 1.0（解除锁定后可更新）\n"));
    QVERIFY(testing::readFile(readme).contains("1.0"));
    // Lifted, the next update brings 2.0 with what 2.0 needs.
    QCOMPARE(run(QStringList{QStringLiteral("unhold"), QStringLiteral("舵机")} + board).out,
             QStringLiteral("已解除锁定\t舵机\n"));
    r = run(QStringList{QStringLiteral("update")} + board);
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(QStringLiteral("已更新\t舵机\t1.0 → 2.0\n")), qPrintable(r.out));
    // 2.0 needs Led, so the update brought Led in.
    QVERIFY(QFileInfo::exists(m_varnoa->thirdParty(QStringLiteral("uno")) + QStringLiteral("/Led")));
    // Held again at 2.0, so that the withdrawal below meets a held library.
    QCOMPARE(run(QStringList{QStringLiteral("hold"), QStringLiteral("舵机")} + board).out,
             QStringLiteral("已锁定\t舵机\t2.0\n"));

    // The author withdraws 2.0: held or not, the board shows it and update replaces it.
    QVERIFY(ku::withdraw(out, QStringLiteral("舵机"), QStringLiteral("2.0"), QStringLiteral("舵机抖动")).ok);
    row = servo(run(listJson));
    QCOMPARE(row.value("status"), QJsonValue("withdrawn"));
    QCOMPARE(row.value("reason"), QJsonValue("舵机抖动"));
    QCOMPARE(row.value("withdrawn").toArray(),
             (QJsonArray{QJsonObject{{"version", "2.0"}, {"reason", "舵机抖动"}}}));
    r = run(QStringList{QStringLiteral("update")} + board);
    QCOMPARE(r.status, 0);
    // The withdrawn 2.0 is replaced by 1.0 even though it was held.
    QCOMPARE(r.out, QStringLiteral("已更新\t舵机\t2.0（已撤回：舵机抖动） → 1.0\n"));
    QVERIFY(testing::readFile(readme).contains("1.0"));
    QCOMPARE(servo(run(listJson)).value("status"), QJsonValue("installed"));

    // Only an exact choice installs a withdrawn release, with a warning; a version the
    // server lacks is refused, naming those it has.
    r = run(QStringList{QStringLiteral("install"), QStringLiteral("舵机@2.0")} + board);
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.contains(QStringLiteral("警告：舵机 的 2.0 版已被库服务器撤回（舵机抖动），仍按指定安装")),
             qPrintable(r.err));
    QVERIFY(testing::readFile(readme).contains("2.0"));
    r = run(QStringList{QStringLiteral("install"), QStringLiteral("舵机@3.0")} + board);
    QCOMPARE(r.status, 1);
    // The refusal lists the versions the server does hold.
    QCOMPARE(r.out, QStringLiteral("失败\t舵机\t库服务器没有【舵机】的 3.0 版（有：1.0、2.0）\n"));
}

// A lesson's set exported from one board, checked on another, and the other made to match:
// a dry run first, then the sync (versions up and down, a modified library reinstalled, an
// extra one moved to the recycle folder), and a set the source cannot supply refused
// before anything changes.
void TestCli::classSetExportCheckSync()
{
    PublishedServer server;
    QVERIFY(server.publish(QStringLiteral("Led"), QStringLiteral("1.0")));
    QVERIFY(server.publish(QStringLiteral("舵机"), QStringLiteral("1.0")));
    QVERIFY(server.publish(QStringLiteral("舵机"), QStringLiteral("2.0")));
    QVERIFY(server.publish(QStringLiteral("Bus"), QStringLiteral("1.0")));
    m_program->setSetting(QStringLiteral("kuDizhi"), testing::native(server.out));
    const QStringList uno{QStringLiteral("--board"), QStringLiteral("uno")};
    const QStringList esp{QStringLiteral("--board"), QStringLiteral("esp32")};
    // The teacher's board: 舵机 1.0 and Led.
    QCOMPARE(run(QStringList{"install", QStringLiteral("舵机@1.0"), "Led"} + uno).status, 0);
    // The set file goes in the scratch folder, outside both the server and the installation.
    const QString setFile = m_server.filePath(QStringLiteral("lesson.txt"));
    Run r = run(QStringList{"set", "export", "--to", setFile} + uno);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("已导出\t%1\t2 个库\n").arg(QDir::toNativeSeparators(setFile)));
    const classset::Set exported = classset::parse(testing::readFile(setFile));
    QCOMPARE(exported.entries.size(), 2);
    // Entry 1 is 舵机, after Led; its recorded checksum is that of the server's versioned 1.0
    // archive.
    QCOMPARE(exported.entries[1].name + QLatin1Char('=') + exported.entries[1].version,
             QStringLiteral("舵机=1.0"));
    QCOMPARE(exported.entries[1].sha256, checksums::sha256OfFile(server.out + QStringLiteral("/舵机@1.0.zip")));
    r = run(QStringList{"set", "check", setFile} + uno);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("Led\t一致\n舵机\t一致\n"));

    // A student's board: 舵机 at 2.0, Led edited, Bus left from last term.
    QCOMPARE(run(QStringList{"install", QStringLiteral("舵机"), "Led", "Bus"} + esp).status, 0);
    // Installing without a version gives 舵机 2.0, and overwriting Led.xml makes Led differ from the
    // archive it came from.
    const QString led = m_varnoa->thirdParty(QStringLiteral("esp32")) + QStringLiteral("/Led/Led.xml");
    testing::writeFile(led, "<xml>mine</xml>");
    // Status 1 when the board differs from the set; the results list the set's libraries first,
    // then the extra one.
    r = run(QStringList{"set", "check", setFile, "--json"} + esp);
    QCOMPARE(r.status, 1);
    QStringList results;
    for (const QJsonValue& v : QJsonDocument::fromJson(r.out.toUtf8()).array())
        results << v.toObject().value("name").toString() + QLatin1Char(' ') +
                       v.toObject().value("result").toString() + QLatin1Char(' ') +
                       v.toObject().value("reason").toString();
    QCOMPARE(results, (QStringList{QStringLiteral("Led modified 文件被修改（Led.xml 被修改）"),
                                   QStringLiteral("舵机 other-version 版本不同（本机 2.0，清单 1.0）"),
                                   QStringLiteral("Bus extra 多余（本机 1.0）")}));

    // --prune adds removing the libraries the set lacks; --dry-run only prints the plan.
    r = run(QStringList{"set", "sync", setFile, "--prune", "--dry-run"} + esp);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("将重装\tLed\t1.0（Led.xml 被修改）\n将改版本\t舵机\t2.0 → 1.0\n"
                                   "将移到回收站\tBus\t1.0\n"));
    // The dry run changed nothing: the edited file is still there.
    QCOMPARE(testing::readFile(led), QByteArray("<xml>mine</xml>"));

    QTemporaryDir home; // the child's trash, never the user's
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    r = run(QStringList{"set", "sync", setFile, "--prune"} + esp);
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(r.status, 0);
    // The sync prints its actions and then a check of the board, so the check lines end the
    // output.
    QVERIFY2(r.out.endsWith(QStringLiteral("Led\t一致\n舵机\t一致\n")), qPrintable(r.out));
    QCOMPARE(run(QStringList{"set", "check", setFile} + esp).status, 0);
    QVERIFY(!QFileInfo::exists(m_varnoa->thirdParty(QStringLiteral("esp32")) + QStringLiteral("/Bus")));
    // Moved to the trash or the recycle folder, not deleted.
    QStringList kept;
    // Searches both the child's trash and the program folder; exactly one Bus.xml shows that Bus
    // was moved whole, neither deleted nor duplicated.
    for (const QString& root : {home.path(), m_program->folder()}) {
        QDirIterator it(root, {QStringLiteral("Bus.xml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            kept << it.next();
    }
    QCOMPARE(kept.size(), 1);
    // Held at the set's versions: an update does not move them.
    QCOMPARE(holds::read(m_varnoa->thirdParty(QStringLiteral("esp32"))).value(QStringLiteral("舵机")),
             QStringLiteral("1.0"));

    // A version the source lacks: said first, nothing changed.
    testing::writeFile(setFile, QStringLiteral("舵机 = 0.5\r\nLed = 1.0\r\n").toUtf8());
    // This set is written in UTF-8 with no checksums. No source has 0.5, so sync refuses it before
    // touching the board, and 舵机 stays at 1.0.
    r = run(QStringList{"set", "sync", setFile} + esp);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QStringLiteral("无法恢复\t舵机\t来源没有 0.5 版（有：2.0、1.0）\n"));
    QCOMPARE(libraryops::installedVersion(m_varnoa->thirdParty(QStringLiteral("esp32")),
                                          QStringLiteral("舵机")),
             QStringLiteral("1.0"));
}

// The window's 按课堂清单检查… says what `set check` says, line for line, and its
// 按清单恢复 makes the board match as `set sync` does.
void TestCli::classSetCheckAgreesAndRestores()
{
    PublishedServer published;
    QVERIFY(published.publish(QStringLiteral("Led"), QStringLiteral("1.0")));
    QVERIFY(published.publish(QStringLiteral("舵机"), QStringLiteral("1.0")));
    QVERIFY(published.publish(QStringLiteral("舵机"), QStringLiteral("2.0")));
    testing::WindowFixture f;
    // The fixture's HttpServer serves copies of the built server folder, so the CLI and the window
    // read one server.
    for (const QString& file : QDir(published.out).entryList(QDir::Files))
        f.server.serve(QLatin1Char('/') + file, testing::readFile(published.out + QLatin1Char('/') + file));
    f.varnoa.addBoard(QStringLiteral("uno"));
    // --server and --host point the CLI at the fixture's server and installation instead of its
    // own settings.
    const QStringList uno{QStringLiteral("--board"), QStringLiteral("uno"), QStringLiteral("--server"),
                          f.server.base(), QStringLiteral("--host"), f.varnoa.exe()};
    // The board: 舵机 2.0 and Led with a file changed; the set: 舵机 1.0, Led 1.0.
    QCOMPARE(run(QStringList{"install", QStringLiteral("舵机"), "Led"} + uno).status, 0);
    testing::writeFile(f.varnoa.thirdParty(QStringLiteral("uno")) + QStringLiteral("/Led/Led.xml"), "<x/>");
    const QString setFile = m_server.filePath(QStringLiteral("lesson.txt"));
    testing::writeFile(setFile, testing::toGbk(QStringLiteral("舵机 = 1.0\r\nLed = 1.0\r\n")));
    const Run checked = run(QStringList{"set", "check", setFile} + uno);
    // Status 1: the board differs from the set; this output is the reference for the window's
    // list.
    QCOMPARE(checked.status, 1);

    f.form->Combo2->addItem(QStringLiteral("uno"));
    f.form->Combo2->setCurrentText(QStringLiteral("uno"));
    f.form->catalogue().setCatalogueUrl(f.server.base() + QStringLiteral("KU.txt"));
    f.form->catalogue().refreshCatalogue();
    testing::waitForCatalogue(*f.form);
    // The fake dialog answers the window's file prompt with the set file.
    testing::FakeFileDialog files;
    files.choose(setFile);
    f.form->jianchaQingdan->trigger();
    QDialog* window = f.form->classSets().checkWindow();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("课堂清单检查：uno - Corvalen"));
    auto* list = window->findChild<QListWidget*>();
    QStringList lines;
    // Turns each window line into the CLI's form: 舵机：一致 becomes 舵机\t一致, the name before the first
    // full-width colon and the rest after it.
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text().replace(QStringLiteral("："), QStringLiteral("\t")).section(QLatin1Char('\t'), 0, 0) +
                     QLatin1Char('\t') + list->item(i)->text().section(QStringLiteral("："), 1);
    QCOMPARE(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), checked.out);
    // The list's accessible description sums up how many libraries differ on the board.
    QVERIFY(list->accessibleDescription().startsWith(QStringLiteral("【uno】有 2 个库与课堂清单")));

    // 按清单恢复, confirmed: both libraries as the set says, held there.
    QPushButton* restore = nullptr;
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("按清单恢复"))
            restore = button;
    }
    QVERIFY(restore && restore->isEnabled());
    // Ok answers the restore confirmation whose text is checked below.
    f.boxes.answer(platform::MsgAnswer::Ok);
    QTest::mouseClick(restore, Qt::LeftButton);
    testing::waitForInstall(*f.form);
    QVERIFY2(f.boxes.texts().contains(QStringLiteral(
                 "按课堂清单恢复【uno】：\n改版本 舵机 2.0 → 1.0\n重装 Led 1.0（Led.xml 被修改）")),
             qPrintable(f.boxes.texts().join('|')));
    // The list refreshes after the job ends; this allows up to 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(list->item(0)->text() == QStringLiteral("舵机：一致"), 10000);
    QCOMPARE(list->item(1)->text(), QStringLiteral("Led：一致"));
    // Nothing is left to restore, so the button is disabled.
    QVERIFY(!restore->isEnabled());
    QCOMPARE(run(QStringList{"set", "check", setFile} + uno).status, 0);
    QCOMPARE(holds::read(f.varnoa.thirdParty(QStringLiteral("uno"))).value(QStringLiteral("舵机")),
             QStringLiteral("1.0"));

    // 导出课堂清单… writes what `set export` writes.
    window->close();
    f.boxes.clear();
    // This time the dialog returns a folder, and the window writes the board's set file into it.
    files.choose(m_server.path());
    f.form->daochuQingdan->trigger();
    const QString exported = QDir::toNativeSeparators(m_server.filePath(QStringLiteral("课堂清单-uno.txt")));
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("已导出课堂清单：%1（2 个库）").arg(exported)});
    // Without --to, set export prints the set on standard output.
    const Run cli = run(QStringList{"set", "export"} + uno);
    // The first three bytes of the window's file are skipped and CR is removed before comparing it
    // with the CLI's text.
    QCOMPARE(QString::fromUtf8(testing::readFile(exported).mid(3)).remove(QLatin1Char('\r')), cli.out);
}

// After a rollback, a kit of the board holds the version rolled back to (the server keeps
// it) and the board's set; another PC is restored from the kit alone, with no server.
void TestCli::kitCarriesTheBoardsVersions()
{
    PublishedServer server;
    QVERIFY(server.publish(QStringLiteral("Led"), QStringLiteral("0.9")));
    QVERIFY(server.publish(QStringLiteral("Led"), QStringLiteral("1.0")));
    m_program->setSetting(QStringLiteral("kuDizhi"), testing::native(server.out));
    const QStringList uno{QStringLiteral("--board"), QStringLiteral("uno")};
    QCOMPARE(run(QStringList{"install", "Led"} + uno).status, 0);
    QCOMPARE(run(QStringList{"update"} + uno).status, 0);
    QCOMPARE(run(QStringList{"install", "Led@0.9"} + uno).status, 0); // the lesson's version
    const QString kit = m_server.filePath(QStringLiteral("kit"));
    Run r = run(QStringList{"mirror", "--to", kit} + uno);
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(QStringLiteral("已复制\tLed@0.9.zip\n")), qPrintable(r.out));
    QVERIFY2(r.err.contains(QStringLiteral("离线库包中的库：Led 0.9")), qPrintable(r.err));
    // The kit carries the versioned archive of the board's version, not the current Led.zip.
    QVERIFY(!QFileInfo::exists(kit + QStringLiteral("/Led.zip")));
    const QString setFile = kit + QStringLiteral("/课堂清单-uno.txt");
    // The board's set names 0.9 as Led's version.
    QCOMPARE(classset::parse(testing::readFile(setFile)).entries.value(0).version, QStringLiteral("0.9"));

    // Another PC, no server: the kit and its set restore it.
    m_program->setSetting(QStringLiteral("kuDizhi"), QStringLiteral("http://127.0.0.1:9/"));
    // --from reads archives from the kit; kuDizhi now names a loopback URL this test does not
    // serve.
    r = run({"set", "sync", setFile, "--from", kit, "--board", "esp32"});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.startsWith(QStringLiteral("安装\tLed\t0.9\n")), qPrintable(r.out));
    QCOMPARE(libraryops::installedVersion(m_varnoa->thirdParty(QStringLiteral("esp32")), QStringLiteral("Led")),
             QStringLiteral("0.9"));
}

// A sync killed while it downloads leaves every library whole (the old version or the new),
// and a second run completes it.
void TestCli::syncKilledAndRerun()
{
    PublishedServer published;
    QVERIFY(published.publish(QStringLiteral("Led"), QStringLiteral("1.0")));
    QVERIFY(published.publish(QStringLiteral("舵机"), QStringLiteral("1.0")));
    QVERIFY(published.publish(QStringLiteral("舵机"), QStringLiteral("2.0")));
    HttpServer server;
    for (const QString& file : QDir(published.out).entryList(QDir::Files))
        server.serve(QLatin1Char('/') + file, testing::readFile(published.out + QLatin1Char('/') + file));
    m_program->setSetting(QStringLiteral("kuDizhi"), server.base());
    const QStringList uno{QStringLiteral("--board"), QStringLiteral("uno")};
    // 舵机 starts at 2.0, so the sync has a version to change as well as Led to install.
    QCOMPARE(run(QStringList{"install", QStringLiteral("舵机")} + uno).status, 0);
    const QString setFile = m_server.filePath(QStringLiteral("lesson.txt"));
    testing::writeFile(setFile, QStringLiteral("舵机 = 1.0\r\nLed = 1.0\r\n").toUtf8());

    // The second archive is held back; the run is killed while it waits.
    server.route(QStringLiteral("/Led.zip"),
                 {200, testing::readFile(published.out + QStringLiteral("/Led.zip")),
                  HttpServer::Response::Behaviour::Hold, {}});
    const QString exe =
        m_program->folder() + QLatin1Char('/') + QFileInfo(QStringLiteral(CORVALEN_CLI)).fileName();
    QFile::copy(QStringLiteral(CORVALEN_CLI), exe);
    // Started directly because run() would block until the child ends, and this child must be
    // killed while it waits.
    QProcess sync;
    sync.start(exe, QStringList{"set", "sync", setFile} + uno);
    // The Hold route keeps the Led.zip request open without an answer; held() counts such
    // requests, so 1 means the child is now waiting on it.
    QTRY_COMPARE_WITH_TIMEOUT(server.held(), 1, 60000);
    // kill() ends the child at once, giving it no chance to clean up.
    sync.kill();
    QVERIFY(sync.waitForFinished(30000));
    const QString thirdParty = m_varnoa->thirdParty(QStringLiteral("uno"));
    // Whole, one version or the other; nothing half there.
    const auto version = libraryops::installedVersion(thirdParty, QStringLiteral("舵机"));
    QVERIFY(version == QStringLiteral("1.0") || version == QStringLiteral("2.0"));
    QVERIFY(!QFileInfo::exists(thirdParty + QStringLiteral("/Led")));
    QVERIFY(QFileInfo::exists(thirdParty + QStringLiteral("/舵机/舵机.xml")));

    // Led.zip answers normally again, and release() lets the held request go before the rerun.
    server.route(QStringLiteral("/Led.zip"),
                 {200, testing::readFile(published.out + QStringLiteral("/Led.zip")), {}, {}});
    server.release();
    const Run rerun = run(QStringList{"set", "sync", setFile} + uno);
    QCOMPARE(rerun.status, 0);
    QCOMPARE(run(QStringList{"set", "check", setFile} + uno).status, 0);
}

// An install with its dependencies asks one server one thing at a time: its catalogue,
// the checksum list, then each archive, over one connection (forty PCs must not open
// six each).
void TestCli::oneConnectionAtATime()
{
    PublishedServer published;
    QVERIFY(published.publish(QStringLiteral("Bus"), QStringLiteral("1.0")));
    QVERIFY(published.publish(QStringLiteral("Led"), QStringLiteral("1.0"), QStringLiteral("Bus")));
    QVERIFY(published.publish(QStringLiteral("Top"), QStringLiteral("1.0"), QStringLiteral("Led")));
    HttpServer server;
    for (const QString& file : QDir(published.out).entryList(QDir::Files))
        server.serve(QLatin1Char('/') + file, testing::readFile(published.out + QLatin1Char('/') + file));
    m_program->setSetting(QStringLiteral("kuDizhi"), server.base());
    const Run r = run({QStringLiteral("install"), QStringLiteral("Top"), QStringLiteral("--board"),
                       QStringLiteral("uno")});
    QCOMPARE(r.status, 0);
    // Each of the three archives is fetched once: Top needs Led, which needs Bus.
    QCOMPARE(server.hits(QStringLiteral("/Bus.zip")) + server.hits(QStringLiteral("/Led.zip")) +
                 server.hits(QStringLiteral("/Top.zip")),
             3);
    // mostOpenAtOnce() is the largest number of connections open together, so 1 means each request
    // waited for the one before.
    QCOMPARE(server.mostOpenAtOnce(), 1);
}

// A version the server no longer has comes back from the copy the board kept when it was
// updated, if that copy is still as its install left it, with or without the server.
void TestCli::syncFromKeptCopy_data()
{
    QTest::addColumn<bool>("copyChanged");
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    // With a whole kept copy the plan is the same whether or not the server is up.
    const QString plan = QStringLiteral("将改版本\tLed\t2.0 → 1.0（保留的副本）\n");
    const QString lacking = QStringLiteral("无法恢复\tLed\t来源没有 1.0 版（有：2.0）\n");
    const QString offline = QStringLiteral("无法恢复\tLed\t来源没有 1.0 版（有：无）\n");
    QTest::newRow("whole copy") << false << true << 0 << plan;
    QTest::newRow("whole copy, no server") << false << false << 0 << plan;
    // A changed copy is refused: status 1 naming the server's versions, or status 2 naming none
    // when the server cannot be reached.
    QTest::newRow("copy changed") << true << true << 1 << lacking;
    QTest::newRow("copy changed, no server") << true << false << 2 << offline;
}

void TestCli::syncFromKeptCopy()
{
    QFETCH(bool, copyChanged);
    QFETCH(bool, serverUp);
    QFETCH(int, status);
    QFETCH(QString, out);
    PublishedServer server;
    QVERIFY(server.publish(QStringLiteral("Led"), QStringLiteral("1.0")));
    m_program->setSetting(QStringLiteral("kuDizhi"), testing::native(server.out));
    const QStringList uno{QStringLiteral("--board"), QStringLiteral("uno")};
    QCOMPARE(run(QStringList{"install", "Led"} + uno).status, 0);
    const QString setFile = m_server.filePath(QStringLiteral("lesson.txt"));
    // Exported while 1.0 is installed, so the set records 1.0 and its archive's checksum.
    QCOMPARE(run(QStringList{"set", "export", "--to", setFile} + uno).status, 0);
    // The server moves on and keeps no older version; the update keeps a copy of 1.0.
    QVERIFY(server.publish(QStringLiteral("Led"), QStringLiteral("2.0"), QString(), 0));
    QCOMPARE(run(QStringList{"update"} + uno).status, 0);
    const QString thirdParty = m_varnoa->thirdParty(QStringLiteral("uno"));
    QCOMPARE(libraryops::installedVersion(thirdParty, QStringLiteral("Led")), QStringLiteral("2.0"));
    if (copyChanged) {
        // The kept copy is the Led.xml under the program folder; the installed one lies under the
        // host installation.
        QDirIterator it(m_program->folder(), {QStringLiteral("Led.xml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QVERIFY(it.hasNext());
        testing::writeFile(it.next(), "<xml>changed in the copy</xml>");
    }
    // kuDizhi now names a loopback URL this test does not serve.
    if (!serverUp)
        m_program->setSetting(QStringLiteral("kuDizhi"), QStringLiteral("http://127.0.0.1:9/"));

    Run r = run(QStringList{"set", "sync", setFile, "--dry-run"} + uno);
    QCOMPARE(r.status, status);
    QCOMPARE(r.out, out);
    r = run(QStringList{"set", "sync", setFile} + uno);
    QCOMPARE(r.status, status);
    // Only a successful sync moves Led to 1.0; the failing rows leave 2.0 in place.
    QCOMPARE(libraryops::installedVersion(thirdParty, QStringLiteral("Led")),
             status == 0 ? QStringLiteral("1.0") : QStringLiteral("2.0"));
    if (status != 0)
        return;
    QCOMPARE(r.out, QStringLiteral("改版本\tLed\t2.0 → 1.0（保留的副本）\nLed\t一致\n"));
    // Put back with the record of the archive it came from: the set's checksum holds.
    QCOMPARE(run(QStringList{"set", "check", setFile} + uno).out, QStringLiteral("Led\t一致\n"));
    QCOMPARE(holds::read(thirdParty).value(QStringLiteral("Led")), QStringLiteral("1.0"));
}

// Expands to a main that runs TestCli under a QApplication and ends through
// testing::endTestProgram().
CORVALEN_TEST_MAIN(TestCli)
#include "tst_cli.moc"
