#include "catalogue/CatalogueAcceptance.h"
#include "catalogue/InstallOperation.h"
#include "locallibs/KeptCopies.h"
#include "settings/DataPaths.h"
#include "support/HttpServer.h"
#include "support/TestSupport.h"
#include "support/ZipMaker.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTest>

namespace {

// Version `version` of Lib; from 5.0 on it also has new.js.
QByteArray lib(const QString& version)
{
    std::vector<zipmaker::Entry> entries{zipmaker::file(
        QStringLiteral("Lib/readme.txt"),
        testing::toGbk(QStringLiteral("[Lib]\r\n库名=Lib\r\n库版本=%1\r\n").arg(version)))};
    if (version >= QLatin1String("5.0"))
        entries.push_back(zipmaker::file(QStringLiteral("Lib/new.js"), "new"));
    return zipmaker::build(entries);
}

struct Answers : install::Questions
{
    bool installDespiteBoard(const QString&, const QString&, const QString&) override
    {
        return false;
    }
    bool confirmUnpack(const QString&, const QString&, const QStringList&) override { return true; }
    http::Result download(http::Transfer& transfer, const QString&) override
    {
        return http::runBlocking(transfer);
    }
    foldertree::Progress unpacking(const QString&) override { return {}; }
};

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
    void rollbackAndItsUndo();
    void nothingKept();
    void versionsThatAreNoFolderNames_data();
    void versionsThatAreNoFolderNames();

private:
    // Installs `version` of Lib into board uno through the install operation.
    void install(const QString& version);

    std::unique_ptr<testing::TempProgram> m_program;
    std::unique_ptr<testing::TempVarnoa> m_varnoa;
    std::unique_ptr<HttpServer> m_server;
};

void TestKeptCopies::install(const QString& version)
{
    if (!m_program) {
        m_program = std::make_unique<testing::TempProgram>();
        m_varnoa = std::make_unique<testing::TempVarnoa>();
        m_varnoa->addBoard(QStringLiteral("uno"));
        m_server = std::make_unique<HttpServer>();
    }
    m_server->serve(QStringLiteral("/Lib.zip"), lib(version));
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
    const auto results = install::run(network, job, accepted, answers);
    QVERIFY(results.size() == 1 && results.first().ok);
}

void TestKeptCopies::updatesKeepTheReplacedVersion()
{
    m_program.reset();
    install(QStringLiteral("1.0"));
    const DataPaths paths(m_program->folder());
    const QString uno = QStringLiteral("uno"), name = QStringLiteral("Lib");
    QVERIFY(keptcopies::list(paths, uno, name).isEmpty()); // a first install replaces nothing
    install(QStringLiteral("2.0"));
    QCOMPARE(versions(keptcopies::list(paths, uno, name)), QStringList{"1.0"});
    QVERIFY(QFileInfo(m_program->folder() + QStringLiteral("/Halvik/ku/Huishou/uno/Lib")).isDir());
    install(QStringLiteral("2.0")); // a reinstall keeps too
    install(QStringLiteral("3.0"));
    install(QStringLiteral("4.0"));
    QCOMPARE(versions(keptcopies::list(paths, uno, name)), (QStringList{"3.0", "2.0", "2.0"}));
    // Each kept copy is the whole library as it was.
    const QString newest = keptcopies::list(paths, uno, name).first().path;
    QVERIFY(testing::readFile(newest + QStringLiteral("/readme.txt")).contains("3.0"));
    // Nothing of the program's own is left in the board.
    QCOMPARE(QDir(m_varnoa->thirdParty(uno))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"Lib"});
}

void TestKeptCopies::rollbackAndItsUndo()
{
    m_program.reset();
    for (const char* version : {"3.0", "4.0", "5.0"})
        install(QString::fromLatin1(version));
    const DataPaths paths(m_program->folder());
    const QString uno = QStringLiteral("uno"), name = QStringLiteral("Lib");
    const QString folder = m_varnoa->thirdParty(uno) + QStringLiteral("/Lib");
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/new.js")));

    keptcopies::Rollback done = keptcopies::rollback(paths, m_varnoa->thirdParty(uno), uno, name);
    QVERIFY2(done.ok, qPrintable(done.error));
    QCOMPARE(done.version, QStringLiteral("4.0"));
    QVERIFY(testing::readFile(folder + QStringLiteral("/readme.txt")).contains("4.0"));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/new.js"))); // whole, not merged
    QCOMPARE(versions(keptcopies::list(paths, uno, name)), (QStringList{"5.0", "3.0"}));

    // The rollback is undone the same way.
    done = keptcopies::rollback(paths, m_varnoa->thirdParty(uno), uno, name);
    QVERIFY2(done.ok, qPrintable(done.error));
    QCOMPARE(done.version, QStringLiteral("5.0"));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/new.js")));
    QCOMPARE(versions(keptcopies::list(paths, uno, name)), (QStringList{"4.0", "3.0"}));
    QCOMPARE(QDir(m_varnoa->thirdParty(uno))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"Lib"});
}

void TestKeptCopies::nothingKept()
{
    testing::TempProgram program;
    testing::TempVarnoa varnoa;
    varnoa.addBoard(QStringLiteral("uno"));
    varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Lib"), QStringLiteral("1.0"));
    const keptcopies::Rollback done =
        keptcopies::rollback(DataPaths(program.folder()), varnoa.thirdParty(QStringLiteral("uno")),
                             QStringLiteral("uno"), QStringLiteral("Lib"));
    QVERIFY(!done.ok);
    QVERIFY(done.nothingKept);
    QCOMPARE(done.error, QStringLiteral("【Lib】在【uno】中没有可回退的版本"));
    QVERIFY(testing::readFile(varnoa.thirdParty(QStringLiteral("uno")) +
                              QStringLiteral("/Lib/readme.txt"))
                .contains("1.0"));
}

void TestKeptCopies::versionsThatAreNoFolderNames_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("kept"); // as the folder name gives it back
    QTest::newRow("plain") << "1.2.3"
                           << "1.2.3";
    QTest::newRow("dash") << "1.0-beta"
                          << "1.0_beta";
    QTest::newRow("separator") << "1/2"
                               << "1_2";
    QTest::newRow("empty") << ""
                           << "未知";
}

void TestKeptCopies::versionsThatAreNoFolderNames()
{
    QFETCH(QString, version);
    QFETCH(QString, kept);
    QTemporaryDir dir;
    const DataPaths paths(dir.path());
    const QString old = dir.filePath(QStringLiteral("old"));
    testing::writeFile(old + QStringLiteral("/readme.txt"),
                       testing::toGbk(QStringLiteral("[Lib]\r\n库版本=%1\r\n").arg(version)));
    QCOMPARE(keptcopies::keep(paths, QStringLiteral("uno"), QStringLiteral("Lib"), old), QString());
    QCOMPARE(versions(keptcopies::list(paths, QStringLiteral("uno"), QStringLiteral("Lib"))),
             QStringList{kept});
    QVERIFY(!QFileInfo::exists(old));
}

QTEST_GUILESS_MAIN(TestKeptCopies)
#include "tst_keptcopies.moc"
