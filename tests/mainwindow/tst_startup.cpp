/*
 * Tests main-window start-up with Qt Test. The cases cover a first start without settings, starts
 * from stored settings with a local HTTP server or a cache file, the announcement marquee timer
 * and deferred board listing. Other cases cover a missing installation, offline starts, recovery
 * of an interrupted library update, translated standard buttons, and copying and registering
 * component files. Most tests create a temporary program folder and often a temporary
 * installation, write settings such as kuDizhi, varnoa and Kuliebiao, then build Form1, call
 * load() and wait for the catalogue before checking widgets. ScriptedMessages collects the texts
 * of message boxes for comparison, and RecordingLauncher records launches.
 */
#include "gui/catalogue/LibraryListModel.h"
#include "gui/catalogue/CatalogueActions.h"
#include "gui/mainwindow/Form1.h"
#include "gui/mainwindow/Startup.h"
#include "gui/platform/ClickableLabel.h"
#include "core/platform/SystemFolders.h"
#include "gui/platform/Translations.h"
#include "support/HttpServer.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void firstStartWithoutSettings();
    void startWithStoredPath();
    void marqueeRunsOnlyWhileItMoves();
    void boardListedAfterTheFirstFrame();
    void storedPathToMissingInstallation();
    void popupPanelsHiddenInsideTheWindow();
    void startFinishesAKilledInstall();
    void offlineStart_data();
    void offlineStart();
    void standardButtonsSpeakChinese();
    void components_data();
    void components();
};

// Without a settings file, the path panel Frame9 stays visible, Command17 and Command21 are
// disabled and Combo2 stays empty. The last check asserts that start-up leaves no settings file
// behind.
void TestStartup::firstStartWithoutSettings()
{
    testing::TempProgram program{QString()}; // no settings file at all
    testing::ScriptedMessages boxes;
    Form1 form(program.folder());
    // The timeout is shortened before load() so the failing fetch ends within the wait for the
    // catalogue.
    form.state().session().transferTimeoutMs = 2000; // the built-in server address lies under .example
    form.load();
    testing::waitForCatalogue(form);
    QVERIFY(!form.Frame9->isHidden());
    QVERIFY(!form.Command17->isEnabled());
    QVERIFY(!form.Command21->isEnabled());
    QVERIFY(form.Command14->isEnabled());
    QCOMPARE(form.Combo2->count(), 0);
    QCOMPARE(form.Frame4->title(), QString());
    QCOMPARE(form.Label4->text(), QStringLiteral("CorvalenV版"));
    QCOMPARE(form.Label50->text(), QStringLiteral("当前版本：V版"));
    QVERIFY(form.Text11->isHidden());
    QVERIFY(!form.Timer1.isActive());                    // a window not shown runs no marquee
    QVERIFY(!QFileInfo::exists(program.settingsFile())); // start-up writes nothing
}

