/*
 * Drives the main window's catalogue fetch against a local HTTP server: start-up and refresh
 * fetches, each kind of failure, cancel, quitting mid-fetch, the version question and the
 * scrolling announcement. Tests build a temporary program folder, point the kuDizhi setting at the
 * server, create Form1 and wait for the fetch to end. They then check the lists, the boxes
 * recorded by ScriptedMessages and the cache file. PendingStart holds the server's answer so the
 * window can be inspected while a fetch is running.
 */
#include "gui/catalogue/CatalogueActions.h"
#include "gui/catalogue/LibraryInfoPanel.h"
#include "gui/catalogue/LibraryListModel.h"
#include "gui/catalogue/LibraryManager.h"
#include "gui/locallibs/BoardLibraries.h"
#include "gui/mainwindow/Form1.h"
#include "gui/mainwindow/Links.h"
#include "gui/platform/ClickableLabel.h"
#include "support/HttpServer.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Expected box texts; the two failure texts open longer messages whose details follow on later
// lines.
const QString kUpdateFailed = QStringLiteral("库文件更新失败！请检查网络后重试！");
const QString kParseFailed = QStringLiteral("库文件更新解析失败！请检查网络后重试！");
const QString kRefreshed = QStringLiteral("库列表已更新为最新版！");

// Header lines, one share link, one example and two libraries. Because the last line break is
// dropped here, fetch() expects the cache to hold this body with "\r\n" added back.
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
    // The slots with a matching _data function run once per row of that function.
    void fetch_data();
    void fetch();
    void missingKitFolderIsNamed();
    void validFetchFillsEverything();
    void refreshTwiceGivesNoDuplicatesAndSameCache();
    void versionQuestion_data();
    void versionQuestion();
    void marqueeScrollsOutAndReenters();
    void windowUsableWhileFetchPending();
    void lateFailureKeepsTheCache();
    void versionFrameNeverOverlaps();
    void oneFetchAtATime();
    void versionQuestionOncePerStart_data();
    void versionQuestionOncePerStart();
    void cancelKeepsEverything();
    void quittingDuringAFetch();
    void tooManyLibrariesAreRefusedWithAMessage();
};

namespace {

// Each library gets a header, a 库名 line and a 库版本 line; only a library named Servo takes
// `servoVersion`, so a test can change that one library's version alone.
QByteArray catalogueWith(const QString& version, const QStringList& libraries,
                         const QString& servoVersion = QStringLiteral("1.0"))
{
    QStringList lines = {QStringLiteral("版本号：") + version, QStringLiteral("公告：欢迎使用"),
                         QStringLiteral("分享网址：站点[http://s.example/]")};
    for (const QString& library : libraries) {
        lines << QStringLiteral("[%1] ").arg(library) << QStringLiteral("库名=") + library
              << QStringLiteral("库版本=") +
                     (library == QLatin1String("Servo") ? servoVersion : QStringLiteral("1.0"));
    }
    return testing::catalogueText(lines);
}

// A start with a cached catalogue and a server that holds its answer until released.
struct PendingStart
{
    testing::TempProgram program;
    HttpServer server;
    testing::ScriptedMessages boxes;
    testing::RecordingLauncher launcher;
    // Declared last, so it is destroyed first, before the server and the program folder it was
    // built on.
    std::unique_ptr<Form1> form;

    // The Hold route keeps the request open until release(), so after load() the window shows the
    // cached catalogue while the fetch is still running.
    explicit PendingStart(const QByteArray& cached)
    {
        testing::writeFile(program.cacheFile(), cached);
        server.route(QStringLiteral("/KU.txt"),
                     {200, {}, HttpServer::Response::Behaviour::Hold, {}});
        program.setSetting(QStringLiteral("kuDizhi"), server.base());
        form = std::make_unique<Form1>(program.folder());
        form->load();
    }
    // Waits until exactly one request is held, then swaps in the final route and releases it so
    // the held request gets `response`, and returns once the window has finished the fetch.
    void answer(const HttpServer::Response& response)
    {
        QTRY_COMPARE(server.held(), 1);
        server.route(QStringLiteral("/KU.txt"), response);
        server.release();
        testing::waitForCatalogue(*form);
    }
};

} // namespace

