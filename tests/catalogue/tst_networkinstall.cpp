/*
 * Drives library installs through the real main window: each test builds a WindowFixture for the
 * board uno, serves zip archives built in memory from a local HTTP server, scripts the answers of
 * message boxes and records what the launcher starts. A test selects a library, clicks an install,
 * update, uninstall, hold or rollback control, waits with waitForInstall, and then checks the
 * shown texts and icons, the two library lists, the files under the board's ThirdParty folder and
 * the archive folder, and how often the server was asked. Message-box answers are queued before
 * the click, in the order the boxes are expected to appear.
 */
#include "core/verify/Checksums.h"
#include "gui/catalogue/LibraryInfoPanel.h"
#include "gui/catalogue/LibraryListModel.h"
#include "gui/catalogue/LibraryManager.h"
#include "gui/catalogue/NetworkInstall.h"
#include "core/host/Holds.h"
#include "core/jobs/Job.h"
#include "gui/locallibs/BoardLibraries.h"
#include "gui/mainwindow/Form1.h"
#include "support/HttpServer.h"
#include "support/TestSupport.h"
#include "support/ZipMaker.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QDialog>
#include <QRegularExpression>
#include <QTest>

using zipmaker::Entry;
using Entries = std::vector<Entry>;
// Registering Entries as a metatype lets install_data carry whole archive layouts in its "archive"
// column.
Q_DECLARE_METATYPE(Entries)

namespace {

const QString kBoard = QStringLiteral("uno");
using testing::kInstalled;
using testing::kOpenVarnoa;

QString confirmation(const QString& library)
{
    return testing::installQuestion(library, kBoard);
}

// Every archive built here declares version 1.0 in a GBK readme and carries an xml file named
// after the library; that xml is how rollbackInThePanel tells this archive's install apart from
// the earlier copy it replaced.
Entries libraryArchive(const QString& name)
{
    return {zipmaker::folder(name + QLatin1Char('/')),
            zipmaker::file(
                name + QStringLiteral("/readme.txt"),
                testing::toGbk(QStringLiteral("[%1]\r\n库名=%1\r\n库版本=1.0\r\n").arg(name))),
            zipmaker::file(name + QLatin1Char('/') + name + QStringLiteral(".xml"), "<xml/>")};
}

struct Fixture : testing::WindowFixture
{
    Fixture() : WindowFixture({kBoard}) { form->state().session().transferTimeoutMs = 2000; }
    void select(const QString& library) { testing::offerLibrary(*form, library); }
    // 安装库 for DemoLib, confirmed, while the server holds the archive back.
    void startHeldInstall()
    {
        // Hold keeps the response back until server.release(), so the install job is still running
        // when this returns and the tests can act on it mid-download.
        server.route(QStringLiteral("/DemoLib.zip"),
                     {200, zipmaker::build(libraryArchive(QStringLiteral("DemoLib"))),
                      HttpServer::Response::Behaviour::Hold, {}});
        select(QStringLiteral("DemoLib"));
        boxes.answer(platform::MsgAnswer::Ok);
        form->networkInstall().Command6_Click();
    }
};

} // namespace

class TestNetworkInstall : public QObject
{
    Q_OBJECT
private slots:
    void heldAndWithdrawnInTheWindow();
    void install_data();
    void install();
    void refusedBeforeDownload_data();
    void refusedBeforeDownload();
    void failedDownloadKeepsEarlierArchive();
    void oneInstallAtATime();
    void cancelInTheProgressDialog();
    void reinstallOverwritesAndKeepsExtraFiles();
    void dependenciesInTheWindow();
    void rollbackInThePanel();
    void kitMessagesNameTheKit_data();
    void kitMessagesNameTheKit();
};

