/*
 * Exercises the keeping of replaced library versions. Each install runs through the real install
 * operation against a local HTTP server, and the keptcopies functions are then queried or driven
 * directly. A test begins by resetting m_program, so its first install() call builds a fresh
 * program folder, a host installation with board uno, and a server. Later calls in the same test
 * reuse all three and only swap the served zip. owner() ties the program's data paths to uno's
 * third-party folder, and kept() lists the stored versions of Lib, newest first. Tests that need
 * symbolic links are skipped on Windows.
 */
#include "core/verify/CatalogueAcceptance.h"
#include "core/install/InstallOperation.h"
#include "core/locallibs/KeptCopies.h"
#include "core/settings/DataPaths.h"
#include "support/HttpServer.h"
#include "support/TestSupport.h"
#include "support/ZipMaker.h"

#include <QDir>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTest>

namespace {

// Version `version` of Lib; from 5.0 on it also has new.js.
QByteArray lib(const QString& version)
{
    // The readme is GBK-encoded with CRLF line ends and carries the version that the kept copy is
    // later listed under.
    std::vector<zipmaker::Entry> entries{zipmaker::file(
        QStringLiteral("Lib/readme.txt"),
        testing::toGbk(QStringLiteral("[Lib]\r\n库名=Lib\r\n库版本=%1\r\n").arg(version)))};
    // This compares text, not numbers: "5.0" gains new.js while "1.0" to "4.0" do not, which lets
    // rollbackAndItsUndo see whether a restore replaces the folder whole.
    if (version >= QLatin1String("5.0"))
        entries.push_back(zipmaker::file(QStringLiteral("Lib/new.js"), "new"));
    return zipmaker::build(entries);
}

// Scripted answers for install::run: it declines to install despite the board warning, confirms
// every install, downloads synchronously and reports no unpacking progress.
struct Answers : install::Questions
{
    bool installDespiteBoard(const QString&, const QString&, const QString&) override
    {
        return false;
    }
    bool confirmInstall(const QString&, const QString&, const QStringList&) override { return true; }
    http::Result download(http::Transfer& transfer, const QString&) override
    {
        return http::runBlocking(transfer);
    }
    foldertree::Progress unpacking(const QString&) override { return {}; }
};

// Keeps the order that keptcopies::list returns, so the comparisons below also check the
// newest-first order.
QStringList versions(const QList<keptcopies::Copy>& copies)
{
    QStringList found;
    for (const keptcopies::Copy& copy : copies)
        found << copy.version;
    return found;
}

} // namespace

class TestKeptCopies : public QObject
{
    Q_OBJECT
private slots:
    void updatesKeepTheReplacedVersion();
    void reinstallsNeverPushTheWayBackOut();
    void rollbackAndItsUndo();
    void nothingKept();
    void versionsThatAreNoFolderNames_data();
    void versionsThatAreNoFolderNames();
    void linkedLibraryFolderIsNeverTouched();
    void rollbackKeepsLinksInside();
    void copiesBelongToTheirBoard();
    void aCopyThatCannotBeKeptIsReported();

private:
    // Installs `version` of Lib into board uno through the install operation.
    QList<install::LibraryResult> install(const QString& version);
    // The identity of a kept-copies store is the program's data paths, the board's third-party
    // folder and the board name. Another third-party folder with the same board name is another
    // owner, as copiesBelongToTheirBoard shows.
    keptcopies::Owner owner() const
    {
        return {DataPaths(m_program->folder()), m_varnoa->thirdParty(QStringLiteral("uno")),
                QStringLiteral("uno")};
    }
    QStringList kept() const { return versions(keptcopies::list(owner(), QStringLiteral("Lib"))); }

    std::unique_ptr<testing::TempProgram> m_program;
    std::unique_ptr<testing::TempVarnoa> m_varnoa;
    std::unique_ptr<HttpServer> m_server;
};

