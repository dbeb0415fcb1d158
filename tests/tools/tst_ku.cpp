/*
 * Exercises the ku tool from end to end. `build` turns a source folder (header.txt, one folder per
 * library, examples) into a server folder holding KU.txt, zip archives and KU.sha256.
 * `checkCatalogue` and `checkArchives` read such a folder back, and `withdraw` rolls a library
 * back to an older kept version. Each test makes a fresh source with `makeSource` inside its own
 * QTemporaryDir. Many tests build, change the source, then build again over the same output.
 * `folderBytes` snapshots a folder so a failed build or withdrawal can be shown to have changed
 * nothing. The data-driven tests pair a named fault with a fragment of the message it must
 * produce.
 */
#include "KuBuild.h"
#include "KuCheck.h"
#include "KuWithdraw.h"
#include "core/catalogue/CatalogueParser.h"
#include "core/catalogue/LibraryInfo.h"
#include "core/archive/Unzip.h"
#include "core/settings/ProfileFile.h"
#include "core/settings/TextCodec.h"
#include "support/TestSupport.h"
#include "support/ZipMaker.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using testing::toGbk;
using Kind = catalogue::Event::Kind;

namespace {

// Header in UTF-8, since `makeSource` writes it with `toUtf8`. `roundTrip` expects its five keys
// to come back as the first five catalogue events, in this order. Faulty variants edit a copy
// (`QString(kHeader).replace`), so this constant stays intact for later rows.
const QString kHeader =
    QStringLiteral("版本号=2.0\n软件更新日期=2026年12月1日\n公告=欢迎！\n库更新=2026年12月2日\n"
                   "分享网址=官网[http://www.corvalen.example/]\n");

// Writes one library folder under `source`: a GBK readme with CRLF line ends whose section name
// equals the folder name, plus the `.xml`, `block` and `generator` files. Calling it again for an
// existing name rewrites the readme, which is how tests bump versions. An empty `needs` writes no
// dependency line, so a rewrite without `needs` drops an earlier dependency.
void writeLibrary(const QString& source, const QString& name, const QString& version,
                  const QString& needs = QString())
{
    const QString dir = source + QLatin1Char('/') + name;
    // `arg(name, version)` fills `%1` (used twice, in the section header and as the library name)
    // and `%2` (the version). The optional dependency line is appended after the GBK conversion,
    // so it is GBK-encoded on its own.
    testing::writeFile(
        dir + QStringLiteral("/readme.txt"),
        toGbk(QStringLiteral("[%1]\r\n库名=%1\r\n作者=张三\r\n库版本=%2\r\n适用板卡="
                             "UNO\r\n更新日期=2026-01-01\r\n"
                             "联系方式=qq\r\n网址=http://x.example/\r\n库简介=简介\r\n")
                  .arg(name, version) +
              (needs.isEmpty() ? QString() : QStringLiteral("依赖库=%1\r\n").arg(needs))));
    // The `.xml` must exist for a build to succeed; the `noXml` fault deletes it and expects the
    // error to name `DemoLib.xml`.
    testing::writeFile(dir + QLatin1Char('/') + name + QStringLiteral(".xml"), "<xml/>");
    // `roundTrip` checks that this block script survives packing and unzipping at
    // `<lib>/block/<lib>.js`.
    testing::writeFile(dir + QStringLiteral("/block/") + name + QStringLiteral(".js"), "b");
    testing::writeFile(dir + QStringLiteral("/generator/") + name + QStringLiteral(".js"), "g");
}

// A complete source folder: header, two libraries, one example.
QString makeSource(const QTemporaryDir& dir)
{
    // The folder is named `src` because `buildOnlyIntoItsOwnFolder` targets `src`, `.` and
    // `src/out` relative to the temp dir. `badSourcesWriteNothing` also expects only `src` and
    // `out` to exist there.
    const QString source = dir.filePath(QStringLiteral("src"));
    testing::writeFile(source + QStringLiteral("/header.txt"), kHeader.toUtf8());
    // Two libraries, one with a CJK name and one ASCII. In the catalogue DemoLib comes before 舵机,
    // and each gets its own `<name>.zip`.
    writeLibrary(source, QStringLiteral("舵机"), QStringLiteral("1.2"));
    writeLibrary(source, QStringLiteral("DemoLib"), QStringLiteral("1.0"));
    // The example's catalogue entry is the `.mix` base name followed by its folder in brackets
    // (`Blink示例[blink01]`), and it is packed as `blink01.zip`.
    testing::writeFile(source + QStringLiteral("/examples/blink01/Blink示例.mix"), "<xml/>");
    return source;
}

// Maps each file's path relative to `folder` onto its bytes. Relative keys let two folders at
// different places compare equal, and QMap keeps them sorted. A missing folder yields an empty
// map, and empty subfolders leave no trace.
QMap<QString, QByteArray> folderBytes(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Without QDir::Hidden, dot-files are skipped on Unix, so leftover staging folders are not
    // seen here. Tests look for those separately with QDir::Hidden.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), testing::readFile(path));
    }
    return files;
}

} // namespace

// Each private slot is one test. A slot ending in `_data` supplies the rows for the slot of the
// same name without the suffix.
class TestKu : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip();
    void buildIsDeterministic();
    void badSourcesWriteNothing_data();
    void badSourcesWriteNothing();
    void checkFindsEachFault_data();
    void checkFindsEachFault();
    void checkArchives_data();
    void checkArchives();
    void dependenciesBuildAndCheck_data();
    void dependenciesBuildAndCheck();
    void buildOnlyIntoItsOwnFolder_data();
    void buildOnlyIntoItsOwnFolder();
    void killedReplaceIsFinished();
    void serverFolderIsReadableByOthers();
    void exitStatus();
    void checksumFileForSha256sum();
    void rebuildingKeepsVersions();
    void checkFindsVersionFaults_data();
    void checkFindsVersionFaults();
    void withdrawCurrentRelease();
    void withdrawRefusals_data();
    void withdrawRefusals();
};