// Each row scripts one install through Command13: answers are the confirmation and then the offer
// to start Varnoa, and messages are every text shown, in order.
void TestNetworkInstall::install_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<Entries>("archive");
    QTest::addColumn<int>("status");
    QTest::addColumn<QList<int>>("answers");   // confirmation, launch: 1 = OK
    QTest::addColumn<QStringList>("messages"); // a trailing "*" matches any rest
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<bool>("launched");

    const QString lib = QStringLiteral("DemoLib");
    // With answers {1, 0} the Varnoa offer is declined and the launcher records nothing; the next
    // row's {1, 1} starts Varnoa, checked against varnoa.exe().
    QTest::newRow("installed, Varnoa not started")
        << lib << libraryArchive(lib) << 200 << QList<int>{1, 0}
        << QStringList{confirmation(lib), kInstalled + QStringLiteral("：DemoLib"), kOpenVarnoa}
        << QStringList{lib} << false;
    QTest::newRow("installed, Varnoa started")
        << lib << libraryArchive(lib) << 200 << QList<int>{1, 1}
        << QStringList{confirmation(lib), kInstalled + QStringLiteral("：DemoLib"), kOpenVarnoa}
        << QStringList{lib} << true;
    // The single entry's path is GBK bytes, yet the install must still create the folder 舵机库 and
    // list it by that name.
    QTest::newRow("chinese name, GBK entries")
        << QStringLiteral("舵机库")
        << Entries{Entry{testing::toGbk(QStringLiteral("舵机库/readme.txt")), "x",
                         Entry::Type::File, false}}
        << 200 << QList<int>{1, 0}
        << QStringList{confirmation(QStringLiteral("舵机库")), kInstalled + QStringLiteral("：舵机库"),
                       kOpenVarnoa}
        << QStringList{QStringLiteral("舵机库")} << false;
    QTest::newRow("cancel at confirmation")
        << lib << libraryArchive(lib) << 200 << QList<int>{0} << QStringList{confirmation(lib)}
        << QStringList{} << false;
    // An empty archive answered with 404; the message ends with the request address, so it is
    // matched as a prefix.
    QTest::newRow("archive missing on server")
        << lib << Entries{} << 404 << QList<int>{1}
        << QStringList{confirmation(lib),
                       QStringLiteral(
                           "库文件下载失败！请检查网络后重试！错误代码：404（服务器上没有这个文件）\n地址：*")}
        << QStringList{} << false;
    // This row and the next two hold an entry that would land outside the library folder, by ..,
    // by an absolute path or by a link to /tmp; each must stop at 解压失败 with nothing installed.
    QTest::newRow("traversal entry")
        << lib << Entries{zipmaker::file("DemoLib/a", "a"), zipmaker::file("../../evil", "e")}
        << 200 << QList<int>{1} << QStringList{confirmation(lib), QStringLiteral("解压失败\n*")}
        << QStringList{} << false;
    QTest::newRow("absolute entry")
        << lib << Entries{zipmaker::file("/tmp/corvalen-abs", "e")} << 200 << QList<int>{1}
        << QStringList{confirmation(lib), QStringLiteral("解压失败\n*")} << QStringList{} << false;
    QTest::newRow("link pointing outside")
        << lib << Entries{zipmaker::symlink("DemoLib", "/tmp")} << 200 << QList<int>{1}
        << QStringList{confirmation(lib), QStringLiteral("解压失败\n*")} << QStringList{} << false;
}

void TestNetworkInstall::install()
{
    QFETCH(QString, library);
    QFETCH(Entries, archive);
    QFETCH(int, status);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, installed);
    QFETCH(bool, launched);

    Fixture f;
    f.server.route(QStringLiteral("/") + library + QStringLiteral(".zip"),
                   {status, zipmaker::build(archive), HttpServer::Response::Behaviour::Normal, {}});
    // Rows that fail after the confirmation carry a single answer, since no Varnoa offer follows a
    // failure.
    for (const int answer : answers)
        f.boxes.answer(answer ? platform::MsgAnswer::Ok : platform::MsgAnswer::Cancel);
    f.select(library);
    f.form->networkInstall().Command13_Click();
    testing::waitForInstall(*f.form);

    QStringList shown = f.boxes.texts();
    QCOMPARE(shown.size(), messages.size());
    // A trailing * turns the check into a prefix test: "解压失败\n*" is chopped to "解压失败\n" and the
    // shown text only has to start with it.
    for (int i = 0; i < messages.size(); ++i) {
        if (messages[i].endsWith(QLatin1Char('*')))
            QVERIFY2(shown[i].startsWith(messages[i].chopped(1)), qPrintable(shown[i]));
        else
            QCOMPARE(shown[i], messages[i]);
    }
    // value(1) is empty for rows with a single message, so the cancel row skips the icon check
    // instead of reading past the list.
    if (status != 200 || messages.value(1).startsWith(QStringLiteral("解压失败")))
        QCOMPARE(f.boxes.shown().back().icon, platform::MsgIcon::Warning);
    // The installed list and the ThirdParty folder, hidden entries included, must both hold
    // exactly the expected libraries.
    QCOMPARE(testing::items(f.form->List3), installed);
    QCOMPARE(QDir(f.varnoa.thirdParty(kBoard))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             installed);
    // No staging folder left behind; beside the libraries only the board's own data folder,
    // where an install records what it put there.
    QCOMPARE(QDir(f.varnoa.thirdParty(kBoard) + QStringLiteral("/.."))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             installed.isEmpty() ? QStringList{QStringLiteral("ThirdParty")}
                                 : QStringList({QStringLiteral(".corvalen"), QStringLiteral("ThirdParty")}));
    // Nothing is downloaded before the user says yes.
    QCOMPARE(QFileInfo::exists(f.program.archiveFolder() + QLatin1Char('/') + library +
                               QStringLiteral(".zip")),
             status == 200 && answers.value(0) == 1);
    // When the confirmation is declined the server must not have been asked at all, not merely
    // have failed.
    if (answers.value(0) != 1)
        QCOMPARE(f.server.hits(QLatin1Char('/') + library + QStringLiteral(".zip")), 0);
    QCOMPARE(f.launcher.launched().size(), std::size_t(launched ? 1 : 0));
    if (launched)
        QCOMPARE(f.launcher.launched().front().target, f.varnoa.exe());
    // Whatever the row, extraction must never have created /tmp/corvalen-abs, the target of the
    // absolute-entry row.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/corvalen-abs")));
    // After a successful install the Kuliebiao setting holds the board it went to.
    if (!installed.isEmpty())
        QCOMPARE(f.program.setting(QStringLiteral("Kuliebiao")), kBoard);
}