// The cache holds Alpha, Servo and Zed with Servo at 1.0; the answer adds New and raises Servo to
// 1.2. Row 1 (Servo) is selected before the answer; after the rebuild Servo must still be current
// by name although New now takes row 1, and the panel must show 1.2.
void TestCatalogueFetch::windowUsableWhileFetchPending()
{
    PendingStart start(catalogueWith(QStringLiteral("1.0"), {"Alpha", "Servo", "Zed"}));
    Form1& form = *start.form;
    // Everything from the cache at once, no dialog, the fetch shown in the window.
    QVERIFY(form.catalogue().isFetching());
    QCOMPARE(testing::items(form.List2), QStringList({"Alpha", "Servo", "Zed"}));
    // The one share link of the cache is already listed.
    QCOMPARE(form.List5->count(), 1);
    QVERIFY(start.boxes.texts().isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!form.FetchState->isHidden());
    QVERIFY(!form.FetchCancel->isHidden());
    QVERIFY(form.Label2->isHidden()); // nothing has failed (yet)
    // The user reads a library meanwhile.
    form.List2->setCurrentRow(1);
    // List2_Click is called directly, as a click on the row would.
    form.libraryManager().List2_Click();
    QVERIFY(form.Text11->toPlainText().contains(QStringLiteral("网络库版本：1.0")));

    start.answer({200,
                  catalogueWith(QStringLiteral("1.0"), {"New", "Alpha", "Servo", "Zed"}, "1.2"),
                  {},
                  {}});
    // Sorted again after the answer, so New lands between Alpha and Servo.
    QCOMPARE(testing::items(form.List2), QStringList({"Alpha", "New", "Servo", "Zed"}));
    QCOMPARE(form.List2->currentName(), std::optional<QString>(QStringLiteral("Servo")));
    QVERIFY(form.Text11->toPlainText().contains(QStringLiteral("网络库版本：1.2")));
    QVERIFY(form.FetchState->isHidden());
    QVERIFY(start.boxes.texts().isEmpty());
}

void TestCatalogueFetch::versionFrameNeverOverlaps()
{
    // A newer program version in the cache: its link shows from the start.
    PendingStart start(catalogueWith(QStringLiteral("9.9"), {"Alpha", "Servo"}, "1.2"));
    Form1& form = *start.form;
    form.boardLibraries().Combo2_Click();
    // Fetching: its state with Cancel right beside it, the count, 全部更新, the date; the
    // new-version link waits while the row is full.
    QVERIFY(!form.FetchCancel->isHidden());
    // right() is the last pixel inside FetchState, so +1 is the first pixel after it and Cancel
    // starts 8 pixels further on.
    QCOMPARE(form.FetchCancel->x(), form.FetchState->geometry().right() + 1 + 8);
    QCOMPARE(testing::overlapping(form.Frame10), QStringList{});
    // Failed quietly: the reason and the retry link join the row.
    start.answer({500, "oops", {}, {}});
    QVERIFY(!form.Label2->isHidden() && !form.FetchState->isHidden());
    QCOMPARE(testing::overlapping(form.Frame10), QStringList{});
    // Each whole: none cut short to make room; the failure comes before the new version.
    for (QLabel* label : {static_cast<QLabel*>(form.FetchState), static_cast<QLabel*>(form.Label2),
                          static_cast<QLabel*>(form.Label1)}) {
        // Hidden labels are skipped; a visible one must be at least as wide as its size hint, and
        // its text names it when the check fails.
        if (!label->isHidden())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    }
    // Retried and cancelled by the user.
    start.server.route(QStringLiteral("/KU.txt"),
                       {200, {}, HttpServer::Response::Behaviour::Hold, {}});
    form.catalogue().Label2_Click();
    QVERIFY(form.catalogue().isFetching());
    QCOMPARE(testing::overlapping(form.Frame10), QStringList{});
    // Cancel comes only once the retry request is at the server, so it stops a request in flight.
    QTRY_COMPARE(start.server.held(), 1);
    form.catalogue().cancelFetch();
    testing::waitForCatalogue(form);
    QVERIFY(!form.Label2->isHidden());
    QCOMPARE(testing::overlapping(form.Frame10), QStringList{});
}

