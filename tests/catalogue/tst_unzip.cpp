/*
 * Tests the zip installer: each test builds an archive with the ZipMaker helpers, runs
 * unzip::unzipFile into a temporary target folder, then checks the Result fields (ok, error,
 * cancelled) against the files left on disk. Failures must leave the installed copy as it was, and
 * no staging folder may remain beside or inside the target. Other tests lay out what an
 * interrupted install leaves behind and check that foldertree::recoverInterrupted and the cleanup
 * run by unzipFile remove only folders proven to be the program's. The foldertree::testing hooks
 * are process-wide, so each test that sets them clears them again after its unzip call.
 */
#include "core/archive/Unzip.h"
#include "support/TestSupport.h"
#include "support/ZipMaker.h"

#include <QDir>
#include <QDirIterator>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

using zipmaker::Entry;
using Entries = std::vector<Entry>;
// Registers the vector of entries with Qt's meta-type system so it can be used as a QTest data
// column.
Q_DECLARE_METATYPE(Entries)

namespace {

// What the program writes into each of its staging folders.
const QByteArray kMarker = "Corvalen staging folder; removed when done.\n";

// Every path below `root`, relative, sorted; hidden ones too.
QStringList tree(const QString& root)
{
    // Collects paths relative to root so that rows can list expected trees without the temporary
    // directory's prefix.
    QStringList paths;
    // Hidden and System are included so that dot-named staging folders and dangling links show up
    // in comparisons.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(root).relativeFilePath(it.next());
    // QDirIterator's order depends on the file system; sorting makes the result comparable with
    // the literal lists in the rows.
    paths.sort();
    return paths;
}

Entry gbkNamed(const QString& name, const QByteArray& content)
{
    // The name bytes are GBK-encoded and the last field is false; the rows using this describe
    // such entries as lacking the UTF-8 flag, so the extractor must choose an encoding on its own.
    return Entry{testing::toGbk(name), content, Entry::Type::File, false};
}

Entry unflagged(const QByteArray& name, const QByteArray& content)
{
    // Like gbkNamed, but the caller supplies raw name bytes, e.g. UTF-8 written without the flag.
    return Entry{name, content, Entry::Type::File, false};
}

QStringList topLevel(const QString& folder)
{
    // Lists only the folder's direct children, sorted by name, including hidden ones, so a
    // leftover staging folder at the top would appear.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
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
    void refusesToDisplaceAUsersFile_data();
    void refusesToDisplaceAUsersFile();
    void damagedArchiveLeavesInstalledCopy();
    void createsOnlyTheLastLevel();
    void removesStagingLeftByAKilledInstall();
    void leavesWhatIsNotItsOwn();
    void killedTwoRenameSwapIsUndone();
    void twoRenameSwapFailingHalfwayKeepsOldCopy();
    void heldFileIsWaitedFor_data();
    void heldFileIsWaitedFor();
    void allOrNothing();
    void bounds_data();
    void bounds();
    void zeroByteFileIsNoArchive();
    void cancelStopsAndKeepsInstalledCopy();
    void stagesBesideTheRealFolderOfALink();
};

// Each row gives an entry name and the path parts safeEntryPath should return for it; an empty
// list means the name must be refused.
void TestUnzip::entryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("parts"); // empty: refused
    QTest::newRow("file") << "Lib/readme.txt" << QStringList{"Lib", "readme.txt"};
    QTest::newRow("folder") << "Lib/block/" << QStringList{"Lib", "block"};
    // Backslashes count as separators, so this splits into the same two parts as a forward slash
    // would.
    QTest::newRow("backslashes") << "Lib\\a.js" << QStringList{"Lib", "a.js"};
    QTest::newRow("chinese") << QStringLiteral("舵机/说明.txt")
                             << QStringList{QStringLiteral("舵机"), QStringLiteral("说明.txt")};
    // Any ".." part is refused, even when the path would end up back inside the target.
    QTest::newRow("parent") << "../x" << QStringList{};
    QTest::newRow("parent inside") << "Lib/../../x" << QStringList{};
    QTest::newRow("parent with backslash") << "Lib\\..\\..\\x" << QStringList{};
    QTest::newRow("absolute") << "/etc/x" << QStringList{};
    QTest::newRow("absolute backslash") << "\\x" << QStringList{};
    // A drive prefix without a slash is still refused, because "C:x" is drive-relative on Windows.
    QTest::newRow("drive") << "C:x" << QStringList{};
    // A "." part is refused rather than dropped.
    QTest::newRow("dot") << "./x" << QStringList{};
    // Two separators in a row give an empty part, which is refused.
    QTest::newRow("empty part") << "a//b" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("control character") << "a\nb" << QStringList{};
    // Each name that Windows cannot hold is refused even when it sits below a normal folder.
    for (const QString& unsafe : testing::windowsUnsafeNames())
        QTest::newRow(qPrintable(QStringLiteral("Windows: ") + unsafe))
            << QStringLiteral("Lib/") + unsafe << QStringList{};
}