QList<install::LibraryResult> TestKeptCopies::install(const QString& version)
{
    // m_program doubles as the set-up flag: tests reset only it, and the next call then replaces
    // all three members.
    if (!m_program) {
        m_program = std::make_unique<testing::TempProgram>();
        m_varnoa = std::make_unique<testing::TempVarnoa>();
        m_varnoa->addBoard(QStringLiteral("uno"));
        m_server = std::make_unique<HttpServer>();
    }
    // Serving again under the same path lets each call install a different version from one
    // server.
    m_server->serve(QStringLiteral("/Lib.zip"), lib(version));
    // The accepted catalogue announces Lib at exactly the served version, so catalogue and readme
    // agree.
    const acceptance::Accepted accepted{
        testing::catalogueText({QStringLiteral("公告：x"), QStringLiteral("[Lib] "),
                                QStringLiteral("库版本=") + version}),
        std::nullopt, false};
    Answers answers;
    QNetworkAccessManager network;
    const install::Job job{libraryops::Place{DataPaths(m_program->folder()), m_server->base(), {}},
                           m_varnoa->exe(),
                           QStringLiteral("uno"),
                           {QStringLiteral("Lib")}};
    return install::run(network, job, accepted, answers);
}

void TestKeptCopies::updatesKeepTheReplacedVersion()
{
    m_program.reset();
    QVERIFY(install(QStringLiteral("1.0")).first().ok);
    QVERIFY(kept().isEmpty()); // a first install replaces nothing
    install(QStringLiteral("2.0"));
    QCOMPARE(kept(), QStringList{"1.0"});
    // Kept with the board of this Varnoa installation, named by its identity.
    const QStringList owners =
        QDir(m_program->folder() + QStringLiteral("/Halvik/ku/Huishou")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(owners.size(), 1);
    QVERIFY2(owners.first().startsWith(QStringLiteral("uno@")), qPrintable(owners.first()));
    install(QStringLiteral("2.0")); // a reinstall keeps too, one copy per version
    QCOMPARE(kept(), (QStringList{"2.0", "1.0"}));
    install(QStringLiteral("3.0"));
    install(QStringLiteral("4.0"));
    QCOMPARE(kept(), (QStringList{"3.0", "2.0", "1.0"}));
    install(QStringLiteral("5.0"));
    // Trace of the cap of three: 2.0 keeps 1.0; the reinstall keeps 2.0; 3.0 replaces 2.0 but the
    // store holds one copy per version, so it stays 2.0,1.0; 4.0 adds 3.0; 5.0 adds 4.0 and prunes
    // 1.0.
    QCOMPARE(kept(), (QStringList{"4.0", "3.0", "2.0"})); // the oldest version goes
    // Each kept copy is the whole library as it was.
    const QString newest = keptcopies::list(owner(), QStringLiteral("Lib")).first().path;
    QVERIFY(testing::readFile(newest + QStringLiteral("/readme.txt")).contains("4.0"));
    // Nothing of the program's own is left in the board.
    QCOMPARE(QDir(m_varnoa->thirdParty(QStringLiteral("uno")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"Lib"});
}

void TestKeptCopies::reinstallsNeverPushTheWayBackOut()
{
    m_program.reset();
    install(QStringLiteral("1.0"));
    install(QStringLiteral("2.0"));
    // Reinstalling the installed version refreshes its single kept copy instead of adding more, so
    // the count stays at two and 1.0 is never pruned.
    for (int i = 0; i < 4; ++i)
        install(QStringLiteral("2.0"));
    QCOMPARE(kept(), (QStringList{"2.0", "1.0"}));
    // wayBack passes over the copy whose version matches the installed one, since restoring it
    // would change nothing.
    const auto back = keptcopies::wayBack(owner(), QStringLiteral("Lib"));
    QVERIFY(back);
    QCOMPARE(back->version, QStringLiteral("1.0")); // not the copy of the installed 2.0
}

void TestKeptCopies::rollbackAndItsUndo()
{
    m_program.reset();
    for (const char* version : {"3.0", "4.0", "5.0"})
        install(QString::fromLatin1(version));
    const QString folder = m_varnoa->thirdParty(QStringLiteral("uno")) + QStringLiteral("/Lib");
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/new.js")));

    // Before this rollback the store holds 4.0,3.0. The newest copy other than the installed 5.0
    // is restored, and 5.0 is kept in its place.
    keptcopies::Rollback done = keptcopies::rollback(owner(), QStringLiteral("Lib"));
    QVERIFY2(done.ok, qPrintable(done.error));
    QCOMPARE(done.version, QStringLiteral("4.0"));
    QCOMPARE(done.replaced, QStringLiteral("5.0"));
    QVERIFY(testing::readFile(folder + QStringLiteral("/readme.txt")).contains("4.0"));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/new.js"))); // whole, not merged
    QCOMPARE(kept(), (QStringList{"5.0", "3.0"}));

    // The rollback is undone the same way.
    done = keptcopies::rollback(owner(), QStringLiteral("Lib"));
    QVERIFY2(done.ok, qPrintable(done.error));
    QCOMPARE(done.version, QStringLiteral("5.0"));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/new.js")));
    QCOMPARE(kept(), (QStringList{"4.0", "3.0"}));
    QCOMPARE(QDir(m_varnoa->thirdParty(QStringLiteral("uno")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"Lib"});
}

void TestKeptCopies::nothingKept()
{
    testing::TempProgram program;
    testing::TempVarnoa varnoa;
    varnoa.addBoard(QStringLiteral("uno"));
    varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Lib"), QStringLiteral("1.0"));
    // Lib 1.0 is installed, but the fresh program folder holds no copies, so rollback fails with
    // nothingKept set.
    const keptcopies::Rollback done = keptcopies::rollback(
        {DataPaths(program.folder()), varnoa.thirdParty(QStringLiteral("uno")),
         QStringLiteral("uno")},
        QStringLiteral("Lib"));
    QVERIFY(!done.ok);
    QVERIFY(done.nothingKept);
    QCOMPARE(done.error, QStringLiteral("【Lib】在【uno】中没有可回退的版本"));
    // A failed rollback leaves the installed library as it was.
    QVERIFY(testing::readFile(varnoa.thirdParty(QStringLiteral("uno")) +
                              QStringLiteral("/Lib/readme.txt"))
                .contains("1.0"));
}

void TestKeptCopies::versionsThatAreNoFolderNames_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("folder"); // the kept copy's folder name, before "-<time>"
    QTest::newRow("plain") << "1.2.3" << "1.2.3";
    // A dash becomes an underscore, as does a path separator, so the only "-" in the folder name
    // is the one before the time suffix.
    QTest::newRow("dash") << "1.0-beta" << "1.0_beta";
    QTest::newRow("separator") << "1/2" << "1_2";
    // A leading dot, including a climb out through "..", gets a "v_" prefix, so the name is
    // neither hidden nor a parent reference.
    QTest::newRow("climbing out") << "../../x" << "v_.._.._x";
    QTest::newRow("hidden") << ".9" << "v_.9";
    // An empty version falls back to a fixed placeholder name, which list() then also reports as
    // the version.
    QTest::newRow("empty") << "" << QStringLiteral("未知");
}

void TestKeptCopies::versionsThatAreNoFolderNames()
{
    QFETCH(QString, version);
    QFETCH(QString, folder);
    QTemporaryDir dir;
    const keptcopies::Owner owner{DataPaths(dir.path()),
                                  dir.filePath(QStringLiteral("uno/libraries/ThirdParty")),
                                  QStringLiteral("uno")};
    const QString old = dir.filePath(QStringLiteral("old"));
    testing::writeFile(old + QStringLiteral("/readme.txt"),
                       testing::toGbk(QStringLiteral("[Lib]\r\n库版本=%1\r\n").arg(version)));
    // keep() returns an empty string on success and an error text otherwise. It moves the source
    // away, as the last check shows.
    QCOMPARE(keptcopies::keep(owner, QStringLiteral("Lib"), old), QString());
    const QList<keptcopies::Copy> copies = keptcopies::list(owner, QStringLiteral("Lib"));
    QCOMPARE(copies.size(), 1); // seen by a rollback, under the version it holds
    // The version comes from the copy's readme, not from the sanitized folder name, so "../../x"
    // is listed as "../../x".
    QCOMPARE(copies.first().version, version.isEmpty() ? folder : version);
    QVERIFY2(QFileInfo(copies.first().path).fileName().startsWith(folder + QLatin1Char('-')),
             qPrintable(copies.first().path));
    // The store folder for uno sits under the data paths given to the owner, named "uno@" plus an
    // identity suffix.
    QVERIFY(keptcopies::folder(owner, QStringLiteral("Lib"))
                .startsWith(dir.filePath(QStringLiteral("Halvik/ku/Huishou/uno@"))));
    QVERIFY(!QFileInfo::exists(old));
}

// A library folder that is a link to an author's working copy: update, rollback and the
// pruning of kept copies never touch what it points to.
void TestKeptCopies::linkedLibraryFolderIsNeverTouched()
{
#ifdef Q_OS_WIN
    QSKIP("making a folder link needs a privilege on Windows");
#else
    m_program.reset();
    install(QStringLiteral("1.0"));
    install(QStringLiteral("2.0"));
    QTemporaryDir work;
    testing::writeFile(work.filePath(QStringLiteral("mylib/.git/HEAD")), "ref");
    testing::writeFile(work.filePath(QStringLiteral("mylib/readme.txt")),
                       "[Lib]\r\n库名=Lib\r\n库版本=9.9\r\n");
    const QString linked = m_varnoa->thirdParty(QStringLiteral("uno")) + QStringLiteral("/Lib");
    // Replaces the installed 2.0 folder with a symbolic link to a working copy that holds a .git
    // entry.
    QVERIFY(foldertree::removeTree(linked));
    QVERIFY(QFile::link(work.filePath(QStringLiteral("mylib")), linked));
    const auto fileCount = [&] {
        return QDir(work.filePath(QStringLiteral("mylib")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
            .size();
    };

    // An update through the link is refused, and the reason names the link's path.
    const QList<install::LibraryResult> updated = install(QStringLiteral("3.0"));
    QVERIFY(!updated.first().ok);
    QVERIFY2(updated.first().reason.contains(QStringLiteral("链接")) &&
                 updated.first().reason.contains(linked),
             qPrintable(updated.first().reason));
    const keptcopies::Rollback rolled = keptcopies::rollback(owner(), QStringLiteral("Lib"));
    QVERIFY(!rolled.ok);
    QVERIFY2(rolled.error.contains(linked), qPrintable(rolled.error));
    // Keeping the linked folder is refused as well, so nothing is moved out of the working copy.
    QVERIFY(!keptcopies::keep(owner(), QStringLiteral("Lib"), linked).isEmpty());
    // A link planted among the kept copies is neither listed nor followed when pruning.
    QTemporaryDir other;
    testing::writeFile(other.filePath(QStringLiteral("precious.txt")), "keep me");
    const QString root = keptcopies::folder(owner(), QStringLiteral("Lib"));
    // The planted link is named like a kept copy of version 0.1 with an early time.
    QVERIFY(QFile::link(other.path(), root + QStringLiteral("/0.1-00000000000000001")));
    // Five more kept copies push the store past its cap of three, so pruning runs several times.
    for (int i = 0; i < 5; ++i) {
        const QString old = work.filePath(QStringLiteral("old%1").arg(i));
        testing::writeFile(old + QStringLiteral("/readme.txt"),
                           testing::toGbk(QStringLiteral("[Lib]\r\n库版本=0.%1\r\n").arg(i + 2)));
        QCOMPARE(keptcopies::keep(owner(), QStringLiteral("Lib"), old), QString());
    }
    // The link's target survives every pruning, and 0.1 was never listed.
    QCOMPARE(testing::readFile(other.filePath(QStringLiteral("precious.txt"))), QByteArray("keep me"));
    QVERIFY(!kept().contains(QStringLiteral("0.1")));
    QVERIFY(QFileInfo(linked).isSymLink());
    // The working copy still holds exactly its two entries, .git and readme.txt.
    QCOMPARE(fileCount(), 2);
    QCOMPARE(testing::readFile(work.filePath(QStringLiteral("mylib/.git/HEAD"))), QByteArray("ref"));
#endif
}

void TestKeptCopies::rollbackKeepsLinksInside()
{
#ifdef Q_OS_WIN
    QSKIP("making a link needs a privilege on Windows");
#else
    m_program.reset();
    install(QStringLiteral("1.0"));
    const QString folder = m_varnoa->thirdParty(QStringLiteral("uno")) + QStringLiteral("/Lib");
    // A relative link inside the installed folder, pointing at readme.txt beside it.
    QVERIFY(QFile::link(QStringLiteral("readme.txt"), folder + QStringLiteral("/notes")));
    install(QStringLiteral("2.0")); // the user's link stays with the new version too
    QVERIFY(QFileInfo(folder + QStringLiteral("/notes")).isSymLink());
    const keptcopies::Rollback done = keptcopies::rollback(owner(), QStringLiteral("Lib"));
    QVERIFY2(done.ok, qPrintable(done.error));
    QCOMPARE(done.version, QStringLiteral("1.0"));
    QVERIFY(QFileInfo(folder + QStringLiteral("/notes")).isSymLink());
    // symLinkTarget resolves the relative target, so it equals the restored readme.txt's canonical
    // path. This shows the link came back as a link, not as a copied file.
    QCOMPARE(QFile::symLinkTarget(folder + QStringLiteral("/notes")),
             QFileInfo(folder + QStringLiteral("/readme.txt")).canonicalFilePath());
#endif
}

// A program folder copied to another PC (or used with another Varnoa) offers none of the
// copies it kept for this one, even for a board of the same name.
void TestKeptCopies::copiesBelongToTheirBoard()
{
    m_program.reset();
    install(QStringLiteral("1.0"));
    install(QStringLiteral("2.0"));
    QVERIFY(keptcopies::wayBack(owner(), QStringLiteral("Lib")));
    testing::TempVarnoa elsewhere;
    elsewhere.addBoard(QStringLiteral("uno"));
    elsewhere.addLibrary(QStringLiteral("uno"), QStringLiteral("Lib"), QStringLiteral("2.0"));
    // Same program folder and board name, but another third-party folder, and so another owner.
    const keptcopies::Owner other{DataPaths(m_program->folder()),
                                  elsewhere.thirdParty(QStringLiteral("uno")),
                                  QStringLiteral("uno")};
    QVERIFY(keptcopies::list(other, QStringLiteral("Lib")).isEmpty());
    QVERIFY(!keptcopies::wayBack(other, QStringLiteral("Lib")));
    QVERIFY(!keptcopies::rollback(other, QStringLiteral("Lib")).ok);
    QVERIFY(testing::readFile(elsewhere.thirdParty(QStringLiteral("uno")) +
                              QStringLiteral("/Lib/readme.txt"))
                .contains("2.0"));
    // A library no longer installed here has no way back either.
    QVERIFY(foldertree::removeTree(m_varnoa->thirdParty(QStringLiteral("uno")) +
                                   QStringLiteral("/Lib")));
    // wayBack also needs the library to be installed; with Lib removed it returns nothing, even
    // though copies remain.
    QVERIFY(!keptcopies::wayBack(owner(), QStringLiteral("Lib")));
}

void TestKeptCopies::aCopyThatCannotBeKeptIsReported()
{
    m_program.reset();
    install(QStringLiteral("1.0"));
    // Nothing can be written where the copies go (as on a full disk).
    const QString recycle = m_program->folder() + QStringLiteral("/Halvik/ku/Huishou");
    // Replaces the store directory with a plain file, so no kept copy can be created there.
    foldertree::removeTree(recycle);
    testing::writeFile(recycle, "not a folder");
    const QList<install::LibraryResult> results = install(QStringLiteral("2.0"));
    // The install still succeeds and puts 2.0 in place; the failure to keep 1.0 is reported
    // separately in notKept.
    QVERIFY(results.first().ok);
    QVERIFY2(results.first().notKept.contains(QStringLiteral("无法保留")),
             qPrintable(results.first().notKept));
    QVERIFY(testing::readFile(m_varnoa->thirdParty(QStringLiteral("uno")) +
                              QStringLiteral("/Lib/readme.txt"))
                .contains("2.0"));
}

QTEST_GUILESS_MAIN(TestKeptCopies)
#include "tst_keptcopies.moc"
