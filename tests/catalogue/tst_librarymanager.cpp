/*
 * Checks the catalogue side of the library manager, from plain functions up to the whole window.
 * The data-driven tests call libraryfilter, pinyin, libraryops and libraryremoval functions
 * directly with small inputs. The window tests use testing::WindowFixture, which gives a temporary
 * program and Varnoa, a server whose archives and hit counts the tests set and read, and message
 * boxes answered from a queue in order. In those tests the catalogue is written to the cache file
 * and reloaded, then Combo2_Click reads the board's installed libraries, before any list, status
 * or button is checked.
 */
#include "gui/catalogue/CatalogueActions.h"
#include "core/catalogue/LibraryFilter.h"
#include "gui/catalogue/LibraryInfoPanel.h"
#include "gui/catalogue/LibraryListModel.h"
#include "gui/catalogue/LibraryManager.h"
#include "core/catalogue/LibraryOps.h"
#include "gui/catalogue/NetworkInstall.h"
#include "core/catalogue/Pinyin.h"
#include "gui/locallibs/BoardLibraries.h"
#include "core/locallibs/LibraryRemoval.h"
#include "gui/mainwindow/Form1.h"
#include "support/TestSupport.h"
#include "support/ZipMaker.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QGroupBox>
#include <QTest>

namespace {

// Three sections. 舵机库 has every field, and its version comes from the argument so a test can
// refresh it. LedMatrix is for one board only. Sensor has just a quoted version, so no author,
// board or description query can find it.
QByteArray sampleCatalogue(const QString& servoVersion = QStringLiteral("1.2"))
{
    return testing::catalogueText(
        {QStringLiteral("公告：x"), QStringLiteral("[舵机库] "), QStringLiteral("库名=舵机库"),
         QStringLiteral("作者=Zhang San"), QStringLiteral("库版本=") + servoVersion,
         QStringLiteral("适用板卡=Arduino UNO、ESP32"), QStringLiteral("库简介=控制舵机角度"),
         QStringLiteral("[LedMatrix] "), QStringLiteral("库名=LedMatrix"),
         QStringLiteral("作者=li si"), QStringLiteral("库版本=1.0"),
         QStringLiteral("适用板卡=ESP32"), QStringLiteral("库简介=点阵屏显示"),
         QStringLiteral("[Sensor] "), QStringLiteral("库名=Sensor"),
         QStringLiteral("库版本=\"2.0\"")});
}

} // namespace

class TestLibraryManager : public QObject
{
    Q_OBJECT
private slots:
    void searchBoxClearButton();
    void filter_data();
    void filter();
    void pinyin_data();
    void pinyin();
    void boardFit_data();
    void boardFit();
    void status_data();
    void status();
    void windowShowsStatusesAndFilters();
    void boardFitQuestionNoInstallsNothing();
    void updateAllGoesOnPastAFailure();
    void updateAllNamesWhatNewVersionsNeed();
    void uninstallMovesTheFolderAway();
    void uninstallWithoutASystemTrash_data();
    void uninstallWithoutASystemTrash();
    void panelFollowsBoardChange();
    void panelFollowsInstallAndUpdateAll();
    void uninstallRefusesWhatIsNoLibraryFolder_data();
    void uninstallRefusesWhatIsNoLibraryFolder();
};

void TestLibraryManager::filter_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("cleared") << "" << QStringList{"舵机库", "LedMatrix", "Sensor"};
    QTest::newRow("name, any case") << "ledmatrix" << QStringList{"LedMatrix"};
    QTest::newRow("author") << "ZHANG" << QStringList{"舵机库"};
    QTest::newRow("description") << "点阵" << QStringList{"LedMatrix"};
    QTest::newRow("board") << "esp32" << QStringList{"舵机库", "LedMatrix"};
    // Words are split on blanks and each must match some field: esp32 matches both libraries, 舵机
    // only 舵机库.
    QTest::newRow("two words, both must match") << "esp32 舵机" << QStringList{"舵机库"};
    QTest::newRow("no match") << "蓝牙" << QStringList{};
    QTest::newRow("pinyin") << "duoji" << QStringList{"舵机库"};
    // Case is ignored, and the query may stop partway through a syllable, here the j of ji.
    QTest::newRow("pinyin, any case, ending inside a reading") << "DuoJ" << QStringList{"舵机库"};
    QTest::newRow("pinyin initials") << "djk" << QStringList{"舵机库"};
    // A match may start at any character: jiku covers the last two characters of 舵机库.
    QTest::newRow("pinyin from the middle") << "jiku" << QStringList{"舵机库"};
    // Syllables must follow the order of the characters.
    QTest::newRow("pinyin out of order") << "jiduo" << QStringList{};
    // The underscore form of a board name matches the blank in the listed boards.
    QTest::newRow("board folder name") << "arduino_uno" << QStringList{"舵机库"};
    // A hyphen in the query does not stop it from matching the board written without one.
    QTest::newRow("board with a hyphen") << "esp-32" << QStringList{"舵机库", "LedMatrix"};
}