void TestUnzip::entryNames()
{
    QFETCH(QString, name);
    QFETCH(QStringList, parts);
    // safeEntryPath returns an optional list of parts; an empty optional means refusal.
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

    // The expected tree contains each folder once, although "Lib/" is also given as its own entry.
    QTest::newRow("library folder")
        << Entries{zipmaker::folder("Lib/"), zipmaker::file("Lib/readme.txt", "r"),
                   zipmaker::file("Lib/block/Lib.js", "b")}
        << true << QStringList{"Lib", "Lib/block", "Lib/block/Lib.js", "Lib/readme.txt"};
    // Parent folders missing from the archive are still created: A and A/b appear in the installed
    // tree.
    QTest::newRow("files without folder entries") << Entries{zipmaker::file("A/b/c.txt", "c")}
                                                  << true << QStringList{"A", "A/b", "A/b/c.txt"};
    // Without the UTF-8 flag the name is read as GBK, which yields the original Chinese names.
    QTest::newRow("GBK name without UTF-8 flag")
        << Entries{gbkNamed(QStringLiteral("舵机库/说明.txt"), "x")} << true
        << QStringList{QStringLiteral("舵机库"), QStringLiteral("舵机库/说明.txt")};
    QTest::newRow("UTF-8 name with flag")
        << Entries{zipmaker::file(QStringLiteral("库/a.txt"), "x")} << true
        << QStringList{QStringLiteral("库"), QStringLiteral("库/a.txt")};
    // One bad entry fails the whole archive, so even the harmless Lib/a.txt must not be installed.
    QTest::newRow("parent traversal")
        << Entries{zipmaker::file("Lib/a.txt", "a"), zipmaker::file("../evil.txt", "e")} << false
        << QStringList{};
    QTest::newRow("absolute path")
        << Entries{zipmaker::file("/tmp/corvalen-evil.txt", "e")} << false << QStringList{};
    // A link entry whose target leaves the target folder is refused.
    QTest::newRow("symlink pointing outside")
        << Entries{zipmaker::symlink("Lib/link", "../../..")} << false << QStringList{};
    // Refused, because a later file entry would be written through the link into /tmp.
    QTest::newRow("symlink then file through it")
        << Entries{zipmaker::symlink("Lib", "/tmp"), zipmaker::file("Lib/evil.txt", "e")} << false
        << QStringList{};
    // Bytes that are valid UTF-8 are read as UTF-8 even though the flag is missing.
    QTest::newRow("UTF-8 name without flag (Info-ZIP on Linux)")
        << Entries{unflagged(QStringLiteral("温湿度/说明.txt").toUtf8(), "x")} << true
        << QStringList{QStringLiteral("温湿度"), QStringLiteral("温湿度/说明.txt")};
    // These GBK bytes also happen to form valid UTF-8, yet the expected names are the original
    // ones, so the decoding must not take UTF-8 just because the bytes are valid.
    QTest::newRow("GBK name that is also valid UTF-8 bytes")
        << Entries{gbkNamed(QStringLiteral("模小/a.txt"), "x")} << true
        << QStringList{QStringLiteral("模小"), QStringLiteral("模小/a.txt")};
    // A device name below Lib fails the archive, and Lib/a.txt is not installed either.
    QTest::newRow("Windows device name")
        << Entries{zipmaker::file("Lib/a.txt", "a"), zipmaker::file("Lib/aux.txt", "e")} << false
        << QStringList{};
    // An archive with no entries counts as a failure, not as an install of nothing.
    QTest::newRow("empty archive") << Entries{} << false << QStringList{};
}