// A 500 after a cached start shows no box. FetchState gives the short reason and Label2's tooltip
// gives the code with the reason, while the list and the cache bytes stay as they were.
void TestCatalogueFetch::lateFailureKeepsTheCache()
{
    const QByteArray cached = catalogueWith(QStringLiteral("1.0"), {"Alpha", "Servo"});
    PendingStart start(cached);
    start.answer({500, "oops", {}, {}});
    // With the cache shown, a failed start-up fetch interrupts nobody: the retry link and
    // the reason in the version frame.
    QCOMPARE(start.boxes.texts(), QStringList{});
    QVERIFY(!start.form->Label2->isHidden());
    QCOMPARE(start.form->FetchState->text(), QStringLiteral("服务器出错"));
    QCOMPARE(start.form->Label2->toolTip(),
             QStringLiteral("无法更新库列表，错误代码：500（服务器出错）"));
    QVERIFY(!start.form->FetchState->isHidden());
    QCOMPARE(testing::items(start.form->List2), QStringList({"Alpha", "Servo"}));
    QCOMPARE(testing::readFile(start.program.cacheFile()), cached);
}

// While the start-up fetch is held, two retry clicks and a refresh must not send a second request.
// The 100 ms wait gives any extra request time to reach the server before hits are counted.
void TestCatalogueFetch::oneFetchAtATime()
{
    PendingStart start(catalogueWith(QStringLiteral("1.0"), {"Alpha"}));
    QTRY_COMPARE(start.server.held(), 1);
    start.form->catalogue().Label2_Click();
    start.form->catalogue().Label2_Click();
    start.form->catalogue().refreshCatalogue();
    QTest::qWait(100);
    QCOMPARE(start.server.hits(QStringLiteral("/KU.txt")), 1);
    start.answer({200, catalogueWith(QStringLiteral("1.0"), {"Alpha"}), {}, {}});
    // The second hit shows that the guard lifts once the first fetch has ended.
    start.form->catalogue().Label2_Click(); // after the end, a new fetch may start
    testing::waitForCatalogue(*start.form);
    QCOMPARE(start.server.hits(QStringLiteral("/KU.txt")), 2);
}

// Row one: the fresh catalogue says 2.1, so the question names 2.1 and the later 2.2 refresh asks
// nothing more. Row two: the fetch fails, so the question comes from the cached 2.0. Row three:
// the cache's 1.0 asks nothing, so the question falls to the refresh serving 2.2.
void TestCatalogueFetch::versionQuestionOncePerStart_data()
{
    QTest::addColumn<QString>("cachedVersion");
    QTest::addColumn<int>("status"); // of the fetch
    QTest::addColumn<QString>("askedFor");
    QTest::newRow("fresh catalogue asks") << "2.0" << 200 << "2.1";
    QTest::newRow("failed fetch asks from the cache") << "2.0" << 500 << "2.0";
    QTest::newRow("up to date, the later refresh asks") << "1.0" << 500 << "2.2";
}

// After the start-up answer, a refresh serving 2.2 always runs. Filtering the boxes on the
// question's opening words must leave exactly one question, for `askedFor`.
void TestCatalogueFetch::versionQuestionOncePerStart()
{
    QFETCH(QString, cachedVersion);
    QFETCH(int, status);
    QFETCH(QString, askedFor);
    PendingStart start(catalogueWith(cachedVersion, {"Alpha"}));
    QVERIFY(start.boxes.texts().isEmpty()); // the cache alone asks nothing
    start.answer({status, status == 200 ? catalogueWith("2.1", {"Alpha"}) : "oops", {}, {}});
    start.server.route(QStringLiteral("/KU.txt"), {200, catalogueWith("2.2", {"Alpha"}), {}, {}});
    start.form->catalogue().refreshCatalogue();
    testing::waitForCatalogue(*start.form);
    const QStringList questions = start.boxes.texts().filter(QStringLiteral("当前版本过低"));
    if (askedFor.isEmpty()) {
        QVERIFY(questions.isEmpty());
    } else {
        QCOMPARE(questions,
                 QStringList{QStringLiteral("当前版本过低！最新版本为V%1版，是否前往下载最新版？")
                                 .arg(askedFor)});
    }
}

// Clicking FetchCancel during the held start-up fetch shows exactly one box, beginning 已取消, and
// leaves the list and the cache bytes unchanged.
void TestCatalogueFetch::cancelKeepsEverything()
{
    const QByteArray cached = catalogueWith(QStringLiteral("1.0"), {"Alpha", "Servo"});
    PendingStart start(cached);
    QTRY_COMPARE(start.server.held(), 1);
    QTest::mouseClick(start.form->FetchCancel, Qt::LeftButton);
    testing::waitForCatalogue(*start.form);
    QCOMPARE(start.boxes.texts().size(), 1);
    QVERIFY(start.boxes.texts().first().startsWith(QStringLiteral("已取消")));
    QCOMPARE(testing::items(start.form->List2), QStringList({"Alpha", "Servo"}));
    QCOMPARE(testing::readFile(start.program.cacheFile()), cached);
}

