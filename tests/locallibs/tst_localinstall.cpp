/*
 * Drives installing a library folder from disk through the main window. A fake file dialog
 * supplies the chosen .xml, scripted message boxes answer questions, and a recording launcher
 * captures what would be started. Each test builds a Fixture with board uno, clicks Command14 on
 * localInstall() and waits for the background job before checking boxes, copied files and the
 * library list. librarychoice::split is also tested on its own, for how a chosen path becomes a
 * library folder and a shown name. Refusals must show one error box and launch nothing.
 */
#include "gui/catalogue/LibraryListModel.h"
#include "core/locallibs/LibraryChoice.h"
#include "gui/locallibs/LocalInstall.h"
#include "gui/mainwindow/Form1.h"
#include "core/jobs/Job.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

using testing::kInstalled;
using testing::kOpenVarnoa;

// Expected text of the confirmation asked before installing `name` into board uno.
QString confirmation(const QString& name)
{
    return testing::installQuestion(name, QStringLiteral("uno"));
}

// A library folder on disk: <root>/<folder>/<xml> and a few files.
QString makeLibrary(const QString& root, const QString& folder, const QString& xml)
{
    const QString dir = root + QLatin1Char('/') + folder;
    testing::writeFile(dir + QLatin1Char('/') + xml, "<xml/>");
    testing::writeFile(dir + QStringLiteral("/readme.txt"), "new readme");
    testing::writeFile(dir + QStringLiteral("/block/b.js"), "block");
    return dir + QLatin1Char('/') + xml;
}

struct Fixture : testing::WindowFixture
{
    QTemporaryDir disk;
    testing::FakeFileDialog dialog;

    // With withThirdParty false, the board lacks its libraries folder and the install must create
    // it. The board is also added to Combo2 as the chosen one.
    explicit Fixture(bool withThirdParty = true) : WindowFixture()
    {
        varnoa.addBoard(QStringLiteral("uno"), withThirdParty);
        form->Combo2->addItem(QStringLiteral("uno"));
    }
    QString installed(const QString& name) const
    {
        return varnoa.thirdParty(QStringLiteral("uno")) + QLatin1Char('/') + name;
    }
};

} // namespace

class TestLocalInstall : public QObject
{
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void install_data();
    void install();
    void mergesIntoInstalledLibrary();
    void cancelAtDialogOffersEarlierLibrary();
    void refused_data();
    void refused();
    void cancelledCopyChangesNothing();
    void specialFilesAreLeftOut();
};

void TestLocalInstall::split_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("usable");
    // The folder is everything before the last separator. The shown name comes from the .xml file,
    // not the folder, as the Servo_v2 row shows.
    QTest::newRow("Servo") << "D:\\libs\\Servo\\Servo.xml" << QChar('\\') << "D:\\libs\\Servo"
                           << "Servo" << true;
    QTest::newRow("Servo_v2") << "D:\\libs\\Servo_v2\\Servo.xml" << QChar('\\')
                              << "D:\\libs\\Servo_v2"
                              << "Servo" << true;
    QTest::newRow("x.xml.xml") << "/libs/x/x.xml.xml" << QChar('/') << "/libs/x"
                               << "x" << true;
    // A file directly in a drive or file-system root yields the folder "D:" or "", and neither
    // counts as a library folder.
    QTest::newRow("drive root") << "D:\\Servo.xml" << QChar('\\') << "D:"
                                << "Servo" << false;
    QTest::newRow("file system root") << "/Servo.xml" << QChar('/') << ""
                                      << "Servo" << false;
    // Only the last separator splits, so a folder named like the file stays part of the path.
    QTest::newRow("tail occurs twice") << "/a/S.xml/S.xml" << QChar('/') << "/a"
                                       << "S" << true;
}