void TestKu::roundTrip()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    // `build` reports success, the error list and counts of libraries and examples packed. The
    // counts here match the two libraries and one example written by `makeSource`.
    const ku::BuildResult result = ku::build(makeSource(dir), out);
    QVERIFY2(result.ok, qPrintable(result.errors.join('\n')));
    QCOMPARE(result.libraries, 2);
    QCOMPARE(result.examples, 1);

    const QByteArray ku = testing::readFile(out + QStringLiteral("/KU.txt"));
    // Header events come first, in header order, then the example, then the libraries, DemoLib
    // ahead of 舵机.
    const std::vector<catalogue::Event> expected = {
        {Kind::Version, "2.0"},
        {Kind::ProgramDate, QStringLiteral("2026年12月1日")},
        {Kind::Announcement, QStringLiteral("欢迎！")},
        {Kind::LibraryDate, QStringLiteral("2026年12月2日")},
        {Kind::Site, QStringLiteral("官网[http://www.corvalen.example/]")},
        {Kind::Example, QStringLiteral("Blink示例[blink01]")},
        {Kind::Library, "DemoLib"},
        {Kind::Library, QStringLiteral("舵机")}};
    QCOMPARE(catalogue::parse(ku), expected);
    // The catalogue ends with CRLF like every line in it.
    QVERIFY(ku.endsWith("\r\n"));
    // The section header carries one character after the closing bracket; `checkFindsEachFault`
    // shows the reader flags a bare `[B]`.
    QVERIFY(ku.contains(toGbk(QStringLiteral("[舵机] \r\n"))));
    // `readValues` returns one value per catalogue key, in key order. The readme fields come
    // through unchanged, and the last key, absent from the readme, reads as empty.
    QCOMPARE(profile::readValues(ku, QStringLiteral("舵机"), libinfo::catalogueKeys()),
             QStringList({QStringLiteral("舵机"), QStringLiteral("张三"), "1.2", "UNO",
                          "2026-01-01", "qq", "http://x.example/", QStringLiteral("简介"), ""}));
    // A readme without a dependency line puts no dependency key into the catalogue.
    QVERIFY(!ku.contains(toGbk(QStringLiteral("依赖库"))));

    // The archives install through Corvalen's own unpacking.
    const QString thirdParty = dir.filePath(QStringLiteral("ThirdParty"));
    // Each library archive must unpack into its own folder, and the readme inside must agree with
    // the catalogue on the version.
    for (const QString& library : {QStringLiteral("DemoLib"), QStringLiteral("舵机")}) {
        QVERIFY(
            unzip::unzipFile(out + QLatin1Char('/') + library + QStringLiteral(".zip"), thirdParty)
                .ok);
        const QByteArray readme = testing::readFile(thirdParty + QLatin1Char('/') + library +
                                                    QStringLiteral("/readme.txt"));
        QCOMPARE(profile::readValue(readme, library, QStringLiteral("库版本")),
                 profile::readValue(ku, library, QStringLiteral("库版本")));
        QVERIFY(QFileInfo::exists(thirdParty + QLatin1Char('/') + library +
                                  QStringLiteral("/block/") + library + QStringLiteral(".js")));
    }
    // Two folders for two archives: nothing in either archive lands outside its library folder.
    QCOMPARE(QDir(thirdParty).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
    const QString examples = dir.filePath(QStringLiteral("examples"));
    // Unlike library archives, the example archive holds its files at top level, so `Blink示例.mix`
    // lands directly in `examples`.
    QVERIFY(unzip::unzipFile(out + QStringLiteral("/blink01.zip"), examples).ok);
    QVERIFY(QFileInfo::exists(examples + QStringLiteral("/Blink示例.mix")));
    // A fresh build passes both checks with no problems at all, warnings included.
    QVERIFY(ku::checkArchives(ku, out).problems.isEmpty());
    QVERIFY(ku::checkCatalogue(ku).problems.isEmpty());
}

void TestKu::buildIsDeterministic()
{
    QTemporaryDir dir;
    const QString source = makeSource(dir);
    QVERIFY(ku::build(source, dir.filePath(QStringLiteral("a"))).ok);
    // Waiting past a whole second means any wall-clock time written into the archives would differ
    // between the two builds; byte equality shows none is.
    QTest::qWait(1100); // different wall-clock seconds must not matter
    QVERIFY(ku::build(source, dir.filePath(QStringLiteral("b"))).ok);
    const auto a = folderBytes(dir.filePath(QStringLiteral("a")));
    // Exactly these five files, so a build writes nothing else into the folder.
    QCOMPARE(a.keys(), QStringList({"DemoLib.zip", "KU.sha256", "KU.txt", "blink01.zip",
                                    QStringLiteral("舵机.zip")}));
    QCOMPARE(a, folderBytes(dir.filePath(QStringLiteral("b"))));
    // Building again over an existing folder replaces it.
    QVERIFY(ku::build(source, dir.filePath(QStringLiteral("a"))).ok);
    // Rebuilding unchanged sources over the folder's own earlier build gives identical bytes. No
    // `@version` archive appears, because no library's version changed.
    QCOMPARE(folderBytes(dir.filePath(QStringLiteral("a"))), a);
}

void TestKu::badSourcesWriteNothing_data()
{
    // Each row names a fault that the test body plants in an otherwise good source, and a fragment
    // expected somewhere in the joined errors.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message"); // part of the error
    // A header holding only the version key lacks the announcement.
    QTest::newRow("no announcement") << "noAnnouncement" << QStringLiteral("缺少“公告”");
    QTest::newRow("readme without version")
        << "noVersion" << QStringLiteral("的 [DemoLib] 段缺少“库名”和“库版本”");
    QTest::newRow("readme naming another library")
        << "otherSection" << QStringLiteral("找不到 [DemoLib] 段（");
    QTest::newRow("library without its .xml") << "noXml" << QStringLiteral("DemoLib.xml");
    // 200 copies of U+4E2D take two bytes each in GBK, 400 bytes in all, well past the 254-byte
    // limit.
    QTest::newRow("value over 254 bytes") << "longValue" << QStringLiteral("超过 254 字节");
    QTest::newRow("bracket in library name")
        << "bracketName" << QStringLiteral("名称不能含有方括号");
    // Catalogue lines use a full-width colon, so an announcement containing another header key
    // followed by `：` would be read as that key.
    QTest::newRow("announcement holding another key")
        << "keyInValue" << QStringLiteral("会被 Corvalen 读错");
    // A library named `公告板` begins with the announcement key, so its entry would be misread the
    // same way.
    QTest::newRow("library named like a header key")
        << "headerName" << QStringLiteral("会被 Corvalen 读错");
    // U+1F600 has no GBK encoding.
    QTest::newRow("text GBK cannot hold") << "notGbk" << QStringLiteral("GBK");
    QTest::newRow("site without address") << "badSite" << QStringLiteral("分享网址应写成");
    QTest::newRow("library date that is no date")
        << "badDate" << QStringLiteral("不是有效的日期");
    // `demolib` next to `DemoLib` differs only in case.
    QTest::newRow("names differing only in case")
        << "caseTwins" << QStringLiteral("只有大小写不同");
}