void TestUnzip::archives()
{
    QFETCH(Entries, entries);
    QFETCH(bool, ok);
    QFETCH(QStringList, installed);
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(zipmaker::write(zip, entries));
    // The target is two levels deep and is created beforehand, so any staging folder made beside
    // it would appear inside board.
    const QString target = dir.filePath(QStringLiteral("board/ThirdParty"));
    QVERIFY(QDir().mkpath(target));

    const unzip::Result result = unzip::unzipFile(zip, target);
    QCOMPARE(result.ok, ok);
    // The error text is empty exactly when the install succeeded.
    QCOMPARE(result.error.isEmpty(), ok);
    QCOMPARE(tree(target), installed);
    // No staging folder left, nothing escaped.
    QCOMPARE(tree(dir.filePath(QStringLiteral("board"))).filter(QRegularExpression("^[^/]+$")),
             QStringList{"ThirdParty"});
    // No dot-named staging folder may remain directly inside the target.
    QCOMPARE(topLevel(target).filter(QStringLiteral(".corvalen")), QStringList{});
    // Nothing may be written beside the archive either, e.g. by the "../evil.txt" row.
    QCOMPARE(tree(dir.path()).filter(QRegularExpression("^[^/]+$")),
             QStringList({"a.zip", "board"}));
    // The absolute-path row and the traversal row must not have written into /tmp.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/corvalen-evil.txt")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/evil.txt")));
}

// Installing merges into the existing library folder: readme.txt is replaced, new.txt is added,
// and old.txt, which is absent from the archive, stays.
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

// Where the installed copy has a file and the new version a folder of that name (or the
// other way round), what is installed may be the user's own: the update is refused,
// naming it, and nothing changes.
void TestUnzip::refusesToDisplaceAUsersFile_data()
{
    // The path of the user's file inside ThirdParty; its first two parts are the name that
    // collides with the archive.
    QTest::addColumn<QString>("installed"); // relative to ThirdParty
    QTest::addColumn<Entries>("archive");
    QTest::newRow("a folder where the user keeps a file")
        << "Lib/notes.txt"
        << Entries{zipmaker::file("Lib/readme.txt", "new"),
                   zipmaker::file("Lib/notes.txt/a.txt", "library's")};
    QTest::newRow("a file where the user keeps a folder")
        << "Lib/photos/a.jpg"
        << Entries{zipmaker::file("Lib/readme.txt", "new"), zipmaker::file("Lib/photos", "x")};
}

void TestUnzip::refusesToDisplaceAUsersFile()
{
    QFETCH(QString, installed);
    QFETCH(Entries, archive);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ThirdParty"));
    testing::writeFile(target + QStringLiteral("/Lib/readme.txt"), "old");
    // The user's file sits where the archive wants a folder, or inside the folder the archive
    // wants to make a file.
    testing::writeFile(target + QLatin1Char('/') + installed, "mine");
    const QStringList before = tree(target);
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(zipmaker::write(zip, archive));
    const unzip::Result result = unzip::unzipFile(zip, target);
    QVERIFY(!result.ok);
    // For "Lib/notes.txt" the second section is "notes.txt", giving "Lib/notes.txt"; for
    // "Lib/photos/a.jpg" it gives "Lib/photos". Native separators match the form the error message
    // uses.
    const QString named = QDir::toNativeSeparators(QStringLiteral("Lib/") + installed.section('/', 1, 1));
    QVERIFY2(result.error.contains(named), qPrintable(result.error));
    // The whole tree is unchanged, so readme.txt, which does not collide, was not updated either.
    QCOMPARE(tree(target), before);
    QCOMPARE(testing::readFile(target + QLatin1Char('/') + installed), QByteArray("mine"));
    QCOMPARE(testing::readFile(target + QStringLiteral("/Lib/readme.txt")), QByteArray("old"));
}

