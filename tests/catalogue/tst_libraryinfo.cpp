/*
 * Checks the library information panel in two ways. compose_data and compose call libinfo::compose
 * directly with an eight-field catalogue row and a {name, version} readme pair. The other tests
 * build a temporary program and Varnoa folder, open a real Form1 and read its widgets. compose
 * turns the panel's four button flags into a digit string, so each data row states which buttons
 * show, and panelFromRealFiles checks the same combinations through the visible buttons. The last
 * two tests check that keyboard movement alone updates the panel and that a readme is read only
 * from its start.
 */
#include "core/catalogue/LibraryInfo.h"
#include "gui/catalogue/LibraryInfoPanel.h"
#include "gui/catalogue/LibraryListModel.h"
#include "gui/catalogue/LibraryManager.h"
#include "gui/locallibs/BoardLibraries.h"
#include "gui/mainwindow/Form1.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using libinfo::Case;
// Registers Case with the meta-type system so it can be a QTest data column and a QFETCH value.
Q_DECLARE_METATYPE(libinfo::Case)

namespace {

// One catalogue row in field order: name, author, network version, boards, date, contact, website,
// description. The expected panel texts below show the same values in this order under their
// labels.
const QStringList kListed = {QStringLiteral("DemoLib"),
                             QStringLiteral("张三"),
                             QStringLiteral("1.2"),
                             QStringLiteral("UNO"),
                             QStringLiteral("2026-01-01"),
                             QStringLiteral("qq"),
                             QStringLiteral("http://x.example/"),
                             QStringLiteral("演示")};

} // namespace

class TestLibraryInfo : public QObject
{
    Q_OBJECT
private slots:
    void compose_data();
    void compose();
    void panelFromRealFiles_data();
    void panelFromRealFiles();
    void keyboardSelectionShowsTheLibrary();
    void hugeReadmeIsReadOnlyInPart();
};

void TestLibraryInfo::compose_data()
{
    QTest::addColumn<QStringList>("catalogue");
    QTest::addColumn<QStringList>("readme");
    // The case compose must choose. The test passes the row's first field as the selected name, or
    // Mine when that field is empty.
    QTest::addColumn<Case>("which");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("buttons"); // install update reinstall openers
    QTest::addColumn<QString>("dependencies");

    const QString listedBody =
        QStringLiteral("作者：张三\r\n网络库版本：1.2\r\n适用板卡：UNO\r\n更新日期：2026-01-01\r\n"
                       "联系方式：qq\r\n网址：http://x.example/\r\n\r\n库简介：演示");
    // Empty readme fields mean nothing is installed, so only the install flag is set ("1000").
    QTest::newRow("listed, not installed")
        << kListed << QStringList{"", ""} << Case::ListedNotInstalled
        << QStringLiteral("库名：DemoLib\r\n") + listedBody << "1000" << QString();
    // A matching installed version adds a 本地版本 line between author and network version, and offers
    // reinstall plus the openers ("0011").
    QTest::newRow("installed, same version")
        << kListed << QStringList{"DemoLib", "1.2"} << Case::InstalledAndListed
        << QStringLiteral("库名：DemoLib\r\n作者：张三\r\n本地版本：1.2\r\n网络库版本：1."
                          "2\r\n适用板卡：UNO\r\n更新日期：2026-01-01\r\n"
                          "联系方式：qq\r\n网址：http://x.example/\r\n\r\n库简介：演示")
        << "0011" << QString();
    // An empty expected text skips the text comparison. An older local version offers update and
    // the openers ("0101").
    QTest::newRow("installed, older version")
        << kListed << QStringList{"DemoLib", "1.1"} << Case::InstalledAndListed << QString()
        << "0101" << QString();
    // The trailing blank in "1.2 " keeps the two versions unequal, so update is offered just as
    // for an older version.
    QTest::newRow("installed, version differs only in spelling")
        << kListed << QStringList{"DemoLib", "1.2 "} << Case::InstalledAndListed << QString()
        << "0101" << QString();
    // The dependencies string is passed through unchanged and appears as its own line right after
    // the boards line.
    QTest::newRow("dependencies after the boards")
        << kListed << QStringList{"", ""} << Case::ListedNotInstalled
        << QStringLiteral("库名：DemoLib\r\n作者：张三\r\n网络库版本：1.2\r\n适用板卡：UNO\r\n"
                          "依赖库：B（已安装）、C\r\n更新日期：2026-01-01\r\n联系方式：qq\r\n"
                          "网址：http://x.example/\r\n\r\n库简介：演示")
        << "1000" << QStringLiteral("依赖库：B（已安装）、C");
    // Eight empty fields make the library unlisted. The header shows the fallback name Mine rather
    // than the readme's X, there is no boards line, and only the openers flag is set.
    QTest::newRow("installed, not listed")
        << QStringList(8) << QStringList{"X", "9"} << Case::InstalledNotListed
        << QStringLiteral("库名：Mine\r\n作者：\r\n网络库版本：\r\n更新日期：\r\n联系方式：\r\n网址"
                          "：\r\n\r\n库简介：")
        << "0001" << QString();
    // The same empty row with no readme: unlike the installed-not-listed case, the text keeps an
    // empty boards line.
    QTest::newRow("neither") << QStringList(8) << QStringList{"", ""} << Case::Neither
                             << QStringLiteral(
                                    "库名：Mine\r\n作者：\r\n网络库版本：\r\n适用板卡：\r\n更新日期"
                                    "：\r\n联系方式：\r\n网址：\r\n\r\n库简介：")
                             << "0001" << QString();
}