void TestLibraryManager::pinyin_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("matches");
    QTest::newRow("one reading") << "舵机驱动"
                                 << "duojiqudong" << true;
    QTest::newRow("polyphonic: first reading") << "重力传感器"
                                               << "zhongli" << true;
    // A character with two readings matches under either of them.
    QTest::newRow("polyphonic: second reading") << "重力传感器"
                                                << "chongli" << true;
    QTest::newRow("simplified character's other reading") << "长度"
                                                          << "changdu" << true;
    // Initials may come from any reading, here the c of chang.
    QTest::newRow("initials of any reading") << "长度"
                                             << "cd" << true;
    // Latin letters match as themselves, without regard to case.
    QTest::newRow("latin letters stand for themselves") << "LED点阵"
                                                        << "leddianzhen" << true;
    QTest::newRow("a wrong syllable") << "舵机"
                                      << "duoqi" << false;
    // A query that runs past the end of the text fails.
    QTest::newRow("longer than the name") << "舵机"
                                          << "duojiku" << false;
}

void TestLibraryManager::pinyin()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(bool, matches);
    QCOMPARE(pinyin::matches(text, query), matches);
}

void TestLibraryManager::filter()
{
    QFETCH(QString, query);
    QFETCH(QStringList, shown);
    const QStringList names = {"舵机库", "LedMatrix", "Sensor"};
    // listings reads each named section of the catalogue text, and a name is kept when every query
    // word matches its listing.
    const auto listings = libraryfilter::listings(sampleCatalogue(), names);
    QStringList result;
    for (const QString& name : names) {
        if (libraryfilter::matches(listings.value(name), libraryfilter::words(query)))
            result << name;
    }
    QCOMPARE(result, shown);
}

void TestLibraryManager::boardFit_data()
{
    QTest::addColumn<QString>("boards");
    QTest::addColumn<QString>("board");
    QTest::addColumn<bool>("fits");
    // An empty board field restricts nothing, so any board fits.
    QTest::newRow("empty asks nothing") << ""
                                        << "uno" << true;
    QTest::newRow("comma") << "uno,esp32"
                           << "esp32" << true;
    QTest::newRow("full-width comma") << "uno，esp32"
                                      << "esp32" << true;
    QTest::newRow("enumeration comma") << "uno、esp32"
                                       << "ESP32" << true;
    // Half-width and full-width semicolons both separate boards.
    QTest::newRow("semicolons") << "uno;mega；esp32"
                                << "mega" << true;
    QTest::newRow("slash") << "uno / nano"
                           << "nano" << true;
    // Blanks stay inside a board name, so "uno nano" is one board and nano alone does not fit.
    QTest::newRow("blanks do not separate") << "uno nano"
                                            << "nano" << false;
    // Case, blanks and underscores are treated alike, so Arduino UNO and arduino_uno are the same
    // board.
    QTest::newRow("case, blank and underscore") << "Arduino UNO"
                                                << "arduino_uno" << true;
    // Hyphens count like blanks too.
    QTest::newRow("hyphen and blank") << "ESP32-S3、Arduino-Nano"
                                      << "arduino nano" << true;
    // A field holding only separators is treated as empty.
    QTest::newRow("only separators asks nothing") << " 、 ,"
                                                  << "uno" << true;
    // Matching is by whole board name, so esp32 does not fit esp32s3.
    QTest::newRow("whole words only") << "esp32s3"
                                      << "esp32" << false;
    QTest::newRow("other board") << "microbit"
                                 << "arduino_uno" << false;
}

void TestLibraryManager::boardFit()
{
    QFETCH(QString, boards);
    QFETCH(QString, board);
    QFETCH(bool, fits);
    QCOMPARE(libraryfilter::fitsBoard(boards, board), fits);
}