void TestUnzip::damagedArchiveLeavesInstalledCopy()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ThirdParty"));
    testing::writeFile(target + QStringLiteral("/Lib/readme.txt"), "old");
    QByteArray bytes = zipmaker::build({zipmaker::file("Lib/readme.txt", "new"),
                                        zipmaker::file("Lib/b.txt", QByteArray(5000, 'b'))});
    // Cutting 200 bytes from a 5000-byte file's archive loses the central directory, so the
    // extractor cannot list the entries.
    bytes.truncate(bytes.size() - 200); // lose the central directory and part of the data
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    testing::writeFile(zip, bytes);
    QVERIFY(!unzip::unzipFile(zip, target).ok);
    QCOMPARE(tree(target), QStringList({"Lib", "Lib/readme.txt"}));
    QCOMPARE(testing::readFile(target + QStringLiteral("/Lib/readme.txt")), QByteArray("old"));

    // An HTML error page saved as the archive must also be refused.
    testing::writeFile(zip, "<html>not found</html>");
    QVERIFY(!unzip::unzipFile(zip, target).ok);
    // A path that does not exist fails instead of throwing or creating anything.
    QVERIFY(!unzip::unzipFile(dir.filePath(QStringLiteral("missing.zip")), target).ok);
    // After all three failures, the temporary folder still holds only the target and the archive.
    QCOMPARE(tree(dir.path()).filter(QRegularExpression("^[^/]+$")),
             QStringList({"ThirdParty", "a.zip"}));
}

void TestUnzip::createsOnlyTheLastLevel()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(zipmaker::write(zip, {zipmaker::file("Lib/a.txt", "a")}));
    // The missing target "new" is created, because its parent exists.
    QVERIFY(unzip::unzipFile(zip, dir.filePath(QStringLiteral("new"))).ok);
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("new/Lib/a.txt"))));
    // With "x" missing as well, two levels would be needed, so the install fails and creates
    // neither.
    const unzip::Result deep = unzip::unzipFile(zip, dir.filePath(QStringLiteral("x/y")));
    QVERIFY(!deep.ok);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("x"))));
}

void TestUnzip::removesStagingLeftByAKilledInstall()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ThirdParty"));
    // Left by a killed install a moment ago: no lock, or the lock of a program that is gone.
    const QString orphan = target + QStringLiteral("/.corvalen-unpack-aaaaaa");
    // A complete marker file with the expected text shows that this folder belongs to the program.
    testing::writeFile(orphan + QStringLiteral("/.corvalen-staging"), kMarker);
    testing::writeFile(orphan + QStringLiteral("/Lib/a.txt"), "a");
    // Killed between making its folder and finishing the marker: nothing else inside.
    const QString unfinished = target + QStringLiteral("/.corvalen-copy-dddddd");
    // Only the first 10 bytes of the marker were written. The folder is still removed, because it
    // holds nothing else.
    testing::writeFile(unfinished + QStringLiteral("/.corvalen-staging"), kMarker.left(10));
    // Owned by an install still at work (this process holds its lock).
    const QString busy = target + QStringLiteral("/.corvalen-unpack-bbbbbb");
    testing::writeFile(busy + QStringLiteral("/.corvalen-staging"), kMarker);
    testing::writeFile(busy + QStringLiteral("/Lib/a.txt"), "a");
    // The lock file sits beside the staging folder with ".lock" appended. tryLock(0) takes it
    // without waiting, so unzipFile sees a live owner.
    QLockFile lock(busy + QStringLiteral(".lock"));
    QVERIFY(lock.tryLock(0));

    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(zipmaker::write(zip, {zipmaker::file("Lib/a.txt", "a")}));
    // unzipFile clears stale staging folders before installing.
    QVERIFY(unzip::unzipFile(zip, target).ok);
    QVERIFY(!QFileInfo::exists(orphan));
    QVERIFY(!QFileInfo::exists(unfinished));
    // The locked folder's contents must survive while its lock is held.
    QVERIFY(QFileInfo::exists(busy + QStringLiteral("/Lib/a.txt")));
}

