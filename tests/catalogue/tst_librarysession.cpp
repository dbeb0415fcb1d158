#include "core/catalogue/LibrarySession.h"
#include "core/settings/DataPaths.h"
#include "support/TestSupport.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestLibrarySession : public QObject
{
    Q_OBJECT
private slots:
    void statusesAtClassroomScale();
    void serverAddresses();
    void kitWithoutSomeArchives_data();
    void kitWithoutSomeArchives();
};

namespace {

// "[L0] 库版本=<version>" ... for `count` libraries.
acceptance::Accepted catalogueOf(int count, const QString& version)
{
    QStringList lines{QStringLiteral("公告：x")};
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("[L%1] ").arg(i) << QStringLiteral("库版本=") + version;
    acceptance::Accepted accepted;
    accepted.catalogue = testing::catalogueText(lines);
    return accepted;
}

} // namespace

// 10,000 libraries, 1,000 of them on the board: 500 at the catalogue's version, 500 older.
// The statuses follow a new catalogue and a board read again, each worked out once.
void TestLibrarySession::statusesAtClassroomScale()
{
    testing::TempProgram program;
    testing::TempVarnoa varnoa;
    varnoa.addBoard(QStringLiteral("uno"));
    for (int i = 0; i < 1000; ++i)
        varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("L%1").arg(i),
                          i < 500 ? QStringLiteral("2.0") : QStringLiteral("1.0"));
    QNetworkAccessManager network;
    LibrarySession session(network, DataPaths(program.folder()));
    QSignalSpy catalogueChanged(&session, &LibrarySession::catalogueChanged);
    QSignalSpy boardChanged(&session, &LibrarySession::boardLibrariesChanged);

    session.setAccepted(catalogueOf(10000, QStringLiteral("2.0")));
    QCOMPARE(session.updatableCount(), 0); // no board read yet: nothing installed
    session.readBoard(varnoa.thirdParty(QStringLiteral("uno")));
    QCOMPARE(catalogueChanged.size(), 1);
    QCOMPARE(boardChanged.size(), 1);
    QCOMPARE(session.boardLibraries().folders.size(), 1000);
    const QList<libraryops::Entry>& statuses = session.statuses();
    QCOMPARE(statuses.size(), 10000);
    QCOMPARE(statuses[0].name, QStringLiteral("L0"));
    QCOMPARE(statuses[0].status, libraryops::Status::Installed);
    QCOMPARE(statuses[999].status, libraryops::Status::Updatable);
    QCOMPARE(statuses[999].localVersion, QStringLiteral("1.0"));
    QCOMPARE(statuses[1000].status, libraryops::Status::NotInstalled);
    QCOMPARE(session.updatableCount(), 500);

    // A newer catalogue: all 1,000 can be updated.
    session.setAccepted(catalogueOf(10000, QStringLiteral("3.0")));
    QCOMPARE(session.updatableCount(), 1000);
    // Another board, empty.
    varnoa.addBoard(QStringLiteral("esp32"));
    session.readBoard(varnoa.thirdParty(QStringLiteral("esp32")));
    QCOMPARE(boardChanged.size(), 2);
    QCOMPARE(session.updatableCount(), 0);
}

// The servers come from the settings file, or from what the caller gives (a command line's
// --server); archives come from the address the catalogue was accepted from first.
void TestLibrarySession::serverAddresses()
{
    testing::TempProgram program;
    program.setSetting(QStringLiteral("kuDizhi"),
                       QStringLiteral("http://a.example/ku/;http://b.example/ku/"));
    QNetworkAccessManager network;
    LibrarySession session(network, DataPaths(program.folder()));
    QCOMPARE(session.serverBases(), (QStringList{QStringLiteral("http://a.example/ku/"),
                                                 QStringLiteral("http://b.example/ku/")}));
    QCOMPARE(session.place().serverBase, QStringLiteral("http://a.example/ku/"));
    QCOMPARE(session.place().mirrors, QStringList{QStringLiteral("http://b.example/ku/")});
    session.useServers({QStringLiteral("http://c.example/")});
    QCOMPARE(session.serverBases(), QStringList{QStringLiteral("http://c.example/")});
    QCOMPARE(session.place().serverBase, QStringLiteral("http://c.example/"));
}

QTEST_GUILESS_MAIN(TestLibrarySession)
#include "tst_librarysession.moc"

void TestLibrarySession::kitWithoutSomeArchives_data()
{
    QTest::addColumn<bool>("kit");
    QTest::newRow("an offline kit holding L0 and L2") << true;
    QTest::newRow("a web server") << false;
}

// A kit copies the whole catalogue but may hold only some archives: the others are marked
// (the window says "离线库包中没有"); a web server's libraries never are.
void TestLibrarySession::kitWithoutSomeArchives()
{
    QFETCH(bool, kit);
    testing::TempProgram program;
    QTemporaryDir folder;
    testing::writeFile(folder.filePath(QStringLiteral("L0.zip")), "zip");
    testing::writeFile(folder.filePath(QStringLiteral("L2.zip")), "zip");
    testing::writeFile(folder.filePath(QStringLiteral("L1.zip.part")), "zip");
    program.setSetting(QStringLiteral("kuDizhi"),
                       kit ? testing::native(folder.path()) : QStringLiteral("http://a.example/ku/"));
    QNetworkAccessManager network;
    LibrarySession session(network, DataPaths(program.folder()));
    session.setAccepted(catalogueOf(3, QStringLiteral("1.0")));
    QList<bool> marked;
    for (const libraryops::Entry& entry : session.statuses())
        marked << entry.notInKit;
    QCOMPARE(marked, (QList<bool>{false, kit, false}));
    // Read again for another catalogue.
    if (kit) {
        testing::writeFile(folder.filePath(QStringLiteral("L1.zip")), "zip");
        session.setAccepted(catalogueOf(3, QStringLiteral("1.1")));
        QCOMPARE(session.statuses()[1].notInKit, false);
    }
}
