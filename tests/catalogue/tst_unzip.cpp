#include "catalogue/Unzip.h"
#include "support/TestSupport.h"
#include "support/ZipMaker.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using zipmaker::Entry;
using Entries = std::vector<Entry>;
Q_DECLARE_METATYPE(Entries)

namespace {

// Every path below `root`, relative, sorted; hidden ones too.
QStringList tree(const QString& root)
{
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(root).relativeFilePath(it.next());
    paths.sort();
    return paths;
}

Entry gbkNamed(const QString& name, const QByteArray& content)
{
    return Entry{testing::toGbk(name), content, Entry::Type::File, false};
}

} // namespace

class TestUnzip : public QObject
{
    Q_OBJECT
private slots:
    void entryNames_data();
    void entryNames();
    void archives_data();
    void archives();
    void mergesIntoExistingLibrary();
    void damagedArchiveLeavesInstalledCopy();
    void createsOnlyTheLastLevel();
    void removesStagingLeftByAKilledInstall();
};

void TestUnzip::entryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("parts"); // empty: refused
    QTest::newRow("file") << "Lib/readme.txt" << QStringList{"Lib", "readme.txt"};
    QTest::newRow("folder") << "Lib/block/" << QStringList{"Lib", "block"};
    QTest::newRow("backslashes") << "Lib\\a.js" << QStringList{"Lib", "a.js"};
    QTest::newRow("chinese") << QStringLiteral("舵机/说明.txt")
                             << QStringList{QStringLiteral("舵机"), QStringLiteral("说明.txt")};
    QTest::newRow("parent") << "../x" << QStringList{};
    QTest::newRow("parent inside") << "Lib/../../x" << QStringList{};
    QTest::newRow("parent with backslash") << "Lib\\..\\..\\x" << QStringList{};
    QTest::newRow("absolute") << "/etc/x" << QStringList{};
    QTest::newRow("absolute backslash") << "\\x" << QStringList{};
    QTest::newRow("drive") << "C:x" << QStringList{};
    QTest::newRow("dot") << "./x" << QStringList{};
    QTest::newRow("empty part") << "a//b" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("control character") << "a\nb" << QStringList{};
}

void TestUnzip::entryNames()
{
    QFETCH(QString, name);
    QFETCH(QStringList, parts);
    const auto result = unzip::safeEntryPath(name);
    if (parts.isEmpty())
        QVERIFY(!result);
    else
        QCOMPARE(result.value_or(QStringList{"<refused>"}), parts);
}

void TestUnzip::archives_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("installed");

    QTest::newRow("library folder")
        << Entries{zipmaker::folder("Lib/"), zipmaker::file("Lib/readme.txt", "r"),
                   zipmaker::file("Lib/block/Lib.js", "b")}
        << true << QStringList{"Lib", "Lib/block", "Lib/block/Lib.js", "Lib/readme.txt"};
    QTest::newRow("files without folder entries") << Entries{zipmaker::file("A/b/c.txt", "c")}
                                                  << true << QStringList{"A", "A/b", "A/b/c.txt"};
    QTest::newRow("GBK name without UTF-8 flag")
        << Entries{gbkNamed(QStringLiteral("舵机库/说明.txt"), "x")} << true
        << QStringList{QStringLiteral("舵机库"), QStringLiteral("舵机库/说明.txt")};
    QTest::newRow("UTF-8 name with flag")
        << Entries{zipmaker::file(QStringLiteral("库/a.txt"), "x")} << true
        << QStringList{QStringLiteral("库"), QStringLiteral("库/a.txt")};
    QTest::newRow("parent traversal")
        << Entries{zipmaker::file("Lib/a.txt", "a"), zipmaker::file("../evil.txt", "e")} << false
        << QStringList{};
    QTest::newRow("absolute path")
        << Entries{zipmaker::file("/tmp/corvalen-evil.txt", "e")} << false << QStringList{};
    QTest::newRow("symlink pointing outside")
        << Entries{zipmaker::symlink("Lib/link", "../../..")} << false << QStringList{};
    QTest::newRow("symlink then file through it")
        << Entries{zipmaker::symlink("Lib", "/tmp"), zipmaker::file("Lib/evil.txt", "e")} << false
        << QStringList{};
    QTest::newRow("empty archive") << Entries{} << true << QStringList{};
}