// The stored version 2.1 matches the served catalogue, three boards exist and Kuliebiao names uno.
// The expected result is that Frame9 hides, the stored name becomes Frame4's title, List3 shows
// the one installed library and List2 the two served entries.
void TestStartup::startWithStoredPath()
{
    testing::TempProgram program(QStringLiteral("2.1"));
    testing::TempVarnoa varnoa;
    varnoa.addBoard(QStringLiteral("uno"));
    varnoa.addBoard(QStringLiteral("Arduino"));
    varnoa.addBoard(QStringLiteral("esp32"));
    varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Servo"), QStringLiteral("1.0"));
    // The server answers /KU.txt, and kuDizhi is set to its base so the fetch is served locally.
    HttpServer server;
    server.serve(
        QStringLiteral("/KU.txt"),
        testing::catalogueText({QStringLiteral("版本号：2.1"), QStringLiteral("公告：欢迎"),
                                QStringLiteral("[A] "), QStringLiteral("[B] ")}));
    program.setSetting(QStringLiteral("kuDizhi"), server.base());
    program.setSetting(QStringLiteral("varnoa"), varnoa.exe());
    program.setSetting(QStringLiteral("varnoaBanben"), QStringLiteral("Varnoa 3.0 rc0"));
    program.setSetting(QStringLiteral("Kuliebiao"), QStringLiteral("uno"));
    testing::ScriptedMessages boxes;

    Form1 form(program.folder());
    form.load();
    testing::waitForCatalogue(form);
    QVERIFY(form.Frame9->isHidden());
    QVERIFY(form.Command17->isEnabled());
    QVERIFY(form.Command21->isEnabled());
    QCOMPARE(form.Frame4->title(), QStringLiteral("Varnoa 3.0 rc0"));
    QStringList boards;
    for (int i = 0; i < form.Combo2->count(); ++i)
        boards << form.Combo2->itemText(i);
    // The three boards are followed by the stored board again, so uno appears twice in the combo
    // box.
    QCOMPARE(boards, QStringList({"uno", "Arduino", "esp32", "uno"}));
    QCOMPARE(form.Combo2->currentText(), QStringLiteral("uno"));
    QCOMPARE(form.List3->count(), 1); // the saved board's libraries are listed at once
    QCOMPARE(form.List2->count(), 2);
    QVERIFY(form.Label2->isHidden());
    QVERIFY(boxes.texts().isEmpty());
    QCOMPARE(form.Label4->text(), QStringLiteral("CorvalenV2.1版"));
    // Label18 shows the announcement line without the prefix it carries in the catalogue text.
    QCOMPARE(form.Label18->text(), QStringLiteral("欢迎"));
    // A text that fits stands still at the left: nothing ticks.
    QCOMPARE(form.Label18->x(), 0);
    QVERIFY(!form.Timer1.isActive());
}

// The marquee's timer runs only while a long announcement moves in a window one can see.
void TestStartup::marqueeRunsOnlyWhileItMoves()
{
    testing::TempProgram program;
    testing::ScriptedMessages boxes;
    // 200 copies of one character make the announcement wider than its frame, so it must scroll.
    testing::writeFile(program.cacheFile(), testing::catalogueText({QStringLiteral("公告：") +
                                                                        QString(200, QChar(0x6B22)),
                                                                    QStringLiteral("[A] ")}));
    program.setSetting(QStringLiteral("kuDizhi"), refusedBase());
    Form1 form(program.folder());
    form.load();
    testing::waitForCatalogue(form);
    // The timer stays off until the window is shown. Minimizing and restoring are checked with
    // QTRY because window-state changes arrive as events, while hide() is expected to stop the
    // timer at once.
    QVERIFY(!form.Timer1.isActive());
    form.show();
    QVERIFY(form.Timer1.isActive());
    // Placed at the right end, then moving left with the ticks.
    QVERIFY(form.Label18->x() <= form.Frame12->width());
    const int before = form.Label18->x();
    QTRY_VERIFY(form.Label18->x() < before);
    form.showMinimized();
    QTRY_VERIFY(!form.Timer1.isActive());
    form.showNormal();
    QTRY_VERIFY(form.Timer1.isActive());
    form.hide();
    QVERIFY(!form.Timer1.isActive());
}