void TestLocalInstall::split()
{
    QFETCH(QString, choice);
    QFETCH(QChar, sep);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(bool, usable);
    const auto parts = librarychoice::split(choice, sep);
    QCOMPARE(parts.libraryFolder, folder);
    QCOMPARE(parts.displayName, name);
    QCOMPARE(librarychoice::isLibraryFolder(parts.libraryFolder), usable);
}

void TestLocalInstall::install_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("withThirdParty");
    QTest::addColumn<QString>("shownName");
    // shownName is what the confirmation says. The installed folder keeps the chosen folder's own
    // name, as List3 shows.
    QTest::newRow("Servo") << "Servo"
                           << "Servo.xml" << true << "Servo";
    QTest::newRow("Servo_v2 holding Servo.xml") << "Servo_v2"
                                                << "Servo.xml" << true << "Servo";
    QTest::newRow("x.xml.xml") << "x"
                               << "x.xml.xml" << true << "x";
    QTest::newRow("board without ThirdParty")
        << QStringLiteral("舵机") << QStringLiteral("舵机.xml") << false << QStringLiteral("舵机");
}

void TestLocalInstall::install()
{
    QFETCH(QString, folder);
    QFETCH(QString, xml);
    QFETCH(bool, withThirdParty);
    QFETCH(QString, shownName);
    Fixture f(withThirdParty);
    f.dialog.choose(makeLibrary(f.disk.path(), folder, xml));
    f.boxes.answer(platform::MsgAnswer::Ok);
    f.boxes.answer(platform::MsgAnswer::Ok);
    f.form->localInstall().Command14_Click();
    // The copy runs as a job, so results are checked only after it finishes.
    testing::waitForInstall(*f.form);

    // The boxes show the confirmation, then success, then the question about opening the host
    // program, which is then launched once.
    QCOMPARE(f.boxes.texts(), QStringList({confirmation(shownName), kInstalled, kOpenVarnoa}));
    QCOMPARE(f.dialog.filters(), QStringList{QStringLiteral("(*.xml)")}); // the pattern once
    // The first dialog opens where libraries are installed.
    if (withThirdParty)
        QCOMPARE(f.dialog.startFolders(),
                 QStringList{testing::native(f.varnoa.thirdParty(QStringLiteral("uno")))});
    QCOMPARE(testing::readFile(f.installed(folder) + QLatin1Char('/') + xml), QByteArray("<xml/>"));
    QCOMPARE(testing::readFile(f.installed(folder) + QStringLiteral("/block/b.js")),
             QByteArray("block"));
    // The list shows the folder name, so "Servo_v2" appears even though the confirmation said
    // "Servo".
    QCOMPARE(testing::items(f.form->List3), QStringList{folder});
    QCOMPARE(f.launcher.launched().size(), std::size_t(1));
    QCOMPARE(f.launcher.launched().front().target, f.varnoa.exe());
    // No staging folder left beside the library folder.
    QCOMPARE(QDir(f.varnoa.thirdParty(QStringLiteral("uno")) + QStringLiteral("/.."))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("ThirdParty")});
}

void TestLocalInstall::mergesIntoInstalledLibrary()
{
    Fixture f;
    // An existing install with an extra file and an older readme.
    testing::writeFile(f.installed(QStringLiteral("Servo")) + QStringLiteral("/extra.txt"),
                       "extra");
    testing::writeFile(f.installed(QStringLiteral("Servo")) + QStringLiteral("/readme.txt"),
                       "old readme");
    f.dialog.choose(
        makeLibrary(f.disk.path(), QStringLiteral("Servo"), QStringLiteral("Servo.xml")));
    f.boxes.answer(platform::MsgAnswer::Ok);
    f.form->localInstall().Command14_Click();
    testing::waitForInstall(*f.form);
    // A local install merges: files only in the old folder stay, and files present in both are
    // overwritten.
    QCOMPARE(testing::readFile(f.installed(QStringLiteral("Servo")) + QStringLiteral("/extra.txt")),
             QByteArray("extra"));
    QCOMPARE(
        testing::readFile(f.installed(QStringLiteral("Servo")) + QStringLiteral("/readme.txt")),
        QByteArray("new readme"));
}

