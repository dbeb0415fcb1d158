#include "core/archive/Unzip.h"
#include "core/locallibs/KeptCopies.h"
#include "core/settings/DataPaths.h"
#include "support/TestSupport.h"
#include "support/ZipMaker.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kKills = 25;

// Starts the helper and kills it hard (SIGKILL, TerminateProcess) after a random moment.
void runAndKill(const QStringList& args, QRandomGenerator& random)
{
    QProcess helper;
    helper.start(QStringLiteral(CRASH_HELPER), args);
    QVERIFY(helper.waitForStarted());
    QTest::qSleep(static_cast<int>(random.bounded(5, 80)));
    helper.kill();
    helper.waitForFinished();
}

std::vector<zipmaker::Entry> version(char tag, bool withExtras)
{
    std::vector<zipmaker::Entry> entries{zipmaker::file(
        QStringLiteral("Lib/readme.txt"),
        testing::toGbk(QStringLiteral("[Lib]\r\n库名=Lib\r\n库版本=%1\r\n").arg(QLatin1Char(tag))))};
    for (int i = 0; i < 300; ++i)
        entries.push_back(
            zipmaker::file(QStringLiteral("Lib/f%1.js").arg(i), QByteArray(3000, tag)));
    for (int i = 0; withExtras && i < 100; ++i)
        entries.push_back(
            zipmaker::file(QStringLiteral("Lib/g%1.js").arg(i), QByteArray(3000, tag)));
    return entries;
}

// The library folder in `target` holds one version whole: every f file of A or of B, and
// B's 100 g files with B; with `whole`, none with A.
void checkOneVersion(const QString& target, bool whole)
{
    const QString lib = target + QStringLiteral("/Lib");
    const QByteArray first = testing::readFile(lib + QStringLiteral("/f0.js"));
    const char tag = first.isEmpty() ? 0 : first.at(0);
    QVERIFY(tag == 'A' || tag == 'B');
    for (int f = 0; f < 300; ++f)
        QCOMPARE(testing::readFile(lib + QStringLiteral("/f%1.js").arg(f)), QByteArray(3000, tag));
    const int extras = QDir(lib).entryList({QStringLiteral("g*.js")}, QDir::Files).size();
    QVERIFY2(extras == 0 || extras == 100, qPrintable(QString::number(extras)));
    if (tag == 'B' || whole)
        QCOMPARE(extras, tag == 'B' ? 100 : 0);
    const QStringList left =
        QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QVERIFY2(left == QStringList{"Lib"}, qPrintable(left.join(' ')));
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT
private slots:
    void settingsFileIsOldOrNew();
    void catalogueCacheIsOldOrNew();
    void libraryFolderIsOldOrNewVersion_data();
    void libraryFolderIsOldOrNewVersion();
    void rollbackLeavesOneVersion();
};

void TestCrashSafety::settingsFileIsOldOrNew()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.ini"));
    const QByteArray a = "[Halvik]\r\nbanben=1.0\r\npifu=" + QByteArray(4000, 'a') + "\r\n";
    const QByteArray b = "[Halvik]\r\nbanben=1.0\r\npifu=" + QByteArray(4000, 'b') + "\r\n";
    testing::writeFile(file, a);
    QRandomGenerator random(1);
    for (int i = 0; i < kKills; ++i) {
        runAndKill({"settings", file}, random);
        const QByteArray now = testing::readFile(file);
        QVERIFY2(now == a || now == b,
                 qPrintable(QStringLiteral("kill %1 left %2 bytes").arg(i).arg(now.size())));
    }
}

void TestCrashSafety::catalogueCacheIsOldOrNew()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Ku.txt"));
    testing::writeFile(file, QByteArray(2 * 1024 * 1024, 'a'));
    QRandomGenerator random(2);
    for (int i = 0; i < kKills; ++i) {
        runAndKill({"cache", file}, random);
        const QByteArray now = testing::readFile(file);
        QVERIFY(now == QByteArray(2 * 1024 * 1024, 'a') || now == QByteArray(2 * 1024 * 1024, 'b'));
    }
}

void TestCrashSafety::libraryFolderIsOldOrNewVersion_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("one-step exchange") << QStringLiteral("install");
    QTest::newRow("two renames") << QStringLiteral("install-renames");
}

void TestCrashSafety::libraryFolderIsOldOrNewVersion()
{
    QFETCH(QString, mode);
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.zip")),
                  b = dir.filePath(QStringLiteral("b.zip"));
    QVERIFY(zipmaker::write(a, version('A', false)));
    QVERIFY(zipmaker::write(b, version('B', true)));
    const QString target = dir.filePath(QStringLiteral("board/libraries/ThirdParty"));
    QVERIFY(QDir().mkpath(target));
    QVERIFY(unzip::unzipFile(a, target).ok);
    QRandomGenerator random(3);
    for (int i = 0; i < kKills; ++i) {
        runAndKill({mode, a, b, target}, random);
        // What the next start or install does first.
        foldertree::recoverInterrupted(target);
        // Valid states: all f files of one version; the g files all there (from B) or none
        // (A installed over B keeps them: an install merges).
        checkOneVersion(target, false);
        if (QTest::currentTestFailed())
            return;
    }
}

// A rollback killed at any moment leaves the library whole in one of its two versions,
// and a way back.
void TestCrashSafety::rollbackLeavesOneVersion()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.zip")),
                  b = dir.filePath(QStringLiteral("b.zip"));
    QVERIFY(zipmaker::write(a, version('A', false)));
    QVERIFY(zipmaker::write(b, version('B', true)));
    const QString program = dir.filePath(QStringLiteral("program"));
    const DataPaths paths(program);
    const QString target = dir.filePath(QStringLiteral("board/libraries/ThirdParty"));
    QVERIFY(QDir().mkpath(target));
    QVERIFY(unzip::unzipFile(a, target).ok);
    unzip::Options keeping;
    keeping.keepReplaced = [&](const QString& old) {
        return keptcopies::keep({paths, target, QStringLiteral("uno")}, QStringLiteral("Lib"), old);
    };
    QVERIFY(unzip::unzipFile(b, target, keeping).ok); // B in place, A kept
    QRandomGenerator random(4);
    for (int i = 0; i < kKills; ++i) {
        runAndKill({QStringLiteral("rollback"), program, target}, random);
        foldertree::recoverInterrupted(target);
        // Whole versions: a rolled back A never has B's extra files.
        checkOneVersion(target, true);
        if (QTest::currentTestFailed())
            return;
        // Nothing lost: the version not in place is kept.
        const QByteArray now = testing::readFile(target + QStringLiteral("/Lib/f0.js")).left(1);
        QStringList kept;
        for (const keptcopies::Copy& copy :
             keptcopies::list({paths, target, QStringLiteral("uno")}, QStringLiteral("Lib")))
            kept << copy.version;
        QVERIFY2(kept.contains(now == "A" ? QStringLiteral("B") : QStringLiteral("A")),
                 qPrintable(kept.join(' ')));
    }
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