void TestLibraryManager::status_data()
{
    QTest::addColumn<QByteArray>("readme"); // empty: no readme.txt
    QTest::addColumn<QString>("catalogueVersion");
    QTest::addColumn<int>("status");
    using S = libraryops::Status;
    // The readme gives the installed version and the catalogue gives the network one. Equal values
    // make the library installed.
    QTest::newRow("same") << QByteArray("[Lib]\r\n库名=Lib\r\n库版本=1.0\r\n") << "1.0"
                          << int(S::Installed);
    QTest::newRow("older installed")
        << QByteArray("[Lib]\r\n库名=Lib\r\n库版本=0.9\r\n") << "1.0" << int(S::Updatable);
    // Single and double quotes around a version are dropped before comparing.
    QTest::newRow("quoted versions compare as values")
        << QByteArray("[Lib]\r\n库名=Lib\r\n库版本='1.0'\r\n") << "\"1.0\"" << int(S::Installed);
    // A newer installed version is not marked for update: 1.10 against 1.9 compares 10 with 9.
    QTest::newRow("catalogue older than installed")
        << QByteArray("[Lib]\r\n库名=Lib\r\n库版本=1.10\r\n") << "1.9" << int(S::Installed);
    // Dotted numbers compare part by part, so 1.9 is older than 1.10 even though it sorts later as
    // text.
    QTest::newRow("dotted numbers, not text")
        << QByteArray("[Lib]\r\n库名=Lib\r\n库版本=1.9\r\n") << "1.10" << int(S::Updatable);
    // A version with more parts counts as newer, so 1.0.0 is offered over 1.0.
    QTest::newRow("same number written longer")
        << QByteArray("[Lib]\r\n库名=Lib\r\n库版本=1.0\r\n") << "1.0.0" << int(S::Updatable);
    // Versions that are not dotted numbers only need to differ, so alpha is offered over beta.
    QTest::newRow("text versions: any difference")
        << QByteArray("[Lib]\r\n库名=Lib\r\n库版本=beta\r\n") << "alpha" << int(S::Updatable);
    // Without a readme.txt, or without a 库名 in it, the library counts as not installed.
    QTest::newRow("no readme") << QByteArray() << "1.0" << int(S::NotInstalled);
    QTest::newRow("readme without name")
        << QByteArray("[Lib]\r\n库版本=1.0\r\n") << "1.0" << int(S::NotInstalled);
}

void TestLibraryManager::status()
{
    QFETCH(QByteArray, readme);
    QFETCH(QString, catalogueVersion);
    QFETCH(int, status);
    QTemporaryDir dir;
    // The readme is written in GBK into the Lib folder only when the row gives one.
    if (!readme.isEmpty())
        testing::writeFile(dir.filePath(QStringLiteral("Lib/readme.txt")),
                           testing::toGbk(QString::fromUtf8(readme)));
    const QByteArray catalogue =
        testing::catalogueText({QStringLiteral("公告：x"), QStringLiteral("[Lib] "),
                                QStringLiteral("库版本=") + catalogueVersion});
    // One entry per catalogue section, its status taken from the readme under the given folder.
    const auto entries = libraryops::entries(catalogue, dir.path());
    QCOMPARE(entries.size(), 1);
    QCOMPARE(int(entries.first().status), status);
}