void TestUnzip::killedTwoRenameSwapIsUndone()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ThirdParty"));
    testing::writeFile(target + QStringLiteral("/Lib/readme.txt"), "old");
    // What a kill between the two renames leaves: the old copy moved aside inside the
    // staging folder, the new one not yet in place.
    const QString staging = target + QStringLiteral("/.corvalen-unpack-cccccc");
    testing::writeFile(staging + QStringLiteral("/.corvalen-staging"), kMarker);
    // The old Lib is moved aside into the staging folder as "Lib.corvalen-old", and the new Lib is
    // written beside it, so Lib no longer exists in the target.
    QVERIFY(QDir().rename(target + QStringLiteral("/Lib"),
                          staging + QStringLiteral("/Lib.corvalen-old")));
    testing::writeFile(staging + QStringLiteral("/Lib/readme.txt"), "new");

    // Recovery must move the old copy back and drop the staging folder: only Lib remains, with its
    // old contents.
    foldertree::recoverInterrupted(target);
    QCOMPARE(topLevel(target), QStringList{"Lib"});
    QCOMPARE(testing::readFile(target + QStringLiteral("/Lib/readme.txt")), QByteArray("old"));
}

void TestUnzip::leavesWhatIsNotItsOwn()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ThirdParty"));
    // A user's folder that merely starts like a staging folder.
    testing::writeFile(target + QStringLiteral("/.corvalen-notes/todo.txt"), "mine");
    // The staging form without the marker: not proven to be the program's.
    testing::writeFile(target + QStringLiteral("/.corvalen-unpack-eeeeee/Lib.corvalen-old/a.txt"),
                       "mine");
    // A marker that is a link, and a staging name that is a link to a folder elsewhere.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    testing::writeFile(elsewhere + QStringLiteral("/.corvalen-staging"), kMarker);
    testing::writeFile(elsewhere + QStringLiteral("/Lib.corvalen-old/a.txt"), "elsewhere");
    testing::writeFile(elsewhere + QStringLiteral("/keep.txt"), "elsewhere");
#ifdef Q_OS_WIN
    // Windows rows skip the link checks below.
    const bool links = false; // folder links need rights Wine's tests do not have
#else
    // Two links into "elsewhere", which holds a real marker: one with a plain prefix name, one
    // with a full staging name.
    const bool links = QFile::link(elsewhere, target + QStringLiteral("/.corvalen-x"));
    QVERIFY(links);
    QVERIFY(QFile::link(elsewhere, target + QStringLiteral("/.corvalen-unpack-abcdef")));
#endif

    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(zipmaker::write(zip, {zipmaker::file("Lib/a.txt", "new")}));
    // The expected results below show that neither the cleanup nor recovery removed user folders,
    // unmarked look-alikes, or anything reached through a link.
    QVERIFY(unzip::unzipFile(zip, target).ok); // cleans before it installs
    foldertree::recoverInterrupted(target);    // and what a start does

    QCOMPARE(testing::readFile(target + QStringLiteral("/.corvalen-notes/todo.txt")),
             QByteArray("mine"));
    QCOMPARE(testing::readFile(target +
                               QStringLiteral("/.corvalen-unpack-eeeeee/Lib.corvalen-old/a.txt")),
             QByteArray("mine"));
    QCOMPARE(testing::readFile(elsewhere + QStringLiteral("/keep.txt")), QByteArray("elsewhere"));
    QCOMPARE(testing::readFile(elsewhere + QStringLiteral("/Lib.corvalen-old/a.txt")),
             QByteArray("elsewhere"));
    QCOMPARE(testing::readFile(target + QStringLiteral("/Lib/a.txt")), QByteArray("new"));
    // The links themselves must still be links, not replaced by copies or folders.
    if (links) {
        QVERIFY(QFileInfo(target + QStringLiteral("/.corvalen-x")).isSymLink());
        QVERIFY(QFileInfo(target + QStringLiteral("/.corvalen-unpack-abcdef")).isSymLink());
    }
}