void TestLibraryInfo::compose()
{
    QFETCH(QStringList, catalogue);
    QFETCH(QStringList, readme);
    QFETCH(Case, which);
    QFETCH(QString, text);
    QFETCH(QString, buttons);
    QFETCH(QString, dependencies);
    const QString selected =
        catalogue.value(0).isEmpty() ? QStringLiteral("Mine") : catalogue.value(0);
    const libinfo::Panel panel = libinfo::compose(selected, catalogue, readme, dependencies);
    QCOMPARE(panel.which, which);
    if (!text.isEmpty())
        QCOMPARE(panel.text, text);
    // Each bool becomes 0 or 1 in the order install, update, reinstall, openers. An installed
    // library at the catalogue version gives "0011".
    const QString shown = QString::number(panel.install) + QString::number(panel.update) +
                          QString::number(panel.reinstall) + QString::number(panel.openers);
    QCOMPARE(shown, buttons);
}

void TestLibraryInfo::panelFromRealFiles_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("installedVersion"); // empty: not installed
    QTest::addColumn<QString>("visible");          // which of 13 19 6 101 are shown
    // Each name is a button's suffix. Command13 shows where compose sets install, Command19 where
    // it sets update, Command6 where it sets reinstall and Command101 where it sets the openers.
    QTest::newRow("listed, not installed") << "DemoLib"
                                           << ""
                                           << "13";
    QTest::newRow("installed, same version") << "DemoLib"
                                             << "1.2"
                                             << "6 101";
    QTest::newRow("installed, newer in catalogue") << "DemoLib"
                                                   << "1.0"
                                                   << "19 101";
    // The catalogue built below lists only DemoLib, so this library exists only on disk.
    QTest::newRow("installed, not listed") << QStringLiteral("本地库") << "0.1"
                                           << "101";
    QTest::newRow("neither") << "Nothing"
                             << ""
                             << "101";
}