// The window is destroyed while the request is held, and the server then answers with a different
// catalogue. After 200 ms the cache must be unchanged. QDir::Hidden also lists hidden files, so
// the check also proves no temporary or partial file was left beside Ku.txt.
void TestCatalogueFetch::quittingDuringAFetch()
{
    const QByteArray cached = catalogueWith(QStringLiteral("1.0"), {"Alpha"});
    PendingStart start(cached);
    QTRY_COMPARE(start.server.held(), 1);
    start.form.reset(); // the window goes while the answer is on its way
    start.server.route(QStringLiteral("/KU.txt"), {200, catalogueWith("2.0", {"B"}), {}, {}});
    start.server.release();
    QTest::qWait(200);
    QCOMPARE(testing::readFile(start.program.cacheFile()), cached);
    QCOMPARE(QDir(start.program.folder() + QStringLiteral("/Halvik/ku"))
                 .entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Ku.txt")});
}

// Every server case runs twice, as start-up fetch and as refresh. For refused, stall and
// closeMidBody, `trap` makes the start-up message open with kParseFailed and the refresh one with
// kUpdateFailed. noAnnouncement, 404 and 500 open with kUpdateFailed in both modes. A trailing '*'
// marks a text compared by prefix only, and `cached` says whether the new body must end up in the
// cache.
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
            << refresh << "noAnnouncement"
            << QStringList{kUpdateFailed + QStringLiteral("\n库服务器返回的不是库列表\n地址：*")}
            << false;
        QTest::addRow("%s: 404 error page holding the key", mode)
            << refresh << "404"
            << QStringList{kUpdateFailed +
                           QStringLiteral("\n错误代码：404（服务器上没有这个文件）\n地址：*")}
            << false;
        QTest::addRow("%s: 500", mode)
            << refresh << "500"
            << QStringList{kUpdateFailed + QStringLiteral("\n错误代码：500（服务器出错）\n地址：*")}
            << false;
        QTest::addRow("%s: connection refused", mode)
            << refresh << "refused"
            << QStringList{trap + QStringLiteral("\n错误代码：-1（服务器拒绝连接）\n地址：*")} << false;
        QTest::addRow("%s: server stalls", mode)
            << refresh << "stall"
            << QStringList{trap + QStringLiteral("\n错误代码：-5（连接超时）\n地址：*")} << false;
        QTest::addRow("%s: closes mid-body", mode)
            << refresh << "closeMidBody"
            << QStringList{trap + QStringLiteral("\n错误代码：-2（连接被服务器关闭）\n地址：*")} << false;
        // The cache folder is removed before the fetch and has to be created again for the body to
        // be saved.
        QTest::addRow("%s: cache folder deleted: made again", mode)
            << refresh << "noCacheFolder" << done << true;
        // Checked and shown all the same; the user is told it is not kept.
        QTest::addRow("%s: cache folder cannot be made", mode)
            << refresh << "cacheFolderIsAFile"
            << QStringList{QStringLiteral("库列表已更新，但无法保存库列表缓存【*")} << false;
    }
}