void TestUnzip::twoRenameSwapFailingHalfwayKeepsOldCopy()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ThirdParty"));
    testing::writeFile(target + QStringLiteral("/Lib/readme.txt"), "old");
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(zipmaker::write(zip, {zipmaker::file("Lib/readme.txt", "new")}));
    // Forces the path where the old folder is renamed aside first and the new one renamed in
    // second.
    foldertree::testing::forceTwoRenames = true;
    // Between the renames, something takes the library's name: the second rename fails.
    foldertree::testing::betweenRenames = [&] {
        testing::writeFile(target + QStringLiteral("/Lib"), "in the way");
    };
    const unzip::Result result = unzip::unzipFile(zip, target);
    foldertree::testing::betweenRenames = nullptr;
    QVERIFY(!result.ok);
    // The blocking file is removed so that recovery can move the old folder back to the name Lib.
    QFile::remove(target + QStringLiteral("/Lib"));
    foldertree::recoverInterrupted(target);
    QCOMPARE(testing::readFile(target + QStringLiteral("/Lib/readme.txt")), QByteArray("old"));

    // Without interference, the two-rename path installs.
    QVERIFY(unzip::unzipFile(zip, target).ok);
    foldertree::testing::forceTwoRenames = false;
    QCOMPARE(testing::readFile(target + QStringLiteral("/Lib/readme.txt")), QByteArray("new"));
    // No staging folder or moved-aside copy is left once the swap has finished.
    QCOMPARE(topLevel(target), QStringList{"Lib"});
}

void TestUnzip::heldFileIsWaitedFor_data()
{
    // Number of rename attempts the hook reports as blocked; -1 blocks every attempt.
    QTest::addColumn<int>("heldTries"); // renames another program's open file blocks; -1: all
    QTest::addColumn<bool>("installed");
    QTest::newRow("a scanner lets go after a moment") << 3 << true;
    QTest::newRow("Varnoa keeps the library open") << -1 << false;
}

// A library folder another program holds a file in: the rename is tried again for a few
// seconds; when it never succeeds, nothing is half moved and the message says what to do.
void TestUnzip::heldFileIsWaitedFor()
{
    QFETCH(int, heldTries);
    QFETCH(bool, installed);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ThirdParty"));
    testing::writeFile(target + QStringLiteral("/Lib/readme.txt"), "old");
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(zipmaker::write(zip, {zipmaker::file("Lib/readme.txt", "new")}));
    foldertree::testing::forceTwoRenames = true;
    int tries = 0;
    // The hook counts attempts and returns true while the rename should count as blocked. With
    // heldTries 3, attempts 1 to 3 are blocked and the fourth goes through.
    foldertree::testing::renameHeld = [&](const QString&) {
        ++tries;
        return heldTries < 0 || tries <= heldTries;
    };
    const unzip::Result result = unzip::unzipFile(zip, target);
    foldertree::testing::renameHeld = nullptr;
    foldertree::testing::forceTwoRenames = false;
    QCOMPARE(result.ok, installed);
    QCOMPARE(testing::readFile(target + QStringLiteral("/Lib/readme.txt")),
             installed ? QByteArray("new") : QByteArray("old"));
    // In both cases only Lib is left at the top level, with no half-moved copy beside it.
    QCOMPARE(topLevel(target), QStringList{"Lib"});
    if (!installed) {
        // More than 10 blocked attempts show that the rename was retried rather than given up
        // after the first failure.
        QVERIFY(tries > 10); // tried again for a while, not once
        // The message tells the user that files in the folder may be in use by another program,
        // such as an antivirus tool, and asks them to close it and try again.
        QVERIFY2(result.error.contains(QStringLiteral("其中的文件可能正被其他程序使用（例如 Varnoa 或杀毒软件），请关闭后重试")),
                 qPrintable(result.error));
        // The message also names the library folder's full native path.
        QVERIFY2(result.error.contains(QDir::toNativeSeparators(target + QStringLiteral("/Lib"))),
                 qPrintable(result.error));
    }
}