void TestLibraryInfo::panelFromRealFiles()
{
    QFETCH(QString, library);
    QFETCH(QString, installedVersion);
    QFETCH(QString, visible);
    testing::TempProgram program;
    testing::TempVarnoa varnoa;
    varnoa.addBoard(QStringLiteral("uno"));
    // The library is put into the uno board's folder only when a version is given. The catalogue
    // always offers DemoLib at 1.2.
    if (!installedVersion.isEmpty())
        varnoa.addLibrary(QStringLiteral("uno"), library, installedVersion);
    Form1 form(program.folder());
    testing::setCatalogue(
        form,
        testing::catalogueText({QStringLiteral("公告：x"), QStringLiteral("[DemoLib] "),
                                QStringLiteral("库名=DemoLib"), QStringLiteral("库版本=1.2")}));
    // Text8 holds the path of the temporary Varnoa, Combo2 the board, and List3 the local
    // libraries, here just the one under test.
    form.Text8->setText(varnoa.exe());
    form.Combo2->addItem(QStringLiteral("uno"));
    form.List3->libraries().setNames({library});
    form.List3->setCurrentRow(0);
    // The click handler is called directly after the row is set, as a click would, so the panel is
    // filled before the checks.
    form.boardLibraries().List3_Click();

    QCOMPARE(form.Frame7->title(), QStringLiteral("本地库信息"));
    QCOMPARE(form.state().selectedLibrary(), library);
    QVERIFY(!form.Text11->isHidden());
    QStringList shown;
    // Listed in the same order as the visible column, so the joined names compare as one string.
    const std::pair<const char*, QPushButton*> buttons[] = {{"13", form.Command13},
                                                            {"19", form.Command19},
                                                            {"6", form.Command6},
                                                            {"101", form.Command101}};
    for (const auto& [name, button] : buttons) {
        if (!button->isHidden())
            shown << QLatin1String(name);
    }
    QCOMPARE(shown.join(QLatin1Char(' ')), visible);
    // Command202 is shown and hidden together with Command101.
    QCOMPARE(form.Command202->isHidden(), form.Command101->isHidden());
    QVERIFY(form.Text11->toPlainText().startsWith(QStringLiteral("库名：") + library));
}

void TestLibraryInfo::keyboardSelectionShowsTheLibrary()
{
    testing::TempProgram program;
    Form1 form(program.folder());
    testing::setCatalogue(
        form, testing::catalogueText({QStringLiteral("公告：x"), QStringLiteral("[Alpha] "),
                                      QStringLiteral("库名=Alpha"), QStringLiteral("[Beta] "),
                                      QStringLiteral("库名=Beta")}));
    form.Combo2->addItem(QStringLiteral("uno"));
    form.List2->libraries().setNames({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    // The window is shown and the list focused so the key clicks reach List2. With no current row,
    // the first Down selects Alpha.
    form.show();
    form.List2->setFocus();
    QTest::keyClick(form.List2, Qt::Key_Down); // onto Alpha
    QTest::keyClick(form.List2, Qt::Key_Down); // onto Beta
    QCOMPARE(form.List2->currentName(), std::optional<QString>(QStringLiteral("Beta")));
    // No click handler is called here, so the selected library and the panel must follow the
    // current-row change by itself.
    QCOMPARE(form.state().selectedLibrary(), QStringLiteral("Beta"));
    QVERIFY(form.Text11->toPlainText().startsWith(QStringLiteral("库名：Beta")));
}

void TestLibraryInfo::hugeReadmeIsReadOnlyInPart()
{
    // Only the start of a readme.txt is read, whatever its size: values placed after
    // 100 KB of empty lines are not seen (a 300 MB readme once froze the window).
    testing::TempProgram program;
    testing::TempVarnoa varnoa;
    varnoa.addBoard(QStringLiteral("uno"));
    // The readme sits in the uno board's third-party folder under Big, where the installed version
    // is looked up.
    const QString readme =
        varnoa.thirdParty(QStringLiteral("uno")) + QStringLiteral("/Big/readme.txt");
    // 102400 newline bytes come before the GBK section, so its name and version lie past the part
    // that is read.
    testing::writeFile(readme,
                       QByteArray(100 * 1024, '\n') +
                           testing::toGbk(QStringLiteral("[Big]\r\n库名=Big\r\n库版本=2.0\r\n")));
    Form1 form(program.folder());
    form.Text8->setText(varnoa.exe());
    form.Combo2->addItem(QStringLiteral("uno"));
    form.List3->libraries().setNames({QStringLiteral("Big")});
    form.List3->setCurrentRow(0);
    form.boardLibraries().List3_Click();
    QVERIFY(!form.Text11->toPlainText().contains(QStringLiteral("本地版本")));
    // No catalogue is loaded, so Big is unlisted. The installed-not-listed text has no boards
    // line, so this line shows that the readme's name was never found.
    QVERIFY(
        form.Text11->toPlainText().contains(QStringLiteral("适用板卡："))); // read as not installed
}

// The moc include that follows is needed because the Q_OBJECT test class is declared in this .cpp.
CORVALEN_TEST_MAIN(TestLibraryInfo)
#include "tst_libraryinfo.moc"