void TestUnzip::archives()
{
    QFETCH(Entries, entries);
    QFETCH(bool, ok);
    QFETCH(QStringList, installed);
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(zipmaker::write(zip, entries));
    const QString target = dir.filePath(QStringLiteral("board/ThirdParty"));
    QVERIFY(QDir().mkpath(target));

    const unzip::Result result = unzip::unzipFile(zip, target);
    QCOMPARE(result.ok, ok);
    QCOMPARE(result.error.isEmpty(), ok);
    QCOMPARE(tree(target), installed);
    // Nothing beside the destination: no staging folder left, nothing escaped.
    QCOMPARE(tree(dir.filePath(QStringLiteral("board"))).filter(QRegularExpression("^[^/]+$")),
             QStringList{"ThirdParty"});
    QCOMPARE(tree(dir.path()).filter(QRegularExpression("^[^/]+$")),
             QStringList({"a.zip", "board"}));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/corvalen-evil.txt")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/evil.txt")));
}

void TestUnzip::mergesIntoExistingLibrary()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ThirdParty"));
    testing::writeFile(target + QStringLiteral("/Lib/old.txt"), "kept");
    testing::writeFile(target + QStringLiteral("/Lib/readme.txt"), "old");
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(zipmaker::write(
        zip, {zipmaker::file("Lib/readme.txt", "new"), zipmaker::file("Lib/new.txt", "n")}));
    QVERIFY(unzip::unzipFile(zip, target).ok);
    QCOMPARE(testing::readFile(target + QStringLiteral("/Lib/readme.txt")), QByteArray("new"));
    QCOMPARE(testing::readFile(target + QStringLiteral("/Lib/old.txt")), QByteArray("kept"));
    QCOMPARE(testing::readFile(target + QStringLiteral("/Lib/new.txt")), QByteArray("n"));
}

void TestUnzip::damagedArchiveLeavesInstalledCopy()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ThirdParty"));
    testing::writeFile(target + QStringLiteral("/Lib/readme.txt"), "old");
    QByteArray bytes = zipmaker::build({zipmaker::file("Lib/readme.txt", "new"),
                                        zipmaker::file("Lib/b.txt", QByteArray(5000, 'b'))});
    bytes.truncate(bytes.size() - 200); // lose the central directory and part of the data
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    testing::writeFile(zip, bytes);
    QVERIFY(!unzip::unzipFile(zip, target).ok);
    QCOMPARE(tree(target), QStringList({"Lib", "Lib/readme.txt"}));
    QCOMPARE(testing::readFile(target + QStringLiteral("/Lib/readme.txt")), QByteArray("old"));

    testing::writeFile(zip, "<html>not found</html>");
    QVERIFY(!unzip::unzipFile(zip, target).ok);
    QVERIFY(!unzip::unzipFile(dir.filePath(QStringLiteral("missing.zip")), target).ok);
    QCOMPARE(tree(dir.path()).filter(QRegularExpression("^[^/]+$")),
             QStringList({"ThirdParty", "a.zip"}));
}

void TestUnzip::createsOnlyTheLastLevel()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(zipmaker::write(zip, {zipmaker::file("Lib/a.txt", "a")}));
    QVERIFY(unzip::unzipFile(zip, dir.filePath(QStringLiteral("new"))).ok);
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("new/Lib/a.txt"))));
    const unzip::Result deep = unzip::unzipFile(zip, dir.filePath(QStringLiteral("x/y")));
    QVERIFY(!deep.ok);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("x"))));
}

void TestUnzip::removesStagingLeftByAKilledInstall()
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral(".corvalen-unpack-OLD123"));
    const QString recent =
        dir.filePath(QStringLiteral(".corvalen-unpack-NEW123")); // perhaps another install at work
    testing::writeFile(old + QStringLiteral("/Lib/a.txt"), "a");
    testing::writeFile(recent + QStringLiteral("/Lib/a.txt"), "a");
    QCOMPARE(QProcess::execute(QStringLiteral("touch"), {"-d", "2 days ago", old}), 0);
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(zipmaker::write(zip, {zipmaker::file("Lib/a.txt", "a")}));
    QVERIFY(unzip::unzipFile(zip, dir.filePath(QStringLiteral("ThirdParty"))).ok);
    QVERIFY(!QFileInfo::exists(old));
    QVERIFY(QFileInfo::exists(recent));
}

QTEST_GUILESS_MAIN(TestUnzip)
#include "tst_unzip.moc"