void TestNetworkInstall::refusedBeforeDownload_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<QString>("library"); // "<none>": nothing selected
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("message");
    QTest::newRow("no board") << ""
                              << "DemoLib"
                              << "exe" << QStringLiteral("请先选择对应板块后重试！！");
    QTest::newRow("nothing selected")
        << "uno"
        << "<none>"
        << "exe" << QStringLiteral("请先在网络库列表中选择要安装的库！");
    QTest::newRow("parent as name")
        << "uno"
        << ".."
        << "exe" << QStringLiteral("库名称“..”不能用作文件夹名，无法安装！");
    QTest::newRow("separator in name")
        << "uno"
        << "a/b"
        << "exe" << QStringLiteral("库名称“a/b”不能用作文件夹名，无法安装！");
    QTest::newRow("empty name") << "uno"
                                << ""
                                << "exe" << QStringLiteral("库名称“”不能用作文件夹名，无法安装！");
    QTest::newRow("no valid host path") << "uno"
                                        << "DemoLib" << QStringLiteral("获取Varnoa路径")
                                        << QStringLiteral("Varnoa程序路径选择错误,请重新选择！");
}

void TestNetworkInstall::refusedBeforeDownload()
{
    QFETCH(QString, board);
    QFETCH(QString, library);
    QFETCH(QString, host);
    QFETCH(QString, message);
    Fixture f;
    // Renaming Combo2's first item to the row's board makes the first row's blank board the chosen
    // one.
    f.form->Combo2->setItemText(0, board);
    // "exe" keeps the fixture's valid Varnoa path; any other value is typed into Text8 in its
    // place.
    if (host != QLatin1String("exe"))
        f.form->Text8->setText(host);
    if (library != QLatin1String("<none>"))
        f.select(library);
    f.form->networkInstall().Command6_Click();
    testing::waitForInstall(*f.form);
    QCOMPARE(f.boxes.texts(), QStringList{message});
    QCOMPARE(f.boxes.shown().front().icon, platform::MsgIcon::Error);
    QVERIFY(f.server.requested().isEmpty());
}

// An install runs beside the window: the click returns while its download is held, its
// progress shows, and a second install or 全部更新 meanwhile is refused with a message.
void TestNetworkInstall::oneInstallAtATime()
{
    Fixture f;
    f.startHeldInstall();
    // The click has already returned while the job runs, which is what lets the second clicks
    // below reach the window.
    QVERIFY(f.form->state().runningJob());
    // Wait until the server is actually holding the request, then for the progress text naming the
    // archive.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.held(), 1, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(testing::visibleProgressText(*f.form).startsWith(
                                 QStringLiteral("正在下载 DemoLib.zip …")),
                             10000);

    f.boxes.clear();
    f.form->networkInstall().Command6_Click();
    // Neither refused click asks a question first: the box list holds only the two refusals.
    QTest::mouseClick(f.form->UpdateAll, Qt::LeftButton);
    const QString refused = QStringLiteral("正在安装或更新库，请等它完成后再试。");
    QCOMPARE(f.boxes.texts(), (QStringList{refused, refused}));

    f.boxes.clear();
    f.boxes.answer(platform::MsgAnswer::Cancel); // Varnoa is not started
    // The route is reset to a normal response before the held one is released; the single hit
    // counted below shows that the refused clicks sent no request of their own.
    f.server.route(QStringLiteral("/DemoLib.zip"),
                   {200, zipmaker::build(libraryArchive(QStringLiteral("DemoLib"))), {}, {}});
    f.server.release();
    testing::waitForInstall(*f.form);
    QVERIFY2(f.boxes.texts().value(0).startsWith(kInstalled), qPrintable(f.boxes.texts().join('|')));
    QCOMPARE(f.server.hits(QStringLiteral("/DemoLib.zip")), 1);
    // A null progress text means the progress dialog is gone once the install ends.
    QVERIFY(testing::visibleProgressText(*f.form).isNull());
}