// As the program starts: the window and its cached network list first, the board's
// libraries and the statuses right after the first frame.
void TestStartup::boardListedAfterTheFirstFrame()
{
    testing::TempProgram program(QStringLiteral("2.1"));
    testing::TempVarnoa varnoa;
    varnoa.addBoard(QStringLiteral("uno"));
    varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Servo"), QStringLiteral("1.0"));
    testing::writeFile(
        program.cacheFile(),
        testing::catalogueText({QStringLiteral("公告：x"), QStringLiteral("[Servo] "),
                                QStringLiteral("库版本=1.0"), QStringLiteral("[Led] ")}));
    program.setSetting(QStringLiteral("varnoa"), varnoa.exe());
    program.setSetting(QStringLiteral("Kuliebiao"), QStringLiteral("uno"));
    program.setSetting(QStringLiteral("kuDizhi"), QStringLiteral("http://127.0.0.1:9/"));
    testing::ScriptedMessages boxes;
    Form1 form(program.folder());
    form.load(startup::BoardListing::AfterFirstFrame);
    // The cache lists Servo before Led, yet the list is expected in the order Led, Servo.
    QCOMPARE(testing::items(form.List2), (QStringList{"Led", "Servo"}));
    QCOMPARE(form.List3->count(), 0);
    QCOMPARE(testing::roleText(form.List2, 1, Qt::AccessibleDescriptionRole), QStringLiteral("未安装"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(testing::items(form.List3), QStringList{"Servo"});
    QCOMPARE(testing::roleText(form.List2, 1, Qt::AccessibleDescriptionRole), QStringLiteral("已安装：版本 1.0"));
    // The catalogue fetch is cancelled before the form goes out of scope.
    form.catalogue().cancelFetch();
}

// varnoa points to a file that does not exist under the program folder. Command17 stays enabled,
// Combo2 holds only the stored board, exactly one box appears with the failure text and Label2 is
// visible.
void TestStartup::storedPathToMissingInstallation()
{
    testing::TempProgram program;
    testing::ScriptedMessages boxes;
    program.setSetting(QStringLiteral("kuDizhi"), refusedBase());
    program.setSetting(QStringLiteral("varnoa"),
                       testing::native(program.folder() + QStringLiteral("/gone/Varnoa.exe")));
    program.setSetting(QStringLiteral("Kuliebiao"), QStringLiteral("uno"));
    Form1 form(program.folder());
    form.load();
    testing::waitForCatalogue(form);
    QVERIFY(form.Command17->isEnabled());
    QCOMPARE(form.Combo2->count(), 1);
    QCOMPARE(form.Combo2->itemText(0), QStringLiteral("uno"));
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().startsWith(QStringLiteral("库文件更新解析失败！请检查网络后重试！\n"
                                                             "错误代码：-1（服务器拒绝连接）\n地址：")),
             qPrintable(boxes.texts().first()));
    QVERIFY(!form.Label2->isHidden());
}

// Every panel except Frame9 must be hidden after load, and every panel's geometry must lie inside
// its parent's rect. The failure message gives the title, position and size against the client
// size.
void TestStartup::popupPanelsHiddenInsideTheWindow()
{
    testing::TempProgram program;
    program.setSetting(QStringLiteral("kuDizhi"), refusedBase());
    testing::ScriptedMessages boxes;
    Form1 form(program.folder());
    form.load();
    testing::waitForCatalogue(form);
    for (QGroupBox* panel :
         {form.Frame11, form.Frame8, form.Frame13, form.Frame14, form.Frame15, form.Frame9}) {
        const QRect client = panel->parentWidget()->rect();
        if (panel != form.Frame9)
            QVERIFY(panel->isHidden());
        QVERIFY2(client.contains(panel->geometry()),
                 qPrintable(QStringLiteral("%1 %2,%3 %4x%5 in %6x%7")
                                .arg(panel->title())
                                .arg(panel->x())
                                .arg(panel->y())
                                .arg(panel->width())
                                .arg(panel->height())
                                .arg(client.width())
                                .arg(client.height())));
    }
}

// The third-party folder is set up with a staging folder holding its marker file, an old Motor
// renamed aside and a new Motor, plus a dangling link and a plain file. After load, Motor and
// Servo are listed, Motor's readme holds "old" rather than "new", and the staging folder is gone.
void TestStartup::startFinishesAKilledInstall()
{
    testing::TempProgram program;
    testing::TempVarnoa varnoa;
    varnoa.addBoard(QStringLiteral("uno"));
    varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Servo"), QStringLiteral("1.0"));
    // An update of Motor killed between its two renames, and things that are no folders.
    const QString thirdParty = varnoa.thirdParty(QStringLiteral("uno"));
    const QString staging = thirdParty + QStringLiteral("/.corvalen-unpack-0dead0");
    testing::writeFile(staging + QStringLiteral("/.corvalen-staging"),
                       "Corvalen staging folder; removed when done.\n");
    testing::writeFile(staging + QStringLiteral("/Motor.corvalen-old/readme.txt"), "old");
    testing::writeFile(staging + QStringLiteral("/Motor/readme.txt"), "new");
    // The link target does not exist, so DeadLink is a dangling link.
    QFile::link(thirdParty + QStringLiteral("/nowhere"), thirdParty + QStringLiteral("/DeadLink"));
    testing::writeFile(thirdParty + QStringLiteral("/notes.txt"), "x");
    program.setSetting(QStringLiteral("kuDizhi"), refusedBase());
    program.setSetting(QStringLiteral("varnoa"), varnoa.exe());
    program.setSetting(QStringLiteral("Kuliebiao"), QStringLiteral("uno"));
    testing::ScriptedMessages boxes;
    Form1 form(program.folder());
    form.load();
    testing::waitForCatalogue(form);
    QCOMPARE(testing::items(form.List3), QStringList({"Motor", "Servo"}));
    QCOMPARE(testing::readFile(thirdParty + QStringLiteral("/Motor/readme.txt")),
             QByteArray("old"));
    QVERIFY(!QFileInfo::exists(staging));
}

// With a cache, no box is expected; without one, a single box carries the failure line, the reason
// and the address of KU.txt under kuDizhi.
void TestStartup::offlineStart_data()
{
    QTest::addColumn<bool>("cached");
    QTest::addColumn<QStringList>("boxes");
    const QString reason = QStringLiteral("错误代码：-3（无法解析服务器地址）");
    // With the cached lists shown, nobody is interrupted: the reason stays in the frame.
    QTest::newRow("with a cache") << true << QStringList{};
    QTest::newRow("without a cache")
        << false
        << QStringList{QStringLiteral("库文件更新解析失败！请检查网络后重试！\n") + reason +
                       QStringLiteral("\n地址：http://ku.corvalen.invalid/KU.txt")};
}

void TestStartup::offlineStart()
{
    QFETCH(bool, cached);
    QFETCH(QStringList, boxes);
    testing::TempProgram program;
    if (cached)
        testing::writeFile(program.cacheFile(), testing::catalogueText({QStringLiteral("公告：x"),
                                                                        QStringLiteral("[Led] ")}));
    // A name no resolver knows: what an offline classroom machine meets.
    program.setSetting(QStringLiteral("kuDizhi"), QStringLiteral("http://ku.corvalen.invalid/"));
    testing::ScriptedMessages shown;
    Form1 form(program.folder());
    form.load();
    testing::waitForCatalogue(form);
    QCOMPARE(shown.texts(), boxes);
    QVERIFY(!form.Label2->isHidden());
    // The cache holds one entry, so List2 has one row with a cache and none without.
    QCOMPARE(form.List2->count(), cached ? 1 : 0);
    // With the cache shown, the reason appears in FetchState and in Label2's tooltip instead of in
    // a box.
    if (cached) {
        QCOMPARE(form.FetchState->text(), QStringLiteral("无法解析服务器地址"));
        QVERIFY(!form.FetchState->isHidden());
        QCOMPARE(form.Label2->toolTip(),
                 QStringLiteral("无法更新库列表，错误代码：-3（无法解析服务器地址）"));
    }
    // Nothing in the version frame overlaps another.
    QCOMPARE(testing::overlapping(form.Frame10), QStringList{});
}

// The translation file named at compile time is copied into the translations folder beside the
// executable. Any earlier copy is removed first because QFile::copy does not overwrite. After the
// translations are installed, the four standard buttons must contain the expected Chinese words.
void TestStartup::standardButtonsSpeakChinese()
{
    QVERIFY(QFileInfo::exists(QStringLiteral(CORVALEN_QT_ZH_QM)));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
    QDir().mkpath(folder);
    QFile::remove(folder + QStringLiteral("/qtbase_zh_CN.qm"));
    QVERIFY(QFile::copy(QStringLiteral(CORVALEN_QT_ZH_QM),
                        folder + QStringLiteral("/qtbase_zh_CN.qm")));
    platform::installChineseTranslations(*QCoreApplication::instance());
    QMessageBox box(QMessageBox::Question, QStringLiteral("Corvalen"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    QVERIFY2(box.button(QMessageBox::Yes)->text().contains(QStringLiteral("是")),
             qPrintable(box.button(QMessageBox::Yes)->text()));
    QVERIFY(box.button(QMessageBox::No)->text().contains(QStringLiteral("否")));
    QVERIFY(box.button(QMessageBox::Ok)->text().contains(QStringLiteral("确定")));
    QVERIFY(box.button(QMessageBox::Cancel)->text().contains(QStringLiteral("取消")));
}

// Expected lines are the folder label, a backslash and the file name, for example
// "W\\COMDLG32.OCX". Within the rows, the wow folder comes before the system folder and COMDLG32
// before MSINET. A file that is already present is not registered, and a missing MSINET source
// drops MSINET from both folders.
void TestStartup::components_data()
{
    QTest::addColumn<bool>("wowExists");
    QTest::addColumn<bool>("sys32Exists");
    QTest::addColumn<QStringList>("present"); // "wow/COMDLG32.OCX" ...
    QTest::addColumn<QStringList>("started");
    QTest::addColumn<bool>("sourceMissing"); // MSINET.OCX absent from the data folder

    const QString wowDlg = QStringLiteral("W\\COMDLG32.OCX"),
                  wowNet = QStringLiteral("W\\MSINET.OCX");
    const QString sysDlg = QStringLiteral("S\\COMDLG32.OCX"),
                  sysNet = QStringLiteral("S\\MSINET.OCX");
    QTest::newRow("both folders, nothing present")
        << true << true << QStringList{} << QStringList{wowDlg, wowNet, sysDlg, sysNet} << false;
    QTest::newRow("only system32")
        << false << true << QStringList{} << QStringList{sysDlg, sysNet} << false;
    QTest::newRow("neither folder") << false << false << QStringList{} << QStringList{} << false;
    QTest::newRow("copy fails: not registered")
        << true << true << QStringList{} << QStringList{wowDlg, sysDlg} << true;
    QTest::newRow("everything present")
        << true << true
        << QStringList{"wow/COMDLG32.OCX", "wow/MSINET.OCX", "sys/COMDLG32.OCX", "sys/MSINET.OCX"}
        << QStringList{} << false;
    QTest::newRow("one missing") << true << true
                                 << QStringList{"wow/COMDLG32.OCX", "wow/MSINET.OCX",
                                                "sys/COMDLG32.OCX"}
                                 << QStringList{sysNet} << false;
}

void TestStartup::components()
{
    QFETCH(bool, wowExists);
    QFETCH(bool, sys32Exists);
    QFETCH(QStringList, present);
    QFETCH(QStringList, started);
    QFETCH(bool, sourceMissing);
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Halvik"));
    testing::writeFile(data + QStringLiteral("/COMDLG32.OCX"), "dlg");
    if (!sourceMissing)
        testing::writeFile(data + QStringLiteral("/MSINET.OCX"), "net");
    const QString wow = dir.filePath(QStringLiteral("wow")),
                  sys = dir.filePath(QStringLiteral("sys"));
    if (wowExists)
        QDir().mkpath(wow);
    if (sys32Exists)
        QDir().mkpath(sys);
    for (const QString& file : present)
        testing::writeFile(dir.filePath(file), "already");
    // The labels W and S, not the temporary paths, appear in the expected argument lines, so the
    // rows do not depend on where the temporary directory lies.
    platform::setSystemFolders(std::vector<platform::SystemFolder>{{wow, QStringLiteral("W")},
                                                                   {sys, QStringLiteral("S")}});
    testing::RecordingLauncher launcher;

    startup::putComponentsInPlace(data);
    // The override is cleared before any assertion, because a failing QCOMPARE returns from the
    // function and would otherwise leave it set for later tests.
    platform::setSystemFolders(std::nullopt);

    QStringList lines;
    // Every launch must be a process run of regsvr32.exe, and its arguments joined by spaces are
    // compared with the row's expected lines in order.
    for (const platform::Launch& launch : launcher.launched()) {
        QCOMPARE(launch.kind, platform::Launch::Kind::Process);
        QCOMPARE(launch.target, QStringLiteral("regsvr32.exe"));
        lines << launch.arguments.join(QLatin1Char(' '));
    }
    QCOMPARE(lines, started);
    for (const QString& file : present)
        QCOMPARE(testing::readFile(dir.filePath(file)), QByteArray("already"));
    // Only when the system folder exists, the source file exists and no copy was already there
    // must the copied MSINET.OCX hold the source bytes.
    if (sys32Exists && !sourceMissing && !present.contains(QStringLiteral("sys/MSINET.OCX")))
        QCOMPARE(testing::readFile(sys + QStringLiteral("/MSINET.OCX")), QByteArray("net"));
}

CORVALEN_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
