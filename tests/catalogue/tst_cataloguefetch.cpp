#include "catalogue/CatalogueActions.h"
#include "mainwindow/Form1.h"
#include "mainwindow/Links.h"
#include "platform/ClickableLabel.h"
#include "support/HttpServer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>

namespace {

const QString kUpdateFailed = QStringLiteral("库文件更新失败！请检查网络后重试！");
const QString kParseFailed = QStringLiteral("库文件更新解析失败！请检查网络后重试！");
const QString kRefreshed = QStringLiteral("库列表已更新为最新版！");

QByteArray sampleCatalogue(const QString& version = QStringLiteral("1.0"))
{
    return testing::catalogueText(
               {QStringLiteral("版本号：") + version, QStringLiteral("软件更新日期：2026年12月1日"),
                QStringLiteral("公告：欢迎使用"), QStringLiteral("库更新：2026年12月2日"),
                QStringLiteral("分享网址：站点[http://s.example/]"),
                QStringLiteral("分享示例：闪灯[blink]"), QStringLiteral("[舵机] "),
                QStringLiteral("库名=舵机"), QStringLiteral("[DemoLib] "),
                QStringLiteral("库名=DemoLib")})
        .chopped(2); // the server file need not end with a line break
}

} // namespace

class TestCatalogueFetch : public QObject
{
    Q_OBJECT
private slots:
    void fetch_data();
    void fetch();
    void validFetchFillsEverything();
    void refreshTwiceGivesNoDuplicatesAndSameCache();
    void versionQuestion_data();
    void versionQuestion();
    void marqueeScrollsOutAndReenters();
};

void TestCatalogueFetch::fetch_data()
{
    QTest::addColumn<bool>("refresh");
    QTest::addColumn<QString>("serverCase");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("cached");

    for (const bool refresh : {false, true}) {
        const char* mode = refresh ? "refresh" : "start-up";
        const QString trap = refresh ? kUpdateFailed : kParseFailed;
        const QStringList done = refresh ? QStringList{kRefreshed} : QStringList{};
        QTest::addRow("%s: valid", mode) << refresh << "valid" << done << true;
        QTest::addRow("%s: body without announcement", mode)
            << refresh << "noAnnouncement" << QStringList{kUpdateFailed} << false;
        QTest::addRow("%s: 404 error page holding the key", mode)
            << refresh << "404" << QStringList{kUpdateFailed} << false;
        QTest::addRow("%s: 500", mode) << refresh << "500" << QStringList{kUpdateFailed} << false;
        QTest::addRow("%s: connection refused", mode)
            << refresh << "refused" << QStringList{trap} << false;
        QTest::addRow("%s: server stalls", mode)
            << refresh << "stall" << QStringList{trap} << false;
        QTest::addRow("%s: closes mid-body", mode)
            << refresh << "closeMidBody" << QStringList{trap} << false;
        QTest::addRow("%s: cache folder missing", mode)
            << refresh << "noCacheFolder" << QStringList{trap} << false;
    }
}

void TestCatalogueFetch::fetch()
{
    QFETCH(bool, refresh);
    QFETCH(QString, serverCase);
    QFETCH(QStringList, messages);
    QFETCH(bool, cached);

    testing::TempProgram program;
    const QByteArray previous = "previous cache\r\n";
    testing::writeFile(program.cacheFile(), previous);
    HttpServer server;
    using Behaviour = HttpServer::Response::Behaviour;
    const QByteArray body = sampleCatalogue();
    if (serverCase == QLatin1String("valid") || serverCase == QLatin1String("noCacheFolder"))
        server.serve(QStringLiteral("/KU.txt"), body);
    else if (serverCase == QLatin1String("noAnnouncement"))
        server.serve(QStringLiteral("/KU.txt"), "[A] \r\n");
    else if (serverCase == QLatin1String("404"))
        server.route(QStringLiteral("/KU.txt"), {404, body, Behaviour::Normal, {}});
    else if (serverCase == QLatin1String("500"))
        server.route(QStringLiteral("/KU.txt"), {500, body, Behaviour::Normal, {}});
    else if (serverCase == QLatin1String("stall"))
        server.route(QStringLiteral("/KU.txt"), {200, body, Behaviour::Stall, {}});
    else if (serverCase == QLatin1String("closeMidBody"))
        server.route(QStringLiteral("/KU.txt"), {200, body, Behaviour::CloseMidBody, {}});
    program.setSetting(QStringLiteral("kuDizhi"),
                       serverCase == QLatin1String("refused") ? refusedBase() : server.base());
    if (serverCase == QLatin1String("noCacheFolder"))
        QVERIFY(QDir(program.folder() + QStringLiteral("/Halvik/ku")).removeRecursively());

    testing::ScriptedMessages boxes;
    Form1 form(program.folder());
    form.transferTimeoutMs = 500;
    form.currentVersion = QStringLiteral("1.0");
    form.catalogueUrl = form.libraryServerBase() + QStringLiteral("KU.txt");
    if (refresh)
        form.catalogue().Command10_Click();
    else
        form.catalogue().Command9_Click();

    QCOMPARE(boxes.texts(), messages);
    if (!boxes.shown().empty() && boxes.texts().first() != kRefreshed)
        QCOMPARE(boxes.shown().front().icon, platform::MsgIcon::Error);
    QCOMPARE(form.Label2->isHidden(), cached);
    if (serverCase != QLatin1String("noCacheFolder"))
        QCOMPARE(testing::readFile(program.cacheFile()), cached ? body + "\r\n" : previous);
    QCOMPARE(form.List2->count(), cached ? 2 : 0);
}