void TestCatalogueFetch::fetch()
{
    QFETCH(bool, refresh);
    QFETCH(QString, serverCase);
    QFETCH(QStringList, messages);
    QFETCH(bool, cached);

    testing::TempProgram program;
    // Known bytes, so a cache left alone can be told apart from one replaced by the body.
    const QByteArray previous = "previous cache\r\n";
    testing::writeFile(program.cacheFile(), previous);
    HttpServer server;
    using Behaviour = HttpServer::Response::Behaviour;
    const QByteArray body = sampleCatalogue();
    // Both cases serve the valid body and start with no cache folder; cacheFolderIsAFile also puts
    // a file at its path.
    const bool noFolder = serverCase == QLatin1String("noCacheFolder") ||
                          serverCase == QLatin1String("cacheFolderIsAFile");
    if (serverCase == QLatin1String("valid") || noFolder)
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
    // For refused, kuDizhi points at refusedBase() instead of the test server.
    program.setSetting(QStringLiteral("kuDizhi"),
                       serverCase == QLatin1String("refused") ? refusedBase() : server.base());
    if (noFolder)
        QVERIFY(QDir(program.folder() + QStringLiteral("/Halvik/ku")).removeRecursively());
    // With a plain file at the folder's path, the folder cannot be created, so the fetched
    // catalogue cannot be saved.
    if (serverCase == QLatin1String("cacheFolderIsAFile"))
        testing::writeFile(program.folder() + QStringLiteral("/Halvik/ku"), "a file");

    testing::ScriptedMessages boxes;
    Form1 form(program.folder());
    // A 500 ms transfer limit makes the stall row end quickly with the timeout code -5.
    form.state().session().transferTimeoutMs = 500;
    form.state().currentVersion = QStringLiteral("1.0");
    form.catalogue().setCatalogueUrl(form.state().session().serverBases().first() + QStringLiteral("KU.txt"));
    if (refresh)
        form.catalogue().refreshCatalogue();
    else
        form.catalogue().fetchAtStartup();
    testing::waitForCatalogue(form);

    QCOMPARE(boxes.texts().size(), messages.size());
    for (int i = 0; i < messages.size(); ++i) {
        // Rows ending in '*' compare only the text before the star, since the address part varies.
        if (messages[i].endsWith(QLatin1Char('*')))
            QVERIFY2(boxes.texts()[i].startsWith(messages[i].chopped(1)),
                     qPrintable(boxes.texts()[i]));
        else
            QCOMPARE(boxes.texts()[i], messages[i]);
    }
    const bool notKept = serverCase == QLatin1String("cacheFolderIsAFile");
    // The first box is checked as an error for a failure, or as a warning when the catalogue was
    // fetched but not kept; the check is skipped when there is no box or the first one is
    // kRefreshed.
    if (!boxes.shown().empty() && boxes.texts().first() != kRefreshed)
        QCOMPARE(boxes.shown().front().icon,
                 notKept ? platform::MsgIcon::Warning : platform::MsgIcon::Error);
    // The retry link stays hidden after any successful fetch, including the one that could not be
    // saved.
    QCOMPARE(form.Label2->isHidden(), cached || notKept);
    // Skipped only for cacheFolderIsAFile, where no cache file can exist. On success the cache
    // holds the body plus "\r\n"; otherwise it still holds the previous bytes.
    if (!noFolder || cached)
        QCOMPARE(testing::readFile(program.cacheFile()), cached ? body + "\r\n" : previous);
    // Two libraries whenever the body was fetched, even if not saved; none on failure, as the
    // previous cache names no library.
    QCOMPARE(form.List2->count(), cached || notKept ? 2 : 0);
}

// A kit on a USB stick that is not plugged in: the message names the kit, not the network.
void TestCatalogueFetch::missingKitFolderIsNamed()
{
    // kuDizhi is a folder inside an empty temporary dir. The catalogue URL is that folder joined
    // directly with KU.txt, which is why the kit path ends with a separator.
    testing::TempProgram program;
    QTemporaryDir dir;
    const QString kit = testing::native(dir.filePath(QStringLiteral("ku"))) + QDir::separator();
    program.setSetting(QStringLiteral("kuDizhi"), kit);
    testing::ScriptedMessages boxes;
    Form1 form(program.folder());
    form.catalogue().setCatalogueUrl(form.state().session().serverBases().first() + QStringLiteral("KU.txt"));
    form.catalogue().refreshCatalogue();
    testing::waitForCatalogue(form);
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("找不到离线库包【%1KU.txt】，请插入U盘或检查路径")
                                            .arg(kit)});
}

// After the start-up fetch, each part of the sample catalogue must appear in its widget. Label1
// stays hidden because the catalogue's version equals the current one.
void TestCatalogueFetch::validFetchFillsEverything()
{
    testing::WindowFixture f;
    f.server.serve(QStringLiteral("/KU.txt"), sampleCatalogue());
    Form1& form = *f.form;
    const HttpServer& server = f.server;
    form.state().currentVersion = QStringLiteral("1.0");
    form.catalogue().fetchAtStartup();
    testing::waitForCatalogue(form);
    QCOMPARE(form.catalogue().catalogueUrl(), server.base() + QStringLiteral("KU.txt"));
    // By pinyin: 舵机 (duoji) after DemoLib.
    QCOMPARE(testing::items(form.List2),
             QStringList({QStringLiteral("DemoLib"), QStringLiteral("舵机")}));
    QCOMPARE(testing::items(form.List5), QStringList{QStringLiteral("站点[http://s.example/]")});
    QCOMPARE(testing::items(form.List6), QStringList{QStringLiteral("闪灯[blink]")});
    QCOMPARE(form.Label18->text(), QStringLiteral("欢迎使用"));
    QCOMPARE(form.Label20->text(), QStringLiteral("库更新时间:2026年12月2日"));
    QCOMPARE(form.Label51->text(), QStringLiteral("最新版本：V1.0版"));
    QCOMPARE(form.Label52->text(), QStringLiteral("更新日期：2026年12月1日"));
    QCOMPARE(form.catalogue().latestVersion(), QStringLiteral("1.0"));
    QVERIFY(form.Label1->isHidden());
}