void TestLibraryManager::windowShowsStatusesAndFilters()
{
    // Libraries are installed only in uno: 舵机库 at 1.0 against 1.2 (updatable), LedMatrix at 1.0
    // (installed), and Sensor is absent.
    testing::WindowFixture f({QStringLiteral("uno"), QStringLiteral("esp32")});
    f.varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("舵机库"), QStringLiteral("1.0"));
    f.varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("LedMatrix"), QStringLiteral("1.0"));
    testing::writeFile(f.program.cacheFile(), sampleCatalogue());
    // The catalogue is loaded first, and Combo2_Click then reads uno's installed libraries against
    // it.
    QVERIFY(f.form->catalogue().reloadFromCache());
    f.form->boardLibraries().Combo2_Click();

    const QAbstractItemView* list = f.form->List2;
    QCOMPARE(testing::roleText(list, 0, Qt::DisplayRole), QStringLiteral("舵机库")); // the name
    QCOMPARE(testing::roleText(list, 0, Qt::AccessibleDescriptionRole),
             QStringLiteral("可更新：本地 1.0，网络 1.2"));
    QCOMPARE(testing::roleText(list, 0, Qt::AccessibleDescriptionRole),
             QStringLiteral("可更新：本地 1.0，网络 1.2"));
    QVERIFY(
        testing::roleText(f.form->List2, 1, Qt::AccessibleDescriptionRole).startsWith(QStringLiteral("已安装")));
    QVERIFY(
        testing::roleText(f.form->List2, 2, Qt::AccessibleDescriptionRole).startsWith(QStringLiteral("未安装")));
    // The count label counts updatable libraries, here only 舵机库.
    QCOMPARE(f.form->UpdatableCount->text(), QStringLiteral("1 个库可更新"));

    // The updatable-only box narrows the list at once, with no search text.
    f.form->OnlyUpdatable->setChecked(true);
    QCOMPARE(testing::items(f.form->List2), QStringList{QStringLiteral("舵机库")});
    f.form->OnlyUpdatable->setChecked(false);

    f.form->SearchBox->setText(QStringLiteral("蓝牙"));
    QCOMPARE(testing::items(f.form->List2), QStringList{});
    // An empty result shows the NoMatch label, and the frame title gives the number found.
    QVERIFY(!f.form->NoMatch->isHidden());
    QCOMPARE(f.form->NoMatch->text(), QStringLiteral("没有找到匹配的库"));
    QCOMPARE(f.form->Frame6->title(), QStringLiteral("网络库：找到 0 个"));
    f.form->SearchBox->setText(QStringLiteral("esp32"));
    QVERIFY(f.form->NoMatch->isHidden());
    QCOMPARE(testing::items(f.form->List2),
             QStringList({QStringLiteral("舵机库"), QStringLiteral("LedMatrix")}));
    QCOMPARE(f.form->Frame6->title(), QStringLiteral("网络库：找到 2 个"));
    // The list's accessible description carries the same count.
    QCOMPARE(f.form->List2->accessibleDescription(), QStringLiteral("找到 2 个"));
    // A refresh that changes a version keeps the filter and follows the version.
    testing::writeFile(f.program.cacheFile(), sampleCatalogue(QStringLiteral("1.0")));
    QVERIFY(f.form->catalogue().reloadFromCache());
    QCOMPARE(testing::items(f.form->List2),
             QStringList({QStringLiteral("舵机库"), QStringLiteral("LedMatrix")}));
    QVERIFY(
        testing::roleText(f.form->List2, 0, Qt::AccessibleDescriptionRole).startsWith(QStringLiteral("已安装")));
    QCOMPARE(f.form->UpdatableCount->text(), QStringLiteral("0 个库可更新"));
    f.form->SearchBox->clear();
    QCOMPARE(testing::items(f.form->List2).size(), 3);
    // With the search cleared, the title gives the total instead of the number found.
    QCOMPARE(f.form->Frame6->title(), QStringLiteral("网络库：共 3 个库"));

    // Another board: nothing installed there.
    f.form->Combo2->addItem(QStringLiteral("esp32"));
    f.form->Combo2->setCurrentText(QStringLiteral("esp32"));
    // After switching to esp32 and reading again, 舵机库 is not installed there.
    f.form->boardLibraries().Combo2_Click();
    QVERIFY(
        testing::roleText(f.form->List2, 0, Qt::AccessibleDescriptionRole).startsWith(QStringLiteral("未安装")));
}

void TestLibraryManager::boardFitQuestionNoInstallsNothing()
{
    // Only uno exists and LedMatrix lists only ESP32, so installing it first asks a question.
    testing::WindowFixture f({QStringLiteral("uno")});
    testing::writeFile(f.program.cacheFile(), sampleCatalogue());
    QVERIFY(f.form->catalogue().reloadFromCache());
    f.server.serve(QStringLiteral("/LedMatrix.zip"),
                   zipmaker::build({zipmaker::file("LedMatrix/readme.txt", "x")}));
    f.form->List2->setCurrentRow(1); // LedMatrix, for ESP32 only
    // The question is answered No.
    f.boxes.answer(platform::MsgAnswer::No);
    f.form->networkInstall().Command6_Click();
    testing::waitForInstall(*f.form);
    // The question names the library's boards and the current board.
    QCOMPARE(f.boxes.texts(),
             QStringList{
                 QStringLiteral("该库的适用板卡为【ESP32】，与当前板卡【uno】不符，仍要安装吗？")});
    // It is a warning whose default answer is No.
    QCOMPARE(f.boxes.shown().front().defaultButton, platform::MsgAnswer::No);
    QCOMPARE(f.boxes.shown().front().icon, platform::MsgIcon::Warning);
    // No request was made, so the refusal comes before any download.
    QCOMPARE(f.server.hits(QStringLiteral("/LedMatrix.zip")), 0);
}