void TestCatalogueFetch::validFetchFillsEverything()
{
    testing::WindowFixture f;
    f.server.serve(QStringLiteral("/KU.txt"), sampleCatalogue());
    Form1& form = *f.form;
    const HttpServer& server = f.server;
    form.currentVersion = QStringLiteral("1.0");
    form.catalogue().Command9_Click();
    QCOMPARE(form.catalogueUrl, server.base() + QStringLiteral("KU.txt"));
    QCOMPARE(testing::items(form.List2),
             QStringList({QStringLiteral("舵机"), QStringLiteral("DemoLib")}));
    QCOMPARE(testing::items(form.List5), QStringList{QStringLiteral("站点[http://s.example/]")});
    QCOMPARE(testing::items(form.List6), QStringList{QStringLiteral("闪灯[blink]")});
    QCOMPARE(form.Label18->text(), QStringLiteral("欢迎使用"));
    QCOMPARE(form.Label20->text(), QStringLiteral("库更新时间:2026年12月2日"));
    QCOMPARE(form.Label51->text(), QStringLiteral("最新版本：V1.0版"));
    QCOMPARE(form.Label52->text(), QStringLiteral("更新日期：2026年12月1日"));
    QCOMPARE(form.latestVersion, QStringLiteral("1.0"));
    QVERIFY(form.Label1->isHidden());
}

void TestCatalogueFetch::refreshTwiceGivesNoDuplicatesAndSameCache()
{
    testing::WindowFixture f;
    f.server.serve(QStringLiteral("/KU.txt"), sampleCatalogue());
    Form1& form = *f.form;
    const testing::TempProgram& program = f.program;
    const HttpServer& server = f.server;
    form.currentVersion = QStringLiteral("1.0");
    form.catalogue().Command9_Click();
    const QByteArray first = testing::readFile(program.cacheFile());
    form.catalogue().Command10_Click();
    form.catalogue().Command10_Click();
    QCOMPARE(testing::readFile(program.cacheFile()), first);
    QCOMPARE(form.List2->count(), 2);
    QCOMPARE(form.List5->count(), 1);
    QCOMPARE(form.List6->count(), 1);
    QCOMPARE(server.hits(QStringLiteral("/KU.txt")), 3);
}

void TestCatalogueFetch::versionQuestion_data()
{
    QTest::addColumn<QString>("catalogueVersion");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<bool>("asked");
    QTest::newRow("same version") << "1.0" << false << false;
    QTest::newRow("newer, yes") << "2.1" << true << true;
    QTest::newRow("newer, no") << "2.1" << false << true;
    QTest::newRow("older also asks") << "0.9" << false << true;
    QTest::newRow("trailing space differs") << "1.0 " << false << true;
}

void TestCatalogueFetch::versionQuestion()
{
    QFETCH(QString, catalogueVersion);
    QFETCH(bool, answerYes);
    QFETCH(bool, asked);
    testing::TempProgram program;
    HttpServer server;
    server.serve(QStringLiteral("/KU.txt"), sampleCatalogue(catalogueVersion));
    program.setSetting(QStringLiteral("kuDizhi"), server.base());
    testing::ScriptedMessages boxes;
    testing::RecordingLauncher launcher;
    if (answerYes)
        boxes.answer(platform::MsgAnswer::Yes);
    Form1 form(program.folder());
    form.currentVersion = QStringLiteral("1.0");
    form.catalogueUrl = server.base() + QStringLiteral("KU.txt");
    form.catalogue().Command10_Click();

    const QString question =
        QStringLiteral("当前版本过低！最新版本为V%1版，是否前往下载最新版？").arg(catalogueVersion);
    QCOMPARE(boxes.texts(), asked ? QStringList({question, kRefreshed}) : QStringList{kRefreshed});
    if (asked) {
        QCOMPARE(boxes.shown().front().icon, platform::MsgIcon::Warning);
        QCOMPARE(boxes.shown().front().buttons, platform::MsgButtons::YesNo);
        QCOMPARE(form.Label1->text(),
                 QStringLiteral("最新版本为%1版,点击下载").arg(catalogueVersion));
    }
    QCOMPARE(form.Label1->isHidden(), !asked);
    QCOMPARE(launcher.opened(), answerYes ? QStringList{Links::helpPage()} : QStringList{});
}

void TestCatalogueFetch::marqueeScrollsOutAndReenters()
{
    testing::TempProgram program;
    Form1 form(program.folder());
    form.Label18->setText(QStringLiteral("很长的公告").repeated(20));
    form.Label18->adjustSize();
    form.catalogue().placeMarqueeAtRight();
    const int start = form.marqueeLeft;
    QCOMPARE(start, form.Frame12->width() * 15);
    form.catalogue().Timer1_Timer();
    QCOMPARE(form.marqueeLeft, start - 20);
    int ticks = 1;
    while (form.marqueeLeft != start && ticks < 100000) {
        QVERIFY(form.marqueeLeft >= -form.Label18->width() * 15 - 20);
        form.catalogue().Timer1_Timer();
        ++ticks;
    }
    // It went all the way out at the left before coming back at the right edge.
    QCOMPARE(form.marqueeLeft, start);
    QVERIFY(ticks * 20 > start + form.Label18->width() * 15);
}

QTEST_MAIN(TestCatalogueFetch)
#include "tst_cataloguefetch.moc"