void TestKu::badSourcesWriteNothing()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
#ifdef Q_OS_WIN
    // Skipped on Windows, where the second library folder cannot be created beside the first.
    if (fault == QLatin1String("caseTwins"))
        QSKIP("Windows file systems cannot hold two folders differing only in case");
#endif
    QTemporaryDir dir;
    const QString source = makeSource(dir);
    const QString out = dir.filePath(QStringLiteral("out"));
    // A good first build stands in for the folder already published; every faulty rebuild must
    // leave it byte for byte.
    QVERIFY(ku::build(source, out).ok); // the published server folder
    const auto published = folderBytes(out);
    const QString header = source + QStringLiteral("/header.txt");
    // Each fault changes exactly one thing in the good source, so the expected message can be
    // attributed to it.
    if (fault == QLatin1String("noAnnouncement"))
        testing::writeFile(header, QStringLiteral("版本号=1.0\n").toUtf8());
    else if (fault == QLatin1String("noVersion"))
        testing::writeFile(source + QStringLiteral("/DemoLib/readme.txt"),
                           "[DemoLib]\r\n库名=DemoLib\r\n");
    else if (fault == QLatin1String("longValue"))
        testing::writeFile(
            source + QStringLiteral("/DemoLib/readme.txt"),
            toGbk(QStringLiteral("[DemoLib]\r\n库名=DemoLib\r\n库版本=1\r\n库简介=") +
                  QString(200, QChar(0x4E2D))));
    else if (fault == QLatin1String("bracketName"))
        writeLibrary(source, QStringLiteral("A[1]"), "1");
    else if (fault == QLatin1String("keyInValue"))
        testing::writeFile(
            header, QString(kHeader)
                        .replace(QStringLiteral("公告=欢迎！"), QStringLiteral("公告=库更新：明天"))
                        .toUtf8());
    else if (fault == QLatin1String("headerName"))
        writeLibrary(source, QStringLiteral("公告板"), "1");
    else if (fault == QLatin1String("notGbk"))
        testing::writeFile(header, (kHeader + QStringLiteral("库更新=\U0001F600\n")).toUtf8());
    else if (fault == QLatin1String("badSite"))
        testing::writeFile(header, (kHeader + QStringLiteral("分享网址=只有名字\n")).toUtf8());
    else if (fault == QLatin1String("otherSection"))
        testing::writeFile(source + QStringLiteral("/DemoLib/readme.txt"),
                           toGbk(QStringLiteral("[另一个名字]\r\n库名=DemoLib\r\n库版本=1\r\n")));
    else if (fault == QLatin1String("noXml"))
        QVERIFY(QFile::remove(source + QStringLiteral("/DemoLib/DemoLib.xml")));
    else if (fault == QLatin1String("badDate"))
        testing::writeFile(header, QString(kHeader)
                                       .replace(QStringLiteral("库更新=2026年12月2日"),
                                                QStringLiteral("库更新=20261202"))
                                       .toUtf8());
    else if (fault == QLatin1String("caseTwins"))
        writeLibrary(source, QStringLiteral("demolib"), "1");

    // The rebuild over the published folder must fail.
    const ku::BuildResult result = ku::build(source, out);
    QVERIFY(!result.ok);
    QVERIFY2(result.errors.join('\n').contains(message), qPrintable(result.errors.join('\n')));
    // The published files are unchanged after the failure.
    QCOMPARE(folderBytes(out), published);
    // Hidden entries are counted too, so a staging folder left beside `out` would make this three.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
        2); // src, out
}