void TestLibraryManager::updateAllGoesOnPastAFailure()
{
    testing::WindowFixture f({QStringLiteral("uno")});
    // Both are at 1.0 while the catalogue offers 1.2 and 2.0, so both are updatable.
    f.varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("舵机库"), QStringLiteral("1.0"));
    f.varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Sensor"), QStringLiteral("1.0"));
    testing::writeFile(f.program.cacheFile(), sampleCatalogue());
    QVERIFY(f.form->catalogue().reloadFromCache());
    f.form->boardLibraries().Combo2_Click();
    f.server.serve(
        QStringLiteral("/舵机库.zip"),
        zipmaker::build({zipmaker::file(
            QStringLiteral("舵机库/readme.txt"),
            testing::toGbk(QStringLiteral("[舵机库]\r\n库名=舵机库\r\n库版本=1.2\r\n")))}));
    // Sensor's archive is not a zip, so its extraction fails.
    f.server.serve(QStringLiteral("/Sensor.zip"), "<html>broken</html>");
    // Ok answers the one confirmation, and the summary is the second box.
    f.boxes.answer(platform::MsgAnswer::Ok);
    QTest::mouseClick(f.form->UpdateAll, Qt::LeftButton);
    testing::waitForInstall(*f.form);
    const QStringList texts = f.boxes.texts();
    QCOMPARE(texts.size(), 2);
    // The confirmation lists each library with its old and new version.
    QVERIFY(texts[0].contains(QStringLiteral("舵机库：1.0 → 1.2")));
    QVERIFY(texts[0].contains(QStringLiteral("Sensor：1.0 → 2.0")));
    // The summary names what was updated first, then Sensor with its failure.
    QVERIFY2(texts[1].startsWith(QStringLiteral("已更新 1 个库：舵机库")), qPrintable(texts[1]));
    QVERIFY(texts[1].contains(QStringLiteral("Sensor（解压失败")));
    const QString thirdParty = f.varnoa.thirdParty(QStringLiteral("uno"));
    QVERIFY(testing::readFile(thirdParty + QStringLiteral("/舵机库/readme.txt")).contains("1.2"));
    // The failed update leaves Sensor's 1.0 folder in place.
    QVERIFY(testing::readFile(thirdParty + QStringLiteral("/Sensor/readme.txt")).contains("1.0"));
    // Sensor stays updatable, so the count is 1 afterwards.
    QCOMPARE(f.form->UpdatableCount->text(), QStringLiteral("1 个库可更新"));
}

// A new version that needs a library the board lacks: 全部更新 names it and installs it.
void TestLibraryManager::updateAllNamesWhatNewVersionsNeed()
{
    testing::WindowFixture f({QStringLiteral("uno")});
    // Sensor 2.0 needs Bus, which uno lacks and the catalogue lists.
    f.varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Sensor"), QStringLiteral("1.0"));
    testing::writeFile(
        f.program.cacheFile(),
        testing::catalogueText({QStringLiteral("公告：x"), QStringLiteral("[Sensor] "),
                                QStringLiteral("库名=Sensor"), QStringLiteral("库版本=2.0"),
                                QStringLiteral("依赖库=Bus"), QStringLiteral("[Bus] "),
                                QStringLiteral("库名=Bus"), QStringLiteral("库版本=1.0")}));
    QVERIFY(f.form->catalogue().reloadFromCache());
    f.form->boardLibraries().Combo2_Click();
    // Each archive holds a GBK readme with the version the catalogue gives.
    for (const auto& [name, version] :
         {std::pair{QStringLiteral("Sensor"), "2.0"}, std::pair{QStringLiteral("Bus"), "1.0"}})
        f.server.serve(QLatin1Char('/') + name + QStringLiteral(".zip"),
                       zipmaker::build({zipmaker::file(
                           name + QStringLiteral("/readme.txt"),
                           testing::toGbk(QStringLiteral("[%1]\r\n库名=%1\r\n库版本=%2\r\n")
                                              .arg(name, QLatin1String(version))))}));
    f.boxes.answer(platform::MsgAnswer::Ok);
    QTest::mouseClick(f.form->UpdateAll, Qt::LeftButton);
    testing::waitForInstall(*f.form);
    const QStringList texts = f.boxes.texts();
    QCOMPARE(texts.size(), 2);
    // The confirmation counts only the update but names Bus to be installed with it.
    QCOMPARE(texts[0], QStringLiteral(
                           "是否更新【uno】中的以下 1 个库？\nSensor：1.0 → 2.0\n将同时安装：Bus"));
    QCOMPARE(texts[1], QStringLiteral("已更新 1 个库：Sensor\n同时安装了依赖库：Bus"));
    // Bus really lands in uno's third-party folder.
    QVERIFY(QFileInfo::exists(f.varnoa.thirdParty(QStringLiteral("uno")) +
                              QStringLiteral("/Bus/readme.txt")));
}

