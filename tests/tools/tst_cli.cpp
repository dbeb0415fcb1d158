#include "catalogue/Checksums.h"
#include "support/HttpServer.h"
#include "support/TestSupport.h"
#include "support/ZipMaker.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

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

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

} // namespace

class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void boards();
    void listShowsStatuses();
    void installGoodAndBad();
    void updateInstallsWhatIsOutdated();
    void overHttp();
    void removeMovesLibrariesAway();
    void refusals_data();
    void refusals();

private:
    Run run(const QStringList& arguments);

    std::unique_ptr<testing::TempProgram> m_program;
    std::unique_ptr<testing::TempVarnoa> m_varnoa;
    QTemporaryDir m_server;
};

Run TestCli::run(const QStringList& arguments)
{
    // The program's own folder holds the data folder, as an installed copy has it.
    const QString exe =
        m_program->folder() + QLatin1Char('/') + QFileInfo(QStringLiteral(CORVALEN_CLI)).fileName();
    if (!QFileInfo::exists(exe))
        QFile::copy(QStringLiteral(CORVALEN_CLI), exe);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY")); // no display needed
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(env);
    // The event loop keeps running: a loopback server of this test answers meanwhile.
    QEventLoop loop;
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    process.start(exe, arguments);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    Run result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput()).remove(QLatin1Char('\r'));
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

void TestCli::init()
{
    m_program = std::make_unique<testing::TempProgram>();
    m_varnoa = std::make_unique<testing::TempVarnoa>();
    m_varnoa->addBoard(QStringLiteral("uno"));
    m_varnoa->addBoard(QStringLiteral("esp32"));
    QDir(m_server.path()).removeRecursively();
    QDir().mkpath(m_server.path());
    makeServer(m_server.path());
    m_program->setSetting(QStringLiteral("varnoa"), m_varnoa->exe());
    m_program->setSetting(QStringLiteral("kuDizhi"), testing::native(m_server.path()));
}

void TestCli::boards()
{
    const Run r = run({QStringLiteral("boards")});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("esp32\nuno\n"));
}

void TestCli::listShowsStatuses()
{
    m_varnoa->addLibrary(QStringLiteral("uno"), QStringLiteral("舵机"), QStringLiteral("1.0"));
    m_varnoa->addLibrary(QStringLiteral("uno"), QStringLiteral("Led"), QStringLiteral("1.0"));
    const Run r = run({QStringLiteral("list"), QStringLiteral("--board"), QStringLiteral("uno")});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral(
                        "舵机\t2.0\t可更新\t1.0\nLed\t1.0\t已安装\t1.0\nBroken\t1.0\t未安装\t\n"));
}

void TestCli::installGoodAndBad()
{
    const Run r = run({QStringLiteral("install"), QStringLiteral("舵机"), QStringLiteral("Broken"),
                       QStringLiteral("Led"), QStringLiteral("--board"), QStringLiteral("uno")});
    QCOMPARE(r.status, 1);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("已安装\t舵机"));
    QVERIFY2(lines[1].startsWith(QStringLiteral("失败\tBroken\t解压失败")), qPrintable(lines[1]));
    QCOMPARE(lines[2], QStringLiteral("已安装\tLed"));
    const QString thirdParty = m_varnoa->thirdParty(QStringLiteral("uno"));
    QVERIFY(QFileInfo::exists(thirdParty + QStringLiteral("/舵机/舵机.xml")));
    QVERIFY(QFileInfo::exists(thirdParty + QStringLiteral("/Led/Led.xml")));
    QVERIFY(!QFileInfo::exists(thirdParty + QStringLiteral("/Broken")));
    // The window's cache is refreshed as the window would.
    QVERIFY(testing::readFile(m_program->cacheFile()).contains("Broken"));
}

void TestCli::updateInstallsWhatIsOutdated()
{
    m_varnoa->addLibrary(QStringLiteral("uno"), QStringLiteral("舵机"), QStringLiteral("1.0"));
    const Run r = run({QStringLiteral("update"), QStringLiteral("--board"), QStringLiteral("uno")});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("已安装\t舵机\n"));
    QVERIFY(testing::readFile(m_varnoa->thirdParty(QStringLiteral("uno")) +
                              QStringLiteral("/舵机/readme.txt"))
                .contains("2.0"));
}

void TestCli::overHttp()
{
    HttpServer server;
    for (const QString& name : QDir(m_server.path()).entryList(QDir::Files))
        server.serve(QLatin1Char('/') + name, testing::readFile(m_server.filePath(name)));
    const Run r = run({QStringLiteral("install"), QStringLiteral("Led"), QStringLiteral("--board"),
                       QStringLiteral("esp32"), QStringLiteral("--server"), server.base()});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("已安装\tLed\n"));
    QCOMPARE(server.hits(QStringLiteral("/Led.zip")), 1);
}

void TestCli::removeMovesLibrariesAway()
{
    m_varnoa->addLibrary(QStringLiteral("uno"), QStringLiteral("Led"), QStringLiteral("1.0"));
    QTemporaryDir home; // the child's trash, never the user's
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    const Run r = run({QStringLiteral("remove"), QStringLiteral("Led"), QStringLiteral("Gone"),
                       QStringLiteral("--board"), QStringLiteral("uno")});
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(r.status, 1);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith(QStringLiteral("已卸载\tLed\t")));
    QVERIFY(lines[1].startsWith(QStringLiteral("失败\tGone\t")));
    QVERIFY(
        !QFileInfo::exists(m_varnoa->thirdParty(QStringLiteral("uno")) + QStringLiteral("/Led")));
}

void TestCli::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no command") << QStringList{} << QStringLiteral("缺少命令");
    QTest::newRow("unknown command") << QStringList{"frob"} << QStringLiteral("frob");
    QTest::newRow("unknown option") << QStringList{"list", "--fast"} << QStringLiteral("--fast");
    QTest::newRow("install without board")
        << QStringList{"install", "Led"} << QStringLiteral("--board");
    QTest::newRow("missing board")
        << QStringList{"install", "Led", "--board", "nano"} << QStringLiteral("找不到板卡");
    QTest::newRow("unsafe board") << QStringList{"install", "Led", "--board", ".."}
                                  << QStringLiteral("找不到板卡");
    QTest::newRow("bad host") << QStringList{"boards", "--host", "/nowhere/Varnoa.exe"}
                              << QStringLiteral("Varnoa 路径无效");
    QTest::newRow("server folder missing")
        << QStringList{"install", "Led", "--board", "uno", "--server", "/no/such/folder/"}
        << QStringLiteral("库文件更新失败");
}

void TestCli::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run r = run(arguments);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
