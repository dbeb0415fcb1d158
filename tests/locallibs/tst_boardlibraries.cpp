// The installed list, built with its state object alone: it reads the chosen board's
// folder once, shows each library's state against the catalogue in memory through the
// model's roles, and hands what it read to the state for the network list.
#include "gui/catalogue/LibraryListModel.h"
#include "gui/locallibs/BoardLibraries.h"
#include "support/StateOnly.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>

// Covers the state shown for each pair of readme and catalogue versions, and the refusal when no
// board is chosen.
class TestBoardLibraries : public QObject
{
    Q_OBJECT
private slots:
    void statuses_data();
    void statuses();
    void noBoard();
};

void TestBoardLibraries::statuses_data()
{
    QTest::addColumn<QString>("installed"); // the readme's version; "-": a folder without one
    QTest::addColumn<QString>("listed");    // the catalogue's version; "-": not listed
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("description");
    const int installed = int(libraryops::Status::Installed);
    const int updatable = int(libraryops::Status::Updatable);
    const int none = int(libraryops::Status::NotInstalled);
    // Versions are compared, so a higher listed version makes the library updatable, while a lower
    // one, such as 1.2 against 2.0, still counts as installed.
    QTest::newRow("same version") << "1.0"
                                  << "1.0" << installed << "已安装：版本 1.0";
    QTest::newRow("newer listed") << "1.0"
                                  << "1.2" << updatable << "可更新：本地 1.0，网络 1.2";
    QTest::newRow("older listed") << "2.0"
                                  << "1.2" << installed << "已安装：版本 2.0";
    // A library missing from the catalogue shows as installed at its readme version.
    QTest::newRow("not in the catalogue") << "1.0"
                                          << "-" << installed << "已安装：版本 1.0";
    // A folder without a readme is still listed by name but shows as not installed.
    QTest::newRow("folder without readme") << "-"
                                           << "1.0" << none << "未安装";
}

void TestBoardLibraries::statuses()
{
    QFETCH(QString, installed);
    QFETCH(QString, listed);
    QFETCH(int, status);
    QFETCH(QString, description);
    testing::TempProgram program;
    testing::TempVarnoa varnoa;
    varnoa.addBoard(QStringLiteral("uno"));
    // The "-" row makes a bare Led folder; the other rows add the library with the row's version.
    if (installed == QLatin1String("-"))
        QVERIFY(QDir().mkpath(varnoa.thirdParty(QStringLiteral("uno")) + QStringLiteral("/Led")));
    else
        varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Led"), installed);
    testing::StateOnly state(program.folder());
    state.setHostPath(varnoa.exe());
    state.setBoard(QStringLiteral("uno"));
    // The catalogue starts with a notice line and an unrelated Other entry; a listed Led adds its
    // section and its version line.
    QStringList catalogue{QStringLiteral("公告：x"), QStringLiteral("[Other] ")};
    if (listed != QLatin1String("-"))
        catalogue << QStringLiteral("[Led] ") << QStringLiteral("库版本=") + listed;
    acceptance::Accepted accepted;
    accepted.catalogue = testing::catalogueText(catalogue);
    state.setAccepted(accepted);
    LibraryListView list;
    BoardLibraries handler(state, &list);
    QSignalSpy read(&state, &WindowState::boardLibrariesChanged);

    // One refresh emits boardLibrariesChanged once and hands the folder names to the state.
    state.refreshInstalledList();
    QCOMPARE(testing::items(&list), QStringList{"Led"});
    const QModelIndex row = list.model()->index(0, 0);
    QCOMPARE(row.data(LibraryListModel::StatusRole).toInt(), status);
    // The tooltip is the display name, a newline and the status description, which is also the
    // accessible description.
    QCOMPARE(row.data(Qt::ToolTipRole).toString(),
             row.data(Qt::DisplayRole).toString() + QLatin1Char('\n') + description);
    QCOMPARE(row.data(Qt::AccessibleDescriptionRole).toString(), description);
    QCOMPARE(read.count(), 1);
    QCOMPARE(state.boardLibraries().folders, QStringList{"Led"});
    // The chosen board ends up in the Kuliebiao setting.
    QCOMPARE(state.settings().read(keys::kKuliebiao), QStringLiteral("uno"));

    // Choosing it shows it in the panel, as from the installed list.
    list.setCurrentRow(0);
    QSignalSpy chosen(&state, &WindowState::libraryChosen);
    handler.List3_Click();
    QCOMPARE(state.selectedLibrary(), QStringLiteral("Led"));
    QCOMPARE(chosen.count(), 1);
    // The chosen signal carries Installed as the list it came from.
    QCOMPARE(chosen.first().first().value<WindowState::ChosenIn>(),
             WindowState::ChosenIn::Installed);
}

void TestBoardLibraries::noBoard()
{
    testing::TempProgram program;
    testing::ScriptedMessages boxes;
    testing::StateOnly state(program.folder());
    LibraryListView list;
    BoardLibraries handler(state, &list);
    QSignalSpy read(&state, &WindowState::boardLibrariesChanged);
    // With no board set, Combo2_Click only shows the must-choose message and never reads the
    // folder.
    handler.Combo2_Click();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("板卡为必选项！请选择对应板卡！")});
    QCOMPARE(read.count(), 0);
}

CORVALEN_TEST_MAIN(TestBoardLibraries)
#include "tst_boardlibraries.moc"