void TestLibraryManager::uninstallMovesTheFolderAway()
{
    QTemporaryDir home; // the trash of a test, never the user's
    // XDG_DATA_HOME moves the freedesktop trash to home/Trash for this test.
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    testing::WindowFixture f({QStringLiteral("uno")});
    f.varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("LedMatrix"), QStringLiteral("1.0"));
    testing::writeFile(f.program.cacheFile(), sampleCatalogue());
    QVERIFY(f.form->catalogue().reloadFromCache());
    f.form->boardLibraries().Combo2_Click();
    // LedMatrix is uno's only installed library, so it is row 0 of List3.
    f.form->List3->setCurrentRow(0);
    f.form->boardLibraries().List3_Click();
    // Uninstall shows for the selected installed library.
    QVERIFY(!f.form->Uninstall->isHidden());
    // Ok confirms, and the second box reports the result.
    f.boxes.answer(platform::MsgAnswer::Ok);
    QTest::mouseClick(f.form->Uninstall, Qt::LeftButton);
    testing::waitForInstall(*f.form);
    QCOMPARE(f.boxes.texts().first(), QStringLiteral("是否确定从【uno】中卸载【LedMatrix】？"));
    QVERIFY2(f.boxes.texts().value(1).startsWith(QStringLiteral("已卸载")),
             qPrintable(f.boxes.texts().join('|')));
    QVERIFY(!QFileInfo::exists(f.varnoa.thirdParty(QStringLiteral("uno")) +
                               QStringLiteral("/LedMatrix")));
    // After removal the local list is empty, the network list shows LedMatrix as not installed
    // again, and Uninstall is hidden.
    QCOMPARE(f.form->List3->count(), 0);
    QVERIFY(
        testing::roleText(f.form->List2, 1, Qt::AccessibleDescriptionRole).startsWith(QStringLiteral("未安装")));
    QVERIFY(f.form->Uninstall->isHidden());
    // It can be undone by hand: the folder is in the trash or the recycle folder.
    const QString recycled = f.program.folder() + QStringLiteral("/Halvik/ku/Huishou");
    const bool kept =
        !QDir(home.path() + QStringLiteral("/Trash/files")).isEmpty() || !QDir(recycled).isEmpty();
    QVERIFY(kept);
    // Unset so later tests do not inherit the temporary trash.
    qunsetenv("XDG_DATA_HOME");
}

void TestLibraryManager::panelFollowsBoardChange()
{
    testing::WindowFixture f({QStringLiteral("uno"), QStringLiteral("esp32")});
    f.varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("LedMatrix"), QStringLiteral("1.0"));
    testing::writeFile(f.program.cacheFile(), sampleCatalogue());
    QVERIFY(f.form->catalogue().reloadFromCache());
    f.form->boardLibraries().Combo2_Click();
    f.form->List3->setCurrentRow(0);
    f.form->boardLibraries().List3_Click();
    QVERIFY(!f.form->Uninstall->isHidden());
    // Another board without the library: 卸载 goes, the panel says it is not installed.
    f.form->Combo2->addItem(QStringLiteral("esp32"));
    f.form->Combo2->setCurrentText(QStringLiteral("esp32"));
    // Reading again for esp32, where LedMatrix is not installed, hides Uninstall without any
    // message box.
    f.form->boardLibraries().Combo2_Click();
    QVERIFY(f.form->Uninstall->isHidden());
    QVERIFY(f.boxes.texts().isEmpty());
}