// 取消 in the progress dialog ends a held download: said as cancelled, nothing installed.
void TestNetworkInstall::cancelInTheProgressDialog()
{
    Fixture f;
    f.startHeldInstall();
    QTRY_VERIFY_WITH_TIMEOUT(!testing::visibleProgressText(*f.form).isNull(), 10000);
    // The progress dialog is found by its object name JobProgress and must be window-modal with
    // its own title.
    QDialog* dialog = f.form->findChild<QDialog*>(QStringLiteral("JobProgress"));
    QVERIFY(dialog);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("进度 - Corvalen"));
    QPushButton* cancel = dialog->findChild<QPushButton*>();
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
    // Enter does not cancel the work; 取消 does.
    QTest::keyClick(dialog, Qt::Key_Return);
    QVERIFY(f.form->state().runningJob() && !f.form->state().runningJob()->wasCancelled());
    QTest::mouseClick(cancel, Qt::LeftButton);
    testing::waitForInstall(*f.form);
    // Cancelling is reported as 已取消下载, the library folder is never created, and the progress
    // dialog closes.
    QVERIFY2(f.boxes.texts().last().startsWith(QStringLiteral("已取消下载")),
             qPrintable(f.boxes.texts().join('|')));
    QVERIFY(!QFileInfo::exists(f.varnoa.thirdParty(kBoard) + QStringLiteral("/DemoLib")));
    QVERIFY(testing::visibleProgressText(*f.form).isNull());
}

void TestNetworkInstall::failedDownloadKeepsEarlierArchive()
{
    Fixture f;
    const QString archive = f.program.archiveFolder() + QStringLiteral("/DemoLib.zip");
    testing::writeFile(archive, "earlier archive");
    // The server sends part of a 100000-byte body and closes the connection, so the download fails
    // after it began.
    f.server.route(
        QStringLiteral("/DemoLib.zip"),
        {200, QByteArray(100000, 'z'), HttpServer::Response::Behaviour::CloseMidBody, {}});
    f.select(QStringLiteral("DemoLib"));
    f.boxes.answer(platform::MsgAnswer::Ok);
    f.form->networkInstall().Command6_Click();
    testing::waitForInstall(*f.form);
    // Only the confirmation and the failure are shown; the error code here is negative, unlike the
    // 404 row.
    QCOMPARE(f.boxes.texts().size(), 2);
    QVERIFY(f.boxes.texts().last().startsWith(
        QStringLiteral("库文件下载失败！请检查网络后重试！错误代码：-")));
    // The earlier archive survives byte for byte and no partial or hidden file is left beside it.
    QCOMPARE(testing::readFile(archive), QByteArray("earlier archive"));
    QCOMPARE(QDir(f.program.archiveFolder()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"DemoLib.zip"});
}