void TestKu::checkFindsEachFault_data()
{
    // `line` is the 1-based line the problem must carry. 0 means a problem about the whole
    // catalogue, and a negative value means no problems at all are expected.
    QTest::addColumn<QByteArray>("catalogue");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");
    const QByteArray good =
        testing::catalogueText({QStringLiteral("公告：好"), QStringLiteral("[A] "),
                                QStringLiteral("库名=A"), QStringLiteral("库版本=1")});
    const auto with = [&](const QStringList& lines) {
        return good + testing::catalogueText(lines);
    };
    QTest::newRow("clean") << good << -1 << QString();
    // `版本号:2.0` uses an ASCII colon where the reader expects the full-width one.
    QTest::newRow("ASCII colon") << with({QStringLiteral("版本号:2.0")}) << 5
                                 << QStringLiteral("半角冒号");
    QTest::newRow("header without extra character")
        << with({"[B]", QStringLiteral("库名=B"), QStringLiteral("库版本=1")}) << 5
        << QStringLiteral("少了一个字符");
    QTest::newRow("bracket inside the name")
        << with({"[B[x]] ", QStringLiteral("库名=B"), QStringLiteral("库版本=1")}) << 5
        << QStringLiteral("不能有“[”或“]”");
    QTest::newRow("library date that is no date")
        << with({QStringLiteral("库更新：20261210")}) << 5 << QStringLiteral("不是有效的日期");
    QTest::newRow("dependency list at the reader's limit")
        << with({"[B] ", QStringLiteral("库名=B"), QStringLiteral("库版本=1"),
                 QStringLiteral("依赖库=") + QString(253, QLatin1Char('D'))})
        << 8 << QStringLiteral("无法确定它是否被截断");
    QTest::newRow("name unsafe as folder")
        << with({"[..] ", QStringLiteral("库名=x"), QStringLiteral("库版本=1")}) << 5
        << QStringLiteral("不能用作文件夹名");
    // Every name Windows cannot use as a folder gets its own row. Names with brackets are skipped
    // because the bracket rule reports them under a different message.
    for (const QString& unsafe : testing::windowsUnsafeNames()) {
        if (unsafe.contains(QLatin1Char('[')) || unsafe.contains(QLatin1Char(']')))
            continue;
        QTest::addRow("Windows cannot hold %s", qPrintable(unsafe))
            << with({QLatin1Char('[') + unsafe + QStringLiteral("] "), QStringLiteral("库名=x"),
                     QStringLiteral("库版本=1")})
            << 5 << QStringLiteral("不能用作文件夹名");
    }
    QTest::newRow("value over 254 bytes")
        << with({"[B] ", QStringLiteral("库名=B"), QStringLiteral("库版本=1"),
                 QStringLiteral("库简介=") + QString(300, 'x')})
        << 8 << QStringLiteral("只读前 254 字节");
    QTest::newRow("not GBK") << good + QByteArray("\x81\x20\r\n") << 5
                             << QStringLiteral("不是有效的 GBK");
    QTest::newRow("LF line ends") << good + QByteArray("[B] \nx=1\n") << 5
                                  << QStringLiteral("只用 LF 换行");
    QTest::newRow("no announcement")
        << testing::catalogueText({"[A] ", QStringLiteral("库名=A"), QStringLiteral("库版本=1")})
        << 0 << QStringLiteral("没有“公告”");
    // `[a] ` repeats `[A] ` with different case and still counts as a duplicate section.
    QTest::newRow("duplicate section")
        << with({"[a] ", QStringLiteral("库名=a")}) << 5 << QStringLiteral("出现了不止一次");
    QTest::newRow("the program's own staging name")
        << with({"[.corvalen-unpack-1] ", QStringLiteral("库名=x"), QStringLiteral("库版本=1")})
        << 5 << QStringLiteral("以“.corvalen-”开头");
    // Board names joined by 和 are reported, but only as a warning; see the `hasErrors` comparison
    // in the test body.
    QTest::newRow("board names joined by 和")
        << with({"[B] ", QStringLiteral("库名=B"), QStringLiteral("库版本=1"),
                 QStringLiteral("适用板卡=UNO和Nano")})
        << 8 << QStringLiteral("适用板卡“UNO和Nano”不像板卡名");
    // -2, like -1, demands no problems at all. 、, ，, spaces, hyphens and `micro:bit` all pass as
    // board lists.
    QTest::newRow("usual board names are fine")
        << with({"[B] ", QStringLiteral("库名=B"), QStringLiteral("库版本=1"),
                 QStringLiteral("适用板卡=Arduino UNO、ESP32-S3，micro:bit")})
        << -2 << QString();
    // Dependencies split on 、; `A` exists, but `Gone` does not, and that is reported for the whole
    // catalogue.
    QTest::newRow("dependency on a library not listed")
        << with({"[B] ", QStringLiteral("库名=B"), QStringLiteral("库版本=1"),
                 QStringLiteral("依赖库=A、Gone")})
        << 0 << QStringLiteral("库“B”的依赖库“Gone”不在库列表中");
    // `b` names `B` itself, so dependency names compare without regard to case.
    QTest::newRow("dependency on itself")
        << with({"[B] ", QStringLiteral("库名=B"), QStringLiteral("库版本=1"),
                 QStringLiteral("依赖库=b")})
        << 0 << QStringLiteral("库“B”的依赖库里有它自己");
    // B needs C and C needs A and B (split on the full-width `；`). The cycle is named by its
    // members only, `B → C → B`; A is left out.
    QTest::newRow("dependency cycle named")
        << with({"[B] ", QStringLiteral("库名=B"), QStringLiteral("库版本=1"),
                 QStringLiteral("依赖库=C"), "[C] ", QStringLiteral("库名=C"),
                 QStringLiteral("库版本=1"), QStringLiteral("依赖库=A；B")})
        << 0 << QStringLiteral("依赖库形成循环：B → C → B");
    QTest::newRow("good dependencies are fine")
        << with({"[B] ", QStringLiteral("库名=B"), QStringLiteral("库版本=1"),
                 QStringLiteral("依赖库=A")})
        << -2 << QString();
    // A full-width key inside the announcement's value is reported on its line.
    QTest::newRow("key swallowed by another")
        << with({QStringLiteral("公告：欢迎库更新：x")}) << 5 << QStringLiteral("值里含有");
}

void TestKu::checkFindsEachFault()
{
    QFETCH(QByteArray, catalogue);
    QFETCH(int, line);
    QFETCH(QString, message);
    const ku::CheckResult result = ku::checkCatalogue(catalogue);
    // Clean rows demand an empty problem list, so even a warning fails them.
    if (line < 0) {
        QVERIFY2(result.problems.isEmpty(), qPrintable(ku::describe(result).join('\n')));
        return;
    }
    // Board names are worth a look, nothing Corvalen misreads: a warning, not an error.
    QCOMPARE(ku::hasErrors(result), !message.contains(QStringLiteral("适用板卡")));
    bool found = false;
    // The expected problem must sit on the exact line; other problems may appear beside it.
    for (const ku::Problem& p : result.problems)
        found = found || (p.line == line && p.text.contains(message));
    QVERIFY2(found, qPrintable(ku::describe(result).join('\n')));
}

void TestKu::checkArchives_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    // Each row plants one fault in the archive for library A, version 1.
    QTest::newRow("missing archive") << "missing" << QStringLiteral("找不到");
    QTest::newRow("top level not the library folder")
        << "flat" << QStringLiteral("顶层必须正好是文件夹");
    QTest::newRow("no readme") << "noReadme" << QStringLiteral("缺少 A/readme.txt");
    QTest::newRow("version differs") << "version" << QStringLiteral("与库列表中的");
}