void TestLibraryManager::panelFollowsInstallAndUpdateAll()
{
    testing::WindowFixture f({QStringLiteral("uno")});
    f.varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Sensor"), QStringLiteral("1.0"));
    testing::writeFile(f.program.cacheFile(), sampleCatalogue());
    QVERIFY(f.form->catalogue().reloadFromCache());
    f.form->boardLibraries().Combo2_Click();
    // Builds a zip with one GBK readme naming the library and its version.
    const auto archive = [](const QString& name, const QString& version) {
        return zipmaker::build({zipmaker::file(
            name + QStringLiteral("/readme.txt"),
            testing::toGbk(
                QStringLiteral("[%1]\r\n库名=%1\r\n库版本=%2\r\n").arg(name, version)))});
    };
    f.server.serve(QStringLiteral("/舵机库.zip"), archive(QStringLiteral("舵机库"), "1.2"));
    f.server.serve(QStringLiteral("/Sensor.zip"), archive(QStringLiteral("Sensor"), "2.0"));

    // Install: the panel stops offering 安装库 and shows the installed version.
    f.form->List2->setCurrentRow(0); // 舵机库, not installed
    // List2_Click fills the panel for the chosen row, and the install button shows.
    f.form->libraryManager().List2_Click();
    QVERIFY(!f.form->Command13->isHidden());
    f.boxes.answer(platform::MsgAnswer::Yes);    // for "Arduino UNO、ESP32", install anyway
    f.boxes.answer(platform::MsgAnswer::Ok);     // install
    f.boxes.answer(platform::MsgAnswer::Cancel); // do not start Varnoa
    // Installs 舵机库, using the three queued answers in order.
    f.form->networkInstall().Command13_Click();
    testing::waitForInstall(*f.form);
    // Some box must start with 安装成功. All texts are printed on failure.
    QVERIFY2(!f.boxes.texts().filter(QRegularExpression(QStringLiteral("^安装成功"))).isEmpty(),
             qPrintable(f.boxes.texts().join(QLatin1Char('|'))));
    // The panel now treats 舵机库 as installed at 1.2.
    QVERIFY(f.form->Command13->isHidden());
    QVERIFY(f.form->Text11->toPlainText().contains(QStringLiteral("1.2")));

    // 全部更新: Sensor shown as updatable, then as installed in its new version.
    f.form->List2->setCurrentRow(2);
    f.form->libraryManager().List2_Click();
    QVERIFY(!f.form->Command19->isHidden());
    // Clearing the boxes makes the update-all confirmation text 0 and its summary text 1.
    f.boxes.clear();
    f.boxes.answer(platform::MsgAnswer::Ok);
    QTest::mouseClick(f.form->UpdateAll, Qt::LeftButton);
    testing::waitForInstall(*f.form);
    QVERIFY2(f.boxes.texts().value(1).startsWith(QStringLiteral("已更新 1 个库")),
             qPrintable(f.boxes.texts().join('|')));
    // The update button goes away and the panel shows 2.0.
    QVERIFY(f.form->Command19->isHidden());
    QVERIFY(f.form->Text11->toPlainText().contains(QStringLiteral("2.0")));
}

void TestLibraryManager::uninstallWithoutASystemTrash_data()
{
    QTest::addColumn<QString>("recycleBase"); // empty: beside the library
    // An empty base puts Huishou inside the temporary folder, beside ThirdParty.
    QTest::newRow("recycle folder on the same file system") << QString();
    // A program on a USB stick, Varnoa on the hard disk: a move is a copy and a delete.
    QTest::newRow("recycle folder on another file system") << QStringLiteral("/dev/shm");
}