void TestUnzip::allOrNothing()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ThirdParty"));
    testing::writeFile(target + QStringLiteral("/Alpha/readme.txt"), "old");
    testing::writeFile(target + QStringLiteral("/Zed/x.txt"), "folder");
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    // Alpha sorts before Zed, so it would be handled first. Zed is a file in the archive but a
    // folder on disk.
    QVERIFY(zipmaker::write(zip, {zipmaker::file("Alpha/readme.txt", "new"),
                                  zipmaker::file("Zed", "a file where a folder is")}));
    const unzip::Result result = unzip::unzipFile(zip, target);
    QVERIFY(!result.ok);
    // The refusal names Zed, and Alpha keeps its old contents, so the conflict is found before
    // anything is moved.
    QVERIFY(result.error.contains(QStringLiteral("Zed")));
    QCOMPARE(testing::readFile(target + QStringLiteral("/Alpha/readme.txt")), QByteArray("old"));
}

void TestUnzip::bounds_data()
{
    QTest::addColumn<Entries>("entries");
    // True installs as the library "Lib", which requires exactly one top-level folder of that
    // name; false treats the archive as an example with no such rule.
    QTest::addColumn<bool>("library");  // a library archive for "Lib", or an example's
    QTest::addColumn<QString>("error"); // empty: installs

    QTest::newRow("ordinary library")
        << Entries{zipmaker::file("Lib/a.js", QByteArray(3000, 'x'))} << true << QString();
    // 512 KiB of zeros compresses well but stays under the 600 KiB ratio floor and the 1 MiB
    // total, so it installs.
    QTest::newRow("compressible but plausible")
        << Entries{zipmaker::zeros("Lib/table.bin", 512 * 1024)} << true << QString();
    // The two files unpack to 1200 KiB, over the 1 MiB total set in bounds().
    QTest::newRow("over the total")
        << Entries{zipmaker::file("Lib/a.bin", QByteArray(600 * 1024, 'a')),
                   zipmaker::file("Lib/b.bin", QByteArray(600 * 1024, 'b'))}
        << true << QStringLiteral("超过 1 MB");
    Entries many;
    for (int i = 0; i < 60; ++i)
        many.push_back(zipmaker::file(QStringLiteral("Lib/f%1").arg(i), "x"));
    // 60 entries exceed the maxEntries of 50.
    QTest::newRow("too many entries") << many << true << QStringLiteral("超过 50 个");
    // 900 KiB is above the 600 KiB floor and under the 1 MiB total, so only the compression ratio
    // limit of 100 can be what fails.
    QTest::newRow("bomb ratio") << Entries{zipmaker::zeros("Lib/zeros.bin", 900 * 1024)} << true
                                << QStringLiteral("压缩比");
    QTest::newRow("no library folder")
        << Entries{zipmaker::file("loose.txt", "x")} << true
        << QStringLiteral("压缩包里没有【Lib】文件夹（有：loose.txt）");
    QTest::newRow("another library's folder")
        << Entries{zipmaker::file("Beta/readme.txt", "x")} << true
        << QStringLiteral("压缩包里没有【Lib】文件夹（有：Beta）");
    // The library folder name is matched case-sensitively: "lib" does not count as "Lib".
    QTest::newRow("name differs in case only")
        << Entries{zipmaker::file("lib/readme.txt", "x")} << true
        << QStringLiteral("压缩包里没有【Lib】文件夹（有：lib）");
    // Besides Lib, the other top-level names found are listed in the message, joined by the
    // Chinese list comma.
    QTest::newRow("library folder and more")
        << Entries{zipmaker::file("Lib/readme.txt", "x"), zipmaker::file("Beta/readme.txt", "x"),
                   zipmaker::file("notes.txt", "x")}
        << true << QStringLiteral("压缩包里除了【Lib】文件夹还有：Beta、notes.txt");
    // For examples, a top-level name shaped like a staging folder is refused as an unsafe path.
    QTest::newRow("a staging folder's name")
        << Entries{zipmaker::file(".corvalen-unpack-1/Lib/a.txt", "x")} << false
        << QStringLiteral("不安全的路径");
    QTest::newRow("several folders are fine for examples")
        << Entries{zipmaker::file("A/a.mix", "x"), zipmaker::file("B/b.mix", "x")} << false
        << QString();
    QTest::newRow("loose file is fine for examples")
        << Entries{zipmaker::file("a.mix", "x")} << false << QString();
}