void TestLocalInstall::cancelAtDialogOffersEarlierLibrary()
{
    Fixture f;
    f.dialog.choose(
        makeLibrary(f.disk.path(), QStringLiteral("Servo"), QStringLiteral("Servo.xml")));
    f.form->localInstall().Command14_Click(); // answered Cancel: nothing copied
    testing::waitForInstall(*f.form);
    QVERIFY(!QFileInfo::exists(f.installed(QStringLiteral("Servo"))));
    // The second click's dialog is cancelled, yet the confirmation for Servo appears again: the
    // library chosen earlier is offered instead of a refusal.
    f.dialog.cancel();
    f.boxes.answer(platform::MsgAnswer::Ok);
    f.form->localInstall().Command14_Click();
    testing::waitForInstall(*f.form);
    // Only the first three boxes are compared, because more follow the success message.
    QCOMPARE(f.boxes.texts().mid(0, 3),
             QStringList({confirmation(QStringLiteral("Servo")),
                          confirmation(QStringLiteral("Servo")), kInstalled}));
    QVERIFY(QFileInfo::exists(f.installed(QStringLiteral("Servo")) + QStringLiteral("/Servo.xml")));
}

void TestLocalInstall::refused_data()
{
    QTest::addColumn<QString>("choice"); // "cancel", "exe", "upper", "root", "installed", "library"
    QTest::addColumn<QString>("board");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("message");
    const QString wrongFile = QStringLiteral("库文件选择错误，请选择库文件夹下的.xml文件！");
    // With the dialog cancelled and nothing chosen before, the chooser refuses with the wrong-file
    // message.
    QTest::newRow("cancelled at first use") << "cancel"
                                            << "uno"
                                            << "exe" << wrongFile;
    // The extension check is case-sensitive, so S.XML is refused.
    QTest::newRow("upper-case extension") << "upper"
                                          << "uno"
                                          << "exe" << wrongFile;
    // Choosing the host executable is refused with the same message.
    QTest::newRow("executable left from the path chooser") << "exe"
                                                           << "uno"
                                                           << "exe" << wrongFile;
    QTest::newRow("no board") << "library"
                              << ""
                              << "exe" << QStringLiteral("请先选择对应板块后重试！！");
    // Any host other than "exe" overwrites Text8, the host path field, with an unusable path.
    QTest::newRow("no valid host path") << "library"
                                        << "uno" << QStringLiteral("获取Varnoa路径")
                                        << QStringLiteral("Varnoa程序路径选择错误,请重新选择！");
    QTest::newRow("file in the root")
        << "root"
        << "uno"
        << "exe" << QStringLiteral("库文件不能直接放在磁盘根目录下，请选择库文件夹中的.xml文件！");
    // "*" marks a check on the start of the message only.
    QTest::newRow("the installed copy itself") << "installed"
                                               << "uno"
                                               << "exe"
                                               << "*";
}

void TestLocalInstall::refused()
{
    QFETCH(QString, choice);
    QFETCH(QString, board);
    QFETCH(QString, host);
    QFETCH(QString, message);
    Fixture f;
    f.form->Combo2->setItemText(0, board);
    // "exe" keeps the fixture's valid host executable.
    if (host != QLatin1String("exe"))
        f.form->Text8->setText(host);
    if (choice == QLatin1String("upper"))
        f.dialog.choose(makeLibrary(f.disk.path(), QStringLiteral("S"), QStringLiteral("S.XML")));
    else if (choice == QLatin1String("exe"))
        f.dialog.choose(f.varnoa.exe());
    else if (choice == QLatin1String("root"))
        f.dialog.choose(QStringLiteral("/Servo.xml"));
    else if (choice == QLatin1String("installed"))
        f.dialog.choose(makeLibrary(f.varnoa.thirdParty(QStringLiteral("uno")), QStringLiteral("S"),
                                    QStringLiteral("S.xml")));
    else if (choice == QLatin1String("library"))
        f.dialog.choose(makeLibrary(f.disk.path(), QStringLiteral("S"), QStringLiteral("S.xml")));
    else
        f.dialog.cancel();
    f.form->localInstall().Command14_Click();
    testing::waitForInstall(*f.form);
    // Each refusal stops before any question is asked: exactly one box, with the error icon, and
    // nothing launched.
    QCOMPARE(f.boxes.texts().size(), 1);
    if (message == QLatin1String("*"))
        QVERIFY(
            f.boxes.texts().first().startsWith(QStringLiteral("库文件夹与安装位置相同或相互包含")));
    else
        QCOMPARE(f.boxes.texts().first(), message);
    QCOMPARE(f.boxes.shown().front().icon, platform::MsgIcon::Error);
    QVERIFY(f.launcher.launched().empty());
}