void TestNetworkInstall::reinstallOverwritesAndKeepsExtraFiles()
{
    Fixture f;
    // Both files are written before the first install: mine.txt is not in the archive, readme.txt
    // is.
    testing::writeFile(f.varnoa.thirdParty(kBoard) + QStringLiteral("/DemoLib/mine.txt"), "mine");
    testing::writeFile(f.varnoa.thirdParty(kBoard) + QStringLiteral("/DemoLib/readme.txt"), "old");
    f.server.serve(QStringLiteral("/DemoLib.zip"),
                   zipmaker::build(libraryArchive(QStringLiteral("DemoLib"))));
    f.select(QStringLiteral("DemoLib"));
    // Each round confirms the install and declines the Varnoa offer; the second round must
    // download again rather than reuse the first archive.
    for (int round = 0; round < 2; ++round) {
        f.boxes.answer(platform::MsgAnswer::Ok);
        f.boxes.answer(platform::MsgAnswer::Cancel);
        f.form->networkInstall().Command6_Click();
        testing::waitForInstall(*f.form);
    }
    QCOMPARE(f.server.hits(QStringLiteral("/DemoLib.zip")), 2);
    // The file the archive does not hold stays, while readme.txt is replaced by the archive's 1.0
    // one.
    QCOMPARE(testing::readFile(f.varnoa.thirdParty(kBoard) + QStringLiteral("/DemoLib/mine.txt")),
             QByteArray("mine"));
    QVERIFY(testing::readFile(f.varnoa.thirdParty(kBoard) + QStringLiteral("/DemoLib/readme.txt"))
                .contains("1.0"));
}

// A needs B and C: one confirmation names them, the panel shows them with their status,
// and removing B while A is installed asks with No as the default.
void TestNetworkInstall::dependenciesInTheWindow()
{
    Fixture f;
    // The catalogue makes A depend on B and C and lists C at 2.0, while every served archive
    // declares 1.0.
    testing::setCatalogue(
        *f.form,
        testing::catalogueText(
            {QStringLiteral("公告：x"), QStringLiteral("[A] "), QStringLiteral("库名=A"),
             QStringLiteral("库版本=1.0"), QStringLiteral("依赖库=B、C"), QStringLiteral("[B] "),
             QStringLiteral("库名=B"), QStringLiteral("库版本=1.0"), QStringLiteral("[C] "),
             QStringLiteral("库名=C"), QStringLiteral("库版本=2.0")}));
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
        const QString needs =
            name == QLatin1String("A") ? QStringLiteral("依赖库=B、C\r\n") : QString();
        f.server.serve(
            QLatin1Char('/') + name + QStringLiteral(".zip"),
            zipmaker::build({zipmaker::file(
                name + QStringLiteral("/readme.txt"),
                testing::toGbk(QStringLiteral("[%1]\r\n库名=%1\r\n库版本=1.0\r\n").arg(name) +
                               needs))}));
    }
    // Row 0 of List2 is A; before any install the panel lists both dependencies as 未安装.
    f.form->List2->setCurrentRow(0);
    f.form->libraryManager().List2_Click();
    QVERIFY2(f.form->Text11->toPlainText().contains(
                 QStringLiteral("适用板卡：\n依赖库：B（未安装）、C（未安装）")),
             qPrintable(f.form->Text11->toPlainText()));

    // One Ok covers the whole group: a single confirmation names the dependencies, and Cancel
    // declines the Varnoa offer.
    f.boxes.answer(platform::MsgAnswer::Ok);
    f.boxes.answer(platform::MsgAnswer::Cancel);
    f.form->networkInstall().Command13_Click();
    testing::waitForInstall(*f.form);
    // The summary names the dependencies B and C before A itself, while List3 shows A, B, C.
    QCOMPARE(f.boxes.texts(),
             (QStringList{QStringLiteral("是否确定将【A】加入到【uno】库中？\n将同时安装：\nB、C"),
                          kInstalled + QStringLiteral("：B、C、A"), kOpenVarnoa}));
    QCOMPARE(testing::items(f.form->List3), (QStringList{"A", "B", "C"}));

    // C's catalogue version is newer than the one C's archive installed.
    f.form->List2->setCurrentRow(0);
    f.form->libraryManager().List2_Click();
    // C's installed 1.0 is older than the catalogue's 2.0, so C shows as 可更新 while B shows 已安装.
    QVERIFY2(
        f.form->Text11->toPlainText().contains(QStringLiteral("依赖库：B（已安装）、C（可更新）")),
        qPrintable(f.form->Text11->toPlainText()));

    f.boxes.clear();
    // Row 1 of List3 is B, which A needs.
    f.form->List3->setCurrentRow(1);
    f.form->boardLibraries().List3_Click();
    f.boxes.answer(platform::MsgAnswer::No);
    QTest::mouseClick(f.form->Uninstall, Qt::LeftButton);
    testing::waitForInstall(*f.form);
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("【A】依赖【B】，仍要卸载吗？")});
    // The question's default button is No, so accepting it by default keeps B; answering No here
    // leaves B's readme in place.
    QCOMPARE(f.boxes.shown().front().defaultButton, platform::MsgAnswer::No);
    QVERIFY(QFileInfo::exists(f.varnoa.thirdParty(kBoard) + QStringLiteral("/B/readme.txt")));
}