// The catalogue lists only library A at version 1; the archive `A.zip` is written, or not, per
// fault.
void TestKu::checkArchives()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QByteArray ku = testing::catalogueText(
        {QStringLiteral("公告：好"), "[A] ", QStringLiteral("库名=A"), QStringLiteral("库版本=1")});
    const QByteArray readme =
        toGbk(QStringLiteral("[A]\r\n库名=A\r\n库版本=%1\r\n").arg(fault == "version" ? "2" : "1"));
    const QString zip = dir.filePath(QStringLiteral("A.zip"));
    // `flat` puts the readme at the zip root, `noReadme` packs a folder without one, and `missing`
    // writes no zip at all.
    if (fault == QLatin1String("flat"))
        zipmaker::write(zip, {zipmaker::file("readme.txt", readme)});
    else if (fault == QLatin1String("noReadme"))
        zipmaker::write(zip, {zipmaker::file("A/A.xml", "x")});
    else if (fault != QLatin1String("missing"))
        zipmaker::write(zip, {zipmaker::file("A/readme.txt", readme)});
    const ku::CheckResult result = ku::checkArchives(ku, dir.path());
    // Exactly one problem, so a missing archive is not also reported as lacking its readme.
    QCOMPARE(result.problems.size(), 1);
    QVERIFY2(result.problems.first().text.contains(message),
             qPrintable(result.problems.first().text));
}

// 依赖库 goes from readme.txt into the catalogue's section; check reads it back.
void TestKu::dependenciesBuildAndCheck_data()
{
    // A trailing `*` marks the cycle row; it is not part of the dependency list.
    QTest::addColumn<QString>("needs"); // DemoLib's 依赖库
    QTest::addColumn<QString>("problem");
    // Each row sets DemoLib's dependency list and names the problem the build must refuse with; an
    // empty problem means the build must succeed.
    QTest::newRow("good") << QStringLiteral("舵机") << QString();
    QTest::newRow("missing") << QStringLiteral("舵机、马达")
                             << QStringLiteral("“马达”不在库列表中");
    QTest::newRow("self") << QStringLiteral("DemoLib") << QStringLiteral("有它自己");
    QTest::newRow("cycle") << QStringLiteral("舵机*") << QStringLiteral("依赖库形成循环");
}

// `build` refuses what `check` would report as an error, naming it the same way.
void TestKu::dependenciesBuildAndCheck()
{
    QFETCH(QString, needs);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString source = makeSource(dir);
    // For a cycle, the star is removed and 舵机 is rewritten to need DemoLib while DemoLib needs 舵机.
    const bool cycle = needs.endsWith(QLatin1Char('*'));
    if (cycle) {
        needs.chop(1);
        // 舵机 keeps version 1.2; only its dependency changes.
        writeLibrary(source, QStringLiteral("舵机"), QStringLiteral("1.2"), QStringLiteral("DemoLib"));
    }
    writeLibrary(source, QStringLiteral("DemoLib"), QStringLiteral("1.0"), needs);
    const QString out = dir.filePath(QStringLiteral("out"));
    const ku::BuildResult built = ku::build(source, out);
    // When the build refuses, the output folder is not created at all.
    if (!problem.isEmpty()) {
        QVERIFY(!built.ok);
        QVERIFY2(built.errors.join('\n').contains(problem), qPrintable(built.errors.join('\n')));
        QVERIFY(!QFileInfo::exists(out));
        return;
    }
    QVERIFY2(built.ok, qPrintable(built.errors.join('\n')));
    const QByteArray ku = testing::readFile(out + QStringLiteral("/KU.txt"));
    // The dependency list reaches the catalogue verbatim, and 舵机 without one reads as empty.
    QCOMPARE(profile::readValue(ku, QStringLiteral("DemoLib"), QStringLiteral("依赖库")), needs);
    QCOMPARE(profile::readValue(ku, QStringLiteral("舵机"), QStringLiteral("依赖库")), QString());
    // `describe` is empty, so check finds neither errors nor warnings in what build wrote.
    const QStringList described = ku::describe(ku::checkCatalogue(ku));
    QVERIFY2(described.isEmpty(), qPrintable(described.join('\n')));
}

void TestKu::buildOnlyIntoItsOwnFolder_data()
{
    // `prepare` says what exists at the target before the build under test; `built` is whether
    // that build must succeed.
    QTest::addColumn<QString>("out"); // relative to the test folder; the source is "src"
    QTest::addColumn<QString>("prepare");
    QTest::addColumn<bool>("built");
    QTest::addColumn<QString>("message"); // part of the refusal
    QTest::newRow("missing folder") << "out" << "" << true << "";
    QTest::newRow("empty folder") << "out" << "empty" << true << "";
    QTest::newRow("its own previous build") << "out" << "built" << true << "";
    QTest::newRow("previous build, signed") << "out" << "signed" << true << "";
    QTest::newRow("foreign files") << "out" << "foreign" << false << "notes.txt";
    QTest::newRow("previous build plus a foreign file")
        << "out" << "builtPlusForeign" << false << "notes.txt";
    QTest::newRow("a folder inside a previous build")
        << "out" << "builtPlusFolder" << false << "photos";
    // Targets that are the source, contain it or lie inside it are all refused with the same
    // wording.
    QTest::newRow("the source itself") << "src" << "" << false << QStringLiteral("源文件夹");
    QTest::newRow("the parent of the source") << "." << "" << false << QStringLiteral("源文件夹");
    QTest::newRow("inside the source") << "src/out" << "" << false << QStringLiteral("源文件夹");
    QTest::newRow("a file") << "out" << "file" << false << QStringLiteral("是一个文件");
}