// One start-up fetch and two refreshes hit the server three times. The cache bytes must not
// change, and no list may grow by appending.
void TestCatalogueFetch::refreshTwiceGivesNoDuplicatesAndSameCache()
{
    testing::WindowFixture f;
    f.server.serve(QStringLiteral("/KU.txt"), sampleCatalogue());
    Form1& form = *f.form;
    const testing::TempProgram& program = f.program;
    const HttpServer& server = f.server;
    form.state().currentVersion = QStringLiteral("1.0");
    form.catalogue().fetchAtStartup();
    testing::waitForCatalogue(form);
    const QByteArray first = testing::readFile(program.cacheFile());
    form.catalogue().refreshCatalogue();
    testing::waitForCatalogue(form);
    form.catalogue().refreshCatalogue();
    testing::waitForCatalogue(form);
    QCOMPARE(testing::readFile(program.cacheFile()), first);
    QCOMPARE(form.List2->count(), 2);
    QCOMPARE(form.List5->count(), 1);
    QCOMPARE(form.List6->count(), 1);
    QCOMPARE(server.hits(QStringLiteral("/KU.txt")), 3);
}

// The versions are compared as exact text: an older 0.9 asks, and so does "1.0 " with a trailing
// space.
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

// A refresh shows the question, when asked, before kRefreshed, as a Yes/No warning, and sets
// Label1 to the download link text. Only a Yes opens the help page through the recording launcher.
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
    form.state().currentVersion = QStringLiteral("1.0");
    form.catalogue().setCatalogueUrl(server.base() + QStringLiteral("KU.txt"));
    form.catalogue().refreshCatalogue();
    testing::waitForCatalogue(form);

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

// Positions are counted in fifteenths of a pixel, so the start is the frame width times 15, and
// each Timer1_Timer tick moves left by 20. The loop runs until the label is back at the start. The
// 100000 cap keeps the loop finite if it never returns.
void TestCatalogueFetch::marqueeScrollsOutAndReenters()
{
    testing::TempProgram program;
    Form1 form(program.folder());
    form.Label18->setText(QStringLiteral("很长的公告").repeated(20));
    form.Label18->adjustSize();
    form.catalogue().placeMarqueeAtRight();
    const int start = form.catalogue().marqueeLeft();
    QCOMPARE(start, form.Frame12->width() * 15);
    form.catalogue().Timer1_Timer();
    QCOMPARE(form.catalogue().marqueeLeft(), start - 20);
    int ticks = 1;
    while (form.catalogue().marqueeLeft() != start && ticks < 100000) {
        // At most one step further left than the label's full width beyond the left edge.
        QVERIFY(form.catalogue().marqueeLeft() >= -form.Label18->width() * 15 - 20);
        form.catalogue().Timer1_Timer();
        ++ticks;
    }
    // It went all the way out at the left before coming back at the right edge.
    QCOMPARE(form.catalogue().marqueeLeft(), start);
    // The distance covered, ticks times 20, must exceed the start plus the label's width, so the
    // label fully left the frame before reappearing.
    QVERIFY(ticks * 20 > start + form.Label18->width() * 15);
}

// A cache with more sections than the window accepts: reloadFromCache still returns true but fills
// no list and shows one box naming the count.
void TestCatalogueFetch::tooManyLibrariesAreRefusedWithAMessage()
{
    testing::TempProgram program;
    QByteArray catalogue = "\xB9\xAB\xB8\xE6\xA3\xBAx\r\n"; // 公告：x
    // i runs from 0 to 100000 inclusive, giving the 100001 sections the message must name.
    for (int i = 0; i <= 100000; ++i)
        catalogue += "[L" + QByteArray::number(i) + "] \r\n";
    testing::writeFile(program.cacheFile(), catalogue);
    testing::ScriptedMessages boxes;
    Form1 form(program.folder());
    QVERIFY(form.catalogue().reloadFromCache());
    QCOMPARE(form.List2->count(), 0);
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY(boxes.texts().first().contains(QStringLiteral("100001 个库")));
}

CORVALEN_TEST_MAIN(TestCatalogueFetch)
#include "tst_cataloguefetch.moc"