// 重新安装 keeps the replaced copy; the panel offers 回退到 0.9, asks, and puts it back.
void TestNetworkInstall::rollbackInThePanel()
{
    Fixture f;
    // DemoLib 0.9 is installed first, so the reinstall below replaces it and keeps the 0.9 copy.
    f.varnoa.addLibrary(kBoard, QStringLiteral("DemoLib"), QStringLiteral("0.9"));
    f.server.serve(QStringLiteral("/DemoLib.zip"),
                   zipmaker::build(libraryArchive(QStringLiteral("DemoLib"))));
    testing::setCatalogue(
        *f.form,
        testing::catalogueText({QStringLiteral("公告：x"), QStringLiteral("[DemoLib] "),
                                QStringLiteral("库名=DemoLib"), QStringLiteral("库版本=1.0")}));
    f.form->List2->libraries().setNames({QStringLiteral("DemoLib")});
    f.form->List2->setCurrentRow(0);
    f.form->libraryManager().List2_Click();
    // No copy has been kept yet, so the rollback button is hidden.
    QVERIFY(f.form->Rollback->isHidden());

    f.boxes.answer(platform::MsgAnswer::Ok);
    f.boxes.answer(platform::MsgAnswer::Cancel);
    f.form->networkInstall().Command6_Click();
    testing::waitForInstall(*f.form);
    const QString extra = f.varnoa.thirdParty(kBoard) + QStringLiteral("/DemoLib/DemoLib.xml");
    QVERIFY(QFileInfo::exists(extra)); // the archive's own file, which 1.0 did not have
    // The panel is shown again so that it sees the kept 0.9 copy.
    f.form->libraryInfo().ShowLibraryInfo();
    QVERIFY(!f.form->Rollback->isHidden());
    QCOMPARE(f.form->Rollback->text(), QStringLiteral("回退到 0.9"));
    QVERIFY(f.form->Rollback->accessibleName().startsWith(f.form->Rollback->text()));
    // No widget in Frame7 whose text holds 回退 may overlap another.
    const QStringList overlaps =
        testing::overlapping(f.form->Frame7).filter(QStringLiteral("回退"));
    QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(QLatin1Char('\n'))));

    f.boxes.clear();
    f.boxes.answer(platform::MsgAnswer::Ok);
    QTest::mouseClick(f.form->Rollback, Qt::LeftButton);
    testing::waitForInstall(*f.form);
    QCOMPARE(f.boxes.texts(), (QStringList{QStringLiteral("是否确定将【DemoLib】回退到 0.9 版？"),
                                           QStringLiteral("【DemoLib】已回退到 0.9 版并锁定；"
                                                          "解除锁定后可再次更新")}));
    // The archive's xml is gone after rolling back, so the 0.9 copy replaced the folder rather
    // than being merged into it.
    QVERIFY(!QFileInfo::exists(extra));
    // The version rolled back from is kept in turn: the way back leads forward now.
    QCOMPARE(f.form->Rollback->text(), QStringLiteral("恢复到 1.0"));
    QVERIFY(!f.form->Rollback->isHidden());
}

void TestNetworkInstall::kitMessagesNameTheKit_data()
{
    // Two kit failures: the kit folder holds no DemoLib.zip, or holds one whose bytes do not match
    // the published sha256.
    QTest::addColumn<QString>("kitCase");
    QTest::addColumn<QString>("message"); // with <kit> for the kit folder, native
    QTest::newRow("library the kit does not hold")
        << "missing" << QStringLiteral("离线库包里没有【DemoLib.zip】（<kit>）");
    QTest::newRow("archive damaged on the stick")
        << "tampered" << QStringLiteral("离线库包 <kit> 中的文件已损坏或被替换，请重新制作离线库包后重试。");
}