void TestKu::buildOnlyIntoItsOwnFolder()
{
    QFETCH(QString, out);
    QFETCH(QString, prepare);
    QFETCH(bool, built);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString source = makeSource(dir);
    // `cleanPath` turns `.` into the temp dir itself, so the parent-of-source row really targets
    // the parent.
    const QString target = QDir::cleanPath(dir.filePath(out));
    if (prepare == QLatin1String("empty"))
        QVERIFY(QDir().mkpath(target));
    // `built*` and `signed` rows start from a genuine earlier build, which the next build may
    // replace.
    if (prepare.startsWith(QLatin1String("built")) || prepare == QLatin1String("signed"))
        QVERIFY(ku::build(source, target).ok);
    if (prepare == QLatin1String("signed"))
        testing::writeFile(target + QStringLiteral("/KU.sha256.minisig"), "signature");
    if (prepare == QLatin1String("foreign") || prepare == QLatin1String("builtPlusForeign"))
        testing::writeFile(target + QStringLiteral("/notes.txt"), "mine");
    if (prepare == QLatin1String("builtPlusFolder"))
        testing::writeFile(target + QStringLiteral("/photos/a.jpg"), "mine");
    // Here the target path is an ordinary file, which the build must refuse.
    if (prepare == QLatin1String("file"))
        testing::writeFile(target, "a file");
    // The snapshot covers the whole temp dir, source included, so a refused build that touched
    // anything fails the comparison.
    const auto before = folderBytes(dir.path());

    const ku::BuildResult result = ku::build(source, target);
    QCOMPARE(result.ok, built);
    if (built) {
        // Hidden files are listed too, so a stray dot-file in the output would break the
        // comparison.
        QStringList files = QDir(target).entryList(QDir::Files | QDir::Hidden);
        files.sort();
        QCOMPARE(files,
                 QStringList({"DemoLib.zip", "KU.sha256", "KU.txt", "blink01.zip",
                              QStringLiteral("舵机.zip")}));
        QCOMPARE(result.hadSignature, prepare == QLatin1String("signed"));
    } else {
        const QString errors = result.errors.join('\n');
        QVERIFY2(errors.contains(message), qPrintable(errors));
        // Errors name the target in native separators, so the operator sees the path as typed on
        // the platform.
        QVERIFY2(errors.contains(QDir::toNativeSeparators(target)), qPrintable(errors));
        QCOMPARE(folderBytes(dir.path()), before); // not a byte changed, nothing added
    }
    // Nothing of the build's own is left beside the output.
    QCOMPARE(QDir(QFileInfo(target).path())
                 .entryList({QStringLiteral(".corvalen-ku*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

// A build killed between moving the old folder aside and moving the new one in: the next
// run puts the old folder back first, so it is never lost.
void TestKu::killedReplaceIsFinished()
{
    QTemporaryDir dir;
    const QString source = makeSource(dir);
    const QString out = dir.filePath(QStringLiteral("site"));
    QVERIFY(ku::build(source, out).ok);
    const auto published = folderBytes(out);
    // Renaming the folder by hand leaves things as a build killed mid-replace would leave them.
    QVERIFY(QDir().rename(out, dir.filePath(QStringLiteral(".corvalen-ku-old-site"))));
    // A broken header makes this build fail, yet it must still restore the old folder before it
    // fails.
    testing::writeFile(source + QStringLiteral("/header.txt"), "broken");
    QVERIFY(!ku::build(source, out).ok);
    QCOMPARE(folderBytes(out), published);
    // The staging name is gone, so the folder was moved back rather than copied.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral(".corvalen-ku-old-site"))));
}

void TestKu::serverFolderIsReadableByOthers()
{
#ifdef Q_OS_WIN
    QSKIP("Windows folders have no Unix modes");
#else
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(ku::build(makeSource(dir), out).ok);
    for (const QString& path : {out, out + QStringLiteral("/KU.txt"),
                                out + QStringLiteral("/DemoLib.zip"),
                                out + QStringLiteral("/KU.sha256")})
        QVERIFY2(QFileInfo(path).permissions().testFlag(QFileDevice::ReadOther), qPrintable(path));
    // Others need execute permission on the folder to reach the files in it, not just read
    // permission.
    QVERIFY(QFileInfo(out).permissions().testFlag(QFileDevice::ExeOther));
#endif
}

void TestKu::exitStatus()
{
    // (check accepts the server folder itself: see the second run below)
    QTemporaryDir dir;
    const QString source = makeSource(dir);
    const QString out = dir.filePath(QStringLiteral("out"));
    // Runs the tool's executable, whose path a compile-time definition supplies, and returns its
    // exit code.
    const auto run = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(CORVALEN_KU), args);
        // Waits up to 60 seconds for the tool to finish.
        p.waitForFinished(60000);
        return p.exitCode();
    };
    QCOMPARE(run({"build", source, out}), 0);
    // Exit codes: 0 for success, 1 when check finds problems in a readable catalogue, 2 for a
    // missing file or folder, an unknown command or a rejected option.
    QCOMPARE(run({"check", out + "/KU.txt", out}), 0);
    QCOMPARE(run({"check", out}), 0); // the folder: its KU.txt and archives
    testing::writeFile(dir.filePath(QStringLiteral("bad.txt")),
                       toGbk(QStringLiteral("版本号:1\r\n")));
    // `版本号:1` uses an ASCII colon, a catalogue error, so check exits 1.
    QCOMPARE(run({"check", dir.filePath(QStringLiteral("bad.txt"))}), 1);
    QCOMPARE(run({"check", dir.filePath(QStringLiteral("missing.txt"))}), 2);
    QCOMPARE(run({"check", out + "/KU.txt", dir.filePath(QStringLiteral("nowhere"))}), 2);
    QCOMPARE(run({"frobnicate"}), 2);
    QCOMPARE(run({"check", out + "/KU.txt", "--strict"}), 2);
    QCOMPARE(run({"--help"}), 0);
    QCOMPARE(run({"--version"}), 0);
}

void TestKu::checksumFileForSha256sum()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(ku::build(makeSource(dir), out).ok);
    const QString ku = out + QStringLiteral("/KU.txt");
    const QByteArray catalogue = testing::readFile(ku);
    QVERIFY(ku::checkArchives(catalogue, out).problems.isEmpty());
#ifndef Q_OS_WIN
    // The operator's own check with the standard tool.
    QProcess sha;
    // `sha256sum -c` resolves the names in KU.sha256 relative to its working directory, so
    // KU.sha256 must list bare file names.
    sha.setWorkingDirectory(out);
    sha.start(QStringLiteral("sha256sum"), {QStringLiteral("-c"), QStringLiteral("KU.sha256")});
    // Where the standard tool cannot be started, this part is skipped rather than failed.
    if (sha.waitForStarted()) {
        QVERIFY(sha.waitForFinished());
        QCOMPARE(sha.exitCode(), 0);
    }
#endif
    // A swapped archive is reported.
    testing::writeFile(out + QStringLiteral("/DemoLib.zip"), "swapped");
    // The swapped archive no longer matches its checksum in KU.sha256, and the report names the
    // file.
    const auto result = ku::checkArchives(catalogue, out);
    QVERIFY(ku::describe(result).join('\n').contains(QStringLiteral("DemoLib.zip 的校验值不符")));
}

// Each build into a folder it built before keeps the version it replaces, as
// <name>@<version>.zip with its own 依赖库, up to --keep per library; KU.sha256 names them all.
void TestKu::rebuildingKeepsVersions()
{
    QTemporaryDir dir;
    const QString source = makeSource(dir);
    const QString out = dir.filePath(QStringLiteral("out"));
    // Version 1.0 depends on 舵机. It is kept below with its own dependency, even though 1.1 drops
    // it.
    writeLibrary(source, QStringLiteral("DemoLib"), QStringLiteral("1.0"), QStringLiteral("舵机"));
    QVERIFY(ku::build(source, out).ok);
    const QByteArray first = testing::readFile(out + QStringLiteral("/DemoLib.zip"));
    // A first build replaces nothing, so the catalogue has no publication number yet.
    QVERIFY(!gbk::decode(testing::readFile(out + QStringLiteral("/KU.txt")))
                 .contains(QStringLiteral("发布序号")));

    // The readme is rewritten as 1.1 with no dependency line.
    writeLibrary(source, QStringLiteral("DemoLib"), QStringLiteral("1.1"));
    ku::BuildResult built = ku::build(source, out);
    QVERIFY2(built.ok, qPrintable(built.errors.join('\n')));
    // One archive was kept: the DemoLib 1.0 zip this build replaced.
    QCOMPARE(built.keptVersions, 1);
    // The kept archive is the earlier DemoLib.zip byte for byte, only renamed.
    QCOMPARE(testing::readFile(out + QStringLiteral("/DemoLib@1.0.zip")), first);
    const QString ku = gbk::decode(testing::readFile(out + QStringLiteral("/KU.txt")));
    // The first build that replaces a published version gets publication number 1.
    QVERIFY2(ku.contains(QStringLiteral("\r\n发布序号：1\r\n")), qPrintable(ku));
    QVERIFY2(ku.contains(QStringLiteral("库版本=1.1\r\n")), qPrintable(ku));
    // The kept version's own fields are stored under `@<version>` keys, so 1.0 still reads as
    // needing 舵机 on board UNO.
    QVERIFY2(ku.contains(QStringLiteral("历史版本=1.0\r\n依赖库@1.0=舵机\r\n适用板卡@1.0=UNO\r\n")),
             qPrintable(ku));
    // KU.sha256 covers the kept archive too, so `sha256sum -c` and `checkArchives` verify it.
    QVERIFY(testing::readFile(out + QStringLiteral("/KU.sha256")).contains("DemoLib@1.0.zip"));
    const ku::CheckResult archives =
        ku::checkArchives(testing::readFile(out + QStringLiteral("/KU.txt")), out);
    QVERIFY2(!ku::hasErrors(archives), qPrintable(ku::describe(archives).join('\n')));
    // 舵机 stayed at 1.2: nothing kept for it.
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/舵机@1.2.zip")));

    // Two more releases: 1.2 with the default options, then 1.3 keeping only one older version.
    writeLibrary(source, QStringLiteral("DemoLib"), QStringLiteral("1.2"));
    QVERIFY(ku::build(source, out).ok);
    writeLibrary(source, QStringLiteral("DemoLib"), QStringLiteral("1.3"));
    ku::BuildOptions keepOne;
    keepOne.keep = 1;
    QVERIFY(ku::build(source, out, keepOne).ok);
    // With `keep` = 1, building 1.3 removes the older kept archives and leaves only 1.2, the one
    // just replaced.
    const QStringList archivesNow = QDir(out).entryList({QStringLiteral("DemoLib*.zip")}, QDir::Files);
    QCOMPARE(archivesNow, (QStringList{"DemoLib.zip", "DemoLib@1.2.zip"}));
    const QString third = gbk::decode(testing::readFile(out + QStringLiteral("/KU.txt")));
    QVERIFY2(third.contains(QStringLiteral("历史版本=1.2\r\n")), qPrintable(third));
    // Every replacing build raised the number once: 1.1 → 1, 1.2 → 2, 1.3 → 3.
    QVERIFY2(third.contains(QStringLiteral("发布序号：3\r\n")), qPrintable(third));
}

void TestKu::checkFindsVersionFaults_data()
{
    // Each row rewrites the history line of a catalogue whose current DemoLib is 1.1 and which
    // kept 1.0.
    QTest::addColumn<QString>("older");   // the section's 历史版本
    QTest::addColumn<QString>("problem"); // what check reports; empty: nothing
    QTest::newRow("fine") << "1.0" << "";
    QTest::newRow("archive missing") << "0.9" << "库“DemoLib”的 0.9 版压缩包：找不到";
    // History versions are separated by commas, so `1.0,1.0` lists one version twice.
    QTest::newRow("listed twice") << "1.0,1.0" << "库“DemoLib”的历史版本 1.0 列出了不止一次";
    QTest::newRow("not older") << "1.0,1.2" << "库“DemoLib”的历史版本 1.2 不比当前版本 1.1 旧";
    QTest::newRow("the current one") << "1.1" << "库“DemoLib”的历史版本 1.1 不比当前版本 1.1 旧";
}

void TestKu::checkFindsVersionFaults()
{
    QFETCH(QString, older);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString source = makeSource(dir);
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(ku::build(source, out).ok);
    writeLibrary(source, QStringLiteral("DemoLib"), QStringLiteral("1.1"));
    QVERIFY(ku::build(source, out).ok); // keeps DemoLib@1.0.zip
    QByteArray catalogue = testing::readFile(out + QStringLiteral("/KU.txt"));
    // The history line is edited in the built catalogue's GBK bytes; the archives on disk stay as
    // built.
    catalogue.replace(toGbk(QStringLiteral("历史版本=1.0\r\n")),
                      toGbk(QStringLiteral("历史版本=%1\r\n").arg(older)));
    ku::CheckResult result = ku::checkCatalogue(catalogue);
    result.problems += ku::checkArchives(catalogue, out).problems;
    // Only reports containing 版 are kept, so complaints about other things the edit may cause do
    // not decide the row.
    const QStringList found = ku::describe(result).filter(QStringLiteral("版"));
    if (problem.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    else
        QVERIFY2(!found.filter(problem).isEmpty(), qPrintable(found.join('\n')));
}

// Withdrawing the current release: the newest older version takes the usual address (so
// clients that know nothing of versions move to it), the withdrawn archive stays for an
// exact choice, the publication number rises, and the next build refuses to publish it again.
void TestKu::withdrawCurrentRelease()
{
    QTemporaryDir dir;
    const QString source = makeSource(dir);
    const QString out = dir.filePath(QStringLiteral("out"));
    // DemoLib 1.0 needs 舵机 and is published; then 1.1 without the dependency replaces it, keeping
    // 1.0.
    writeLibrary(source, QStringLiteral("DemoLib"), QStringLiteral("1.0"), QStringLiteral("舵机"));
    QVERIFY(ku::build(source, out).ok);
    const QByteArray good = testing::readFile(out + QStringLiteral("/DemoLib.zip"));
    writeLibrary(source, QStringLiteral("DemoLib"), QStringLiteral("1.1"));
    QVERIFY(ku::build(source, out).ok);
    const QByteArray broken = testing::readFile(out + QStringLiteral("/DemoLib.zip"));

    // Withdraws the current DemoLib version 1.1 with a reason.
    const ku::WithdrawResult done = ku::withdraw(out, QStringLiteral("DemoLib"),
                                                 QStringLiteral("1.1"), QStringLiteral("点阵不亮"));
    QVERIFY2(done.ok, qPrintable(done.errors.join('\n')));
    // `current` reports the version that now takes the usual address: 1.0, the newest one not
    // withdrawn.
    QCOMPARE(done.current, QStringLiteral("1.0"));
    QCOMPARE(testing::readFile(out + QStringLiteral("/DemoLib.zip")), good);
    QCOMPARE(testing::readFile(out + QStringLiteral("/DemoLib@1.1.zip")), broken);
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/DemoLib@1.0.zip")));
    const QByteArray bytes = testing::readFile(out + QStringLiteral("/KU.txt"));
    const QString ku = gbk::decode(bytes);
    // The withdrawal counts as a publication: the 1.1 build made it 1 and the withdrawal makes it
    // 2.
    QVERIFY2(ku.contains(QStringLiteral("发布序号：2\r\n")), qPrintable(ku));
    QVERIFY2(ku.contains(QStringLiteral("库版本=1.0\r\n")), qPrintable(ku));
    QVERIFY2(ku.contains(QStringLiteral("依赖库=舵机\r\n")), qPrintable(ku)); // 1.0's own
    // Version and reason are joined with `|`, which is why `withdrawRefusals` rejects a reason
    // containing `|` or a line break.
    QVERIFY2(ku.contains(QStringLiteral("撤回版本=1.1|点阵不亮\r\n")), qPrintable(ku));
    QVERIFY2(ku.contains(QStringLiteral("历史版本=1.1\r\n")), qPrintable(ku));
    // Everything matches its checksums and reads as meant.
    ku::CheckResult checked = ku::checkCatalogue(bytes);
    checked.problems += ku::checkArchives(bytes, out).problems;
    QVERIFY2(!ku::hasErrors(checked), qPrintable(ku::describe(checked).join('\n')));

    // The source still says 1.1: publishing it again is refused, nothing changes.
    const ku::BuildResult again = ku::build(source, out);
    // The source still holds the withdrawn 1.1, so the build refuses it and leaves KU.txt byte for
    // byte.
    QVERIFY(!again.ok);
    QVERIFY2(!again.errors.filter(QStringLiteral("1.1 版已撤回（点阵不亮）")).isEmpty(),
             qPrintable(again.errors.join('\n')));
    QCOMPARE(testing::readFile(out + QStringLiteral("/KU.txt")), bytes);
    // A fixed release is published, and the withdrawal goes with it.
    writeLibrary(source, QStringLiteral("DemoLib"), QStringLiteral("1.2"));
    // Publishing 1.2 is allowed.
    QVERIFY(ku::build(source, out).ok);
    const QString fixed = gbk::decode(testing::readFile(out + QStringLiteral("/KU.txt")));
    // The history runs newest first, and the withdrawal mark for 1.1 is carried into the new
    // catalogue.
    QVERIFY2(fixed.contains(QStringLiteral("历史版本=1.1,1.0\r\n")), qPrintable(fixed));
    QVERIFY2(fixed.contains(QStringLiteral("撤回版本=1.1|点阵不亮\r\n")), qPrintable(fixed));
    QVERIFY2(fixed.contains(QStringLiteral("发布序号：3\r\n")), qPrintable(fixed));
}

void TestKu::withdrawRefusals_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown version")
        << "DemoLib" << "3.0" << "坏" << "库服务器上没有“DemoLib”的 3.0 版（有：1.1、1.0）";
    QTest::newRow("unknown library") << "Nope" << "1.0" << "坏" << "的库列表中没有“Nope”";
    // A reason of only a space counts as no reason.
    QTest::newRow("no reason") << "DemoLib" << "1.0" << " " << "请用 --reason 写明撤回的原因";
    QTest::newRow("bar in the reason") << "DemoLib" << "1.0" << "a|b" << "撤回原因不能含有“|”或换行";
    // 舵机 was never replaced, so withdrawing 1.2 would leave no version to make current.
    QTest::newRow("nothing left to be current")
        << "舵机" << "1.2" << "坏" << "“舵机”没有其他未撤回的版本可以作为当前版本";
}

void TestKu::withdrawRefusals()
{
    QFETCH(QString, library);
    QFETCH(QString, version);
    QFETCH(QString, reason);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString source = makeSource(dir);
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(ku::build(source, out).ok);
    // After this second build, DemoLib has current 1.1 and kept 1.0, while 舵机 has only 1.2; every
    // refusal row is judged against this folder.
    writeLibrary(source, QStringLiteral("DemoLib"), QStringLiteral("1.1"));
    QVERIFY(ku::build(source, out).ok);
    const auto before = folderBytes(out);
    const ku::WithdrawResult done = ku::withdraw(out, library, version, reason);
    QVERIFY(!done.ok);
    QVERIFY2(!done.errors.filter(error).isEmpty(), qPrintable(done.errors.join('\n')));
    // Every refusal leaves the server folder byte for byte.
    QCOMPARE(folderBytes(out), before);
}

// Runs all slots without a GUI application. The moc include below is needed because TestKu is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestKu)
#include "tst_ku.moc"