void TestLibraryManager::uninstallWithoutASystemTrash()
{
#ifdef Q_OS_WIN
    QSKIP("the recycle bin of Windows needs no folder of the account");
#else
    QFETCH(QString, recycleBase);
    // Skipped where /dev/shm is missing.
    if (!recycleBase.isEmpty() && !QFileInfo(recycleBase).isDir())
        QSKIP("no second file system here");
    // A fresh account: a home without ~/.local/share, started from some working folder.
    QTemporaryDir home, work, dir;
    // Created under the chosen base so the recycle folder can lie on another file system.
    QTemporaryDir elsewhere(recycleBase.isEmpty() ? QDir::tempPath() + QStringLiteral("/r-XXXXXX")
                                                  : recycleBase + QStringLiteral("/r-XXXXXX"));
    const QByteArray oldHome = qgetenv("HOME");
    // HOME points at an empty folder and XDG_DATA_HOME is unset, so no trash folder exists.
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_DATA_HOME");
    const QString oldWork = QDir::currentPath();
    // The working folder is a fresh empty one, so the later check can see any file written
    // relative to it.
    QDir::setCurrent(work.path());
    testing::writeFile(dir.filePath(QStringLiteral("ThirdParty/Led/readme.txt")), "x");
    // Huishou lies inside dir for the first row and inside elsewhere for the second.
    const QString recycle =
        (recycleBase.isEmpty() ? dir.path() : elsewhere.path()) + QStringLiteral("/Huishou");
    // remove takes the ThirdParty folder, the library name and the recycle folder, and reports ok,
    // error and movedTo.
    const libraryremoval::Result result = libraryremoval::remove(
        dir.filePath(QStringLiteral("ThirdParty")), QStringLiteral("Led"), recycle);
    // The folder and HOME are restored before the checks, because a failing QVERIFY returns at
    // once.
    QDir::setCurrent(oldWork);
    qputenv("HOME", oldHome);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY2(QDir::isAbsolutePath(result.movedTo), qPrintable(result.movedTo));
    // The moved folder gets a name starting with Led- inside the recycle folder.
    QVERIFY2(result.movedTo.startsWith(recycle + QStringLiteral("/Led-")),
             qPrintable(result.movedTo));
    // The contents survive the move, including the copy across file systems.
    QCOMPARE(testing::readFile(result.movedTo + QStringLiteral("/readme.txt")), QByteArray("x"));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("ThirdParty/Led"))));
    QVERIFY(QDir(work.path()).isEmpty()); // no "files" and "info" in the working folder
    // Nothing was written into the fresh home either.
    QVERIFY(QDir(home.path()).isEmpty());
#endif
}

void TestLibraryManager::uninstallRefusesWhatIsNoLibraryFolder_data()
{
    QTest::addColumn<QString>("name");
    // Each name is refused: a parent step, a path with a separator, a device name, and a folder
    // that does not exist.
    QTest::newRow("parent") << "..";
    QTest::newRow("nested") << "a/b";
    QTest::newRow("device name") << "CON";
    QTest::newRow("missing") << "Nothing";
}

void TestLibraryManager::uninstallRefusesWhatIsNoLibraryFolder()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    // a/b exists, so the nested name points at a real folder.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("ThirdParty/a/b"))));
    const libraryremoval::Result result = libraryremoval::remove(
        dir.filePath(QStringLiteral("ThirdParty")), name, dir.filePath(QStringLiteral("bin")));
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    // The folder survives every refusal.
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("ThirdParty/a/b"))));
}

// The search box's own clear button: shown while there is text, named, and it empties the
// box (the list shows everything again).
void TestLibraryManager::searchBoxClearButton()
{
    testing::TempProgram program;
    Form1 form(program.folder());
    testing::setCatalogue(form, sampleCatalogue());
    // The search box carries exactly one action, its clear button.
    const QList<QAction*> actions = form.SearchBox->actions();
    QCOMPARE(actions.size(), 1);
    QAction* clear = actions.first();
    QCOMPARE(clear->text(), QStringLiteral("清除"));
    // Hidden while the box is empty.
    QVERIFY(!clear->isVisible());
    form.SearchBox->setText(QStringLiteral("蓝牙"));
    QVERIFY(clear->isVisible());
    // 蓝牙 matches none of the three sample libraries.
    QCOMPARE(testing::items(form.List2), QStringList{});
    // Triggering it empties the box, hides the button and brings back all three rows.
    clear->trigger();
    QCOMPARE(form.SearchBox->text(), QString());
    QVERIFY(!clear->isVisible());
    QCOMPARE(testing::items(form.List2).size(), 3);
}

// The moc include that follows is needed because the Q_OBJECT test class is declared in this .cpp.
CORVALEN_TEST_MAIN(TestLibraryManager)
#include "tst_librarymanager.moc"