// A kit on a USB stick is the server: what goes wrong is said about the kit, not the network.
void TestNetworkInstall::kitMessagesNameTheKit()
{
    QFETCH(QString, kitCase);
    QFETCH(QString, message);
    Fixture f;
    QTemporaryDir kit;
    const QByteArray archive = zipmaker::build(libraryArchive(QStringLiteral("DemoLib")));
    // The accepted sums carry the sha256 of the real archive, which the tampered file in the kit
    // cannot match.
    checksums::List sums;
    sums.sha256.insert(QStringLiteral("DemoLib.zip"), checksums::sha256(archive));
    if (kitCase == QLatin1String("tampered"))
        testing::writeFile(kit.filePath(QStringLiteral("DemoLib.zip")), "not what was published");
    // kuDizhi names the kit folder, in native form with a trailing separator, so the kit stands
    // where a server address would.
    f.program.setSetting(QStringLiteral("kuDizhi"), testing::native(kit.path()) + QDir::separator());
    // The accepted catalogue is copied, given the new sums and set back; nothing else in it
    // changes.
    acceptance::Accepted accepted = f.form->state().accepted();
    accepted.sums = sums;
    f.form->state().setAccepted(accepted);
    f.select(QStringLiteral("DemoLib"));
    f.boxes.answer(platform::MsgAnswer::Ok);
    f.form->networkInstall().Command13_Click();
    testing::waitForInstall(*f.form);
    const QString expected = QString(message).replace(QStringLiteral("<kit>"), testing::native(kit.path()));
    QVERIFY2(f.boxes.texts().join('|').contains(expected), qPrintable(f.boxes.texts().join('|')));
    QVERIFY(!f.boxes.texts().join('|').contains(QStringLiteral("请检查网络")));
}