void TestLocalInstall::cancelledCopyChangesNothing()
{
    Fixture f;
    testing::writeFile(f.installed(QStringLiteral("Servo")) + QStringLiteral("/readme.txt"),
                       "old readme");
    const QString xml =
        makeLibrary(f.disk.path(), QStringLiteral("Servo"), QStringLiteral("Servo.xml"));
    f.dialog.choose(xml);
    f.boxes.answer(platform::MsgAnswer::Ok);
    // Makes the next job cancel itself at its first progress report, in the middle of the copy.
    jobs::Job::cancelNextAtFirstProgressForTests();
    f.form->localInstall().Command14_Click();
    testing::waitForInstall(*f.form);
    // The confirmation appears, then the cancellation notice, and no success box.
    QCOMPARE(f.boxes.texts().size(), 2);
    QVERIFY(f.boxes.texts()[1].startsWith(QStringLiteral("已取消安装")));
    // The old readme stays and no Servo.xml appears, so a cancelled copy leaves no partial result
    // in the installed folder.
    QCOMPARE(
        testing::readFile(f.installed(QStringLiteral("Servo")) + QStringLiteral("/readme.txt")),
        QByteArray("old readme"));
    QVERIFY(
        !QFileInfo::exists(f.installed(QStringLiteral("Servo")) + QStringLiteral("/Servo.xml")));
}

void TestLocalInstall::specialFilesAreLeftOut()
{
    Fixture f;
    const QString xml =
        makeLibrary(f.disk.path(), QStringLiteral("Servo"), QStringLiteral("Servo.xml"));
    const QString source = f.disk.path() + QStringLiteral("/Servo/");
    // A link whose target does not exist.
    QVERIFY(QFile::link(f.disk.path() + QStringLiteral("/nowhere"), source + "dead-link"));
#ifndef Q_OS_WIN
    // Copying a named pipe would wait for a writer for ever.
    QCOMPARE(::mkfifo(QFile::encodeName(source + "pipe").constData(), 0644), 0);
#endif
    f.dialog.choose(xml);
    f.boxes.answer(platform::MsgAnswer::Ok);
    f.form->localInstall().Command14_Click();
    testing::waitForInstall(*f.form);
    // Index 1 is the box after the confirmation. value() gives an empty string if that box is
    // missing, so the comparison fails instead of going out of range.
    QCOMPARE(f.boxes.texts().value(1), QStringLiteral("安装成功"));
    const QString installed = f.installed(QStringLiteral("Servo"));
    QVERIFY(QFileInfo::exists(installed + QStringLiteral("/Servo.xml")));
    // The dead link is not copied as a link, and the pipe is not copied at all; on Windows only
    // the link check applies.
    QVERIFY(!QFileInfo(installed + QStringLiteral("/dead-link")).isSymLink());
    QVERIFY(!QFileInfo::exists(installed + QStringLiteral("/pipe")));
}

CORVALEN_TEST_MAIN(TestLocalInstall)
#include "tst_localinstall.moc"