void TestUnzip::bounds()
{
    QFETCH(Entries, entries);
    QFETCH(bool, library);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(zipmaker::write(zip, entries));
    const QString target = dir.filePath(QStringLiteral("ThirdParty"));
    unzip::Options options;
    if (library)
        options.libraryName = QStringLiteral("Lib");
    options.maxUnpackedBytes = 1024 * 1024;
    options.maxEntries = 50;
    options.maxRatio = 100;
    options.ratioFloorBytes = 600 * 1024;
    const unzip::Result result = unzip::unzipFile(zip, target, options);
    // ok must hold exactly when the row expects no error text.
    QVERIFY2(result.ok == error.isEmpty(), qPrintable(result.error));
    // QString::contains with an empty string is always true, so this checks the message only on
    // rows that give one.
    QVERIFY2(result.error.contains(error), qPrintable(result.error));
    if (!result.ok)
        QCOMPARE(topLevel(target), QStringList{});
}

void TestUnzip::zeroByteFileIsNoArchive()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    // An empty file is not a valid zip, and the failure must carry a message.
    testing::writeFile(zip, QByteArray());
    const unzip::Result result = unzip::unzipFile(zip, dir.filePath(QStringLiteral("ThirdParty")));
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
}

void TestUnzip::cancelStopsAndKeepsInstalledCopy()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ThirdParty"));
    testing::writeFile(target + QStringLiteral("/Lib/readme.txt"), "old");
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(zipmaker::write(
        zip, {zipmaker::file("Lib/readme.txt", "new"), zipmaker::file("Lib/b.txt", "b")}));
    unzip::Options options;
    int calls = 0;
    // The callback returns true on the first call and false on the second, which asks unzipFile to
    // stop after the first progress report.
    options.progress = [&](qint64, qint64) { return ++calls < 2; };
    const unzip::Result result = unzip::unzipFile(zip, target, options);
    QVERIFY(result.cancelled);
    QCOMPARE(testing::readFile(target + QStringLiteral("/Lib/readme.txt")), QByteArray("old"));
    // After cancelling, the old readme is kept and no staging folder remains beside Lib.
    QCOMPARE(topLevel(target), QStringList{"Lib"});
}

void TestUnzip::stagesBesideTheRealFolderOfALink()
{
#ifdef Q_OS_WIN
    // On Windows, QFile::link makes a shortcut file rather than a folder link.
    QSKIP("QFile::link makes a shortcut file on Windows, not a folder link");
#endif
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("elsewhere/libs"));
    QVERIFY(QDir().mkpath(real));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("board"))));
    // The target passed to unzipFile is a symbolic link to elsewhere/libs.
    const QString link = dir.filePath(QStringLiteral("board/ThirdParty"));
    if (!QFile::link(real, link))
        QSKIP("This file system cannot hold symbolic links.");
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(zipmaker::write(zip, {zipmaker::file("Lib/a.txt", "a")}));
    QVERIFY(unzip::unzipFile(zip, link).ok);
    QCOMPARE(testing::readFile(real + QStringLiteral("/Lib/a.txt")), QByteArray("a"));
    // The files land in the link's real folder, and nothing besides Lib is left in it.
    QCOMPARE(topLevel(real), QStringList{"Lib"});
}

QTEST_GUILESS_MAIN(TestUnzip)
#include "tst_unzip.moc"