// A held library and a withdrawn version in the window: both lists and the panel say so,
// the count and 全部更新 leave the held one and replace the withdrawn one (held or not),
// the summary says what was replaced and why, and the panel's button lifts a hold.
void TestNetworkInstall::heldAndWithdrawnInTheWindow()
{
    Fixture f;
    // Builds an archive like libraryArchive but with a chosen version, here 2.0 for 舵机.
    const auto archive = [](const QString& name, const QString& version) {
        return zipmaker::build(
            {zipmaker::file(name + QStringLiteral("/readme.txt"),
                            testing::toGbk(QStringLiteral("[%1]\r\n库名=%1\r\n库版本=%2\r\n")
                                               .arg(name, version))),
             zipmaker::file(name + QLatin1Char('/') + name + QStringLiteral(".xml"), "<xml/>")});
    };
    f.server.serve(QStringLiteral("/舵机.zip"), archive(QStringLiteral("舵机"), QStringLiteral("2.0")));
    // Both libraries are installed and then held at their installed versions: 舵机 at the withdrawn
    // 2.1, Led at 0.9 below the catalogue's 1.0.
    f.varnoa.addLibrary(kBoard, QStringLiteral("舵机"), QStringLiteral("2.1"));
    f.varnoa.addLibrary(kBoard, QStringLiteral("Led"), QStringLiteral("0.9"));
    const QString thirdParty = f.varnoa.thirdParty(kBoard);
    QVERIFY(holds::set(thirdParty, QStringLiteral("舵机"), QStringLiteral("2.1")));
    QVERIFY(holds::set(thirdParty, QStringLiteral("Led"), QStringLiteral("0.9")));
    // 舵机's catalogue version is 2.0 with 2.1 in its history, and 撤回版本 withdraws 2.1 with the
    // reason 舵机抖动.
    testing::setCatalogue(
        *f.form, testing::catalogueText(
                     {QStringLiteral("公告：x"), QStringLiteral("[舵机] "), QStringLiteral("库名=舵机"),
                      QStringLiteral("库版本=2.0"), QStringLiteral("历史版本=2.1"),
                      QStringLiteral("撤回版本=2.1|舵机抖动"), QStringLiteral("[Led] "),
                      QStringLiteral("库名=Led"), QStringLiteral("库版本=1.0")}));
    // Reading the board again makes both lists reflect the holds and the withdrawal.
    f.form->boardLibraries().Combo2_Click();

    const QAbstractItemView* list = f.form->List2;
    QCOMPARE(testing::roleText(list, 0, Qt::AccessibleDescriptionRole),
             QStringLiteral("已撤回：版本 2.1 已被库服务器撤回（舵机抖动），全部更新会替换它"));
    QCOMPARE(list->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(0xC0, 0x20, 0x20));
    QCOMPARE(testing::roleText(list, 1, Qt::AccessibleDescriptionRole),
             QStringLiteral("已锁定：版本 0.9，不随全部更新改变"));
    // The count is 1: 舵机 counts because its withdrawn version is to be replaced despite the hold,
    // Led does not because it is held.
    QCOMPARE(f.form->UpdatableCount->text(), QStringLiteral("1 个库可更新"));
    // The installed list says the same of the withdrawn version.
    const int installedRow = testing::items(f.form->List3).indexOf(QStringLiteral("舵机"));
    QVERIFY(installedRow >= 0);
    QVERIFY(testing::roleText(f.form->List3, installedRow, Qt::AccessibleDescriptionRole)
                .startsWith(QStringLiteral("已撤回")));

    f.form->List2->setCurrentRow(0);
    QVERIFY2(f.form->Text11->toPlainText().contains(QStringLiteral("状态：已撤回：舵机抖动")),
             qPrintable(f.form->Text11->toPlainText()));
    QCOMPARE(f.form->Hold->text(), QStringLiteral("解除锁定"));
    QVERIFY(f.form->Hold->accessibleName().startsWith(f.form->Hold->text()));
    QCOMPARE(f.form->VersionChoice->itemText(1), QStringLiteral("2.1（已撤回）"));
    // No version, lock, restore or rollback widget in Frame7 may overlap another.
    const QStringList overlaps = testing::overlapping(f.form->Frame7).filter(
        QRegularExpression(QStringLiteral("版本|锁定|恢复|回退")));
    QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(QLatin1Char('\n'))));

    f.boxes.answer(platform::MsgAnswer::Ok);
    QTest::mouseClick(f.form->UpdateAll, Qt::LeftButton);
    testing::waitForInstall(*f.form);
    const QStringList shown = f.boxes.texts();
    // Two boxes: the confirmation listing the change and the skipped hold, and then the summary.
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[0].contains(QStringLiteral("舵机：2.1（已撤回：舵机抖动） → 2.0\n已锁定，未更新：Led 0.9")),
             qPrintable(shown[0]));
    QVERIFY2(shown[1].contains(QStringLiteral("已替换被撤回的版本：舵机：2.1（已撤回：舵机抖动） → 2.0")),
             qPrintable(shown[1]));
    QVERIFY2(shown[1].contains(QStringLiteral("已锁定，未更新：Led 0.9")), qPrintable(shown[1]));
    QCOMPARE(libraryops::installedVersion(thirdParty, QStringLiteral("舵机")), QStringLiteral("2.0"));
    QCOMPARE(libraryops::installedVersion(thirdParty, QStringLiteral("Led")), QStringLiteral("0.9"));
    // Replacing the withdrawn version also drops 舵机's hold, so nothing is left to count.
    QCOMPARE(holds::read(thirdParty).value(QStringLiteral("舵机")), QString()); // current now
    QCOMPARE(f.form->UpdatableCount->text(), QStringLiteral("0 个库可更新"));

    // The panel's button lifts Led's hold: updatable again.
    f.form->List2->setCurrentRow(1);
    QCOMPARE(f.form->Hold->text(), QStringLiteral("解除锁定"));
    // One click lifts the hold and turns the button into 锁定此版本, raising the count to 1; a second
    // click holds Led at 0.9 again.
    QTest::mouseClick(f.form->Hold, Qt::LeftButton);
    QCOMPARE(holds::read(thirdParty).value(QStringLiteral("Led")), QString());
    QCOMPARE(f.form->Hold->text(), QStringLiteral("锁定此版本"));
    QCOMPARE(f.form->UpdatableCount->text(), QStringLiteral("1 个库可更新"));
    QTest::mouseClick(f.form->Hold, Qt::LeftButton);
    QCOMPARE(holds::read(thirdParty).value(QStringLiteral("Led")), QStringLiteral("0.9"));
    QVERIFY(f.form->Text11->toPlainText().contains(QStringLiteral("状态：已锁定 0.9")));

    // The withdrawn release chosen in the panel: asked first; no is nothing done.
    f.form->List2->setCurrentRow(0);
    // Down moves the version choice from item 0 to item 1, the withdrawn 2.1.
    f.form->VersionChoice->setFocus();
    QTest::keyClick(f.form->VersionChoice, Qt::Key_Down);
    QCOMPARE(f.form->VersionChoice->currentData().toString(), QStringLiteral("2.1"));
    f.boxes.clear();
    f.boxes.answer(platform::MsgAnswer::Cancel);
    QTest::mouseClick(f.form->Command6, Qt::LeftButton);
    testing::waitForInstall(*f.form);
    // Only this question is shown; no install confirmation follows it.
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral(
                                  "【舵机】的 2.1 版已被库服务器撤回（舵机抖动）。\n仍要安装这个版本吗？")});
    QCOMPARE(libraryops::installedVersion(thirdParty, QStringLiteral("舵机")), QStringLiteral("2.0"));
}

CORVALEN_TEST_MAIN(TestNetworkInstall)
#include "tst_networkinstall.moc"
