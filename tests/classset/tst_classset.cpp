/*
 * Tests the class set: a text file of "name = version" lines, each optionally followed by sha256:
 * and a checksum, that says which libraries a board should have. parse accepts the encodings, line
 * endings and spacing a hand edit may leave and reports bad lines as numbered errors, and format
 * writes a file that parse reads back. check compares a board's third-party folder and its install
 * records with the set, and planSync turns those findings, a catalogue and a checksum list into
 * either steps or problems. An install record must be written before any later change to the files
 * for check to notice that change.
 */
#include "core/classset/ClassSet.h"
#include "core/classset/InstallRecord.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

// The class set file as teachers write it, and a board checked against it.
class TestClassSet : public QObject
{
    Q_OBJECT

private slots:
    void handEditedFiles_data();
    void handEditedFiles();
    void writtenFileReadsBack();
    void differences_data();
    void differences();
    void syncPlan_data();
    void syncPlan();
};

namespace {
// Sixty-four characters, the length of a hex SHA-256, shared so that parsed, written and recorded
// checksums can be compared.
const QByteArray kSum = QByteArray(64, 'a');
}

void TestClassSet::handEditedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries"); // name=version[:sum]
    QTest::addColumn<QStringList>("errors");
    // The file as the program writes it: a # header naming the board, CR LF endings and one entry
    // carrying a checksum.
    const QString written = QStringLiteral("# Corvalen 课堂清单：板卡 uno\r\n舵机 = 2.3  sha256:") +
                            QString::fromLatin1(kSum) + QStringLiteral("\r\nLed = 1.0\r\n");
    QTest::newRow("as written, UTF-8 with a byte order mark")
        << QByteArray("\xEF\xBB\xBF" + written.toUtf8()) << QStringList{"舵机=2.3:aaaa", "Led=1.0"}
        << QStringList();
    QTest::newRow("UTF-8 without a byte order mark, LF")
        << QStringLiteral("舵机 = 2.3\nLed = 1.0\n").toUtf8() << QStringList{"舵机=2.3", "Led=1.0"}
        << QStringList();
    // The same names must come out of GBK bytes as out of UTF-8.
    QTest::newRow("GBK from Notepad of old")
        << testing::toGbk(QStringLiteral("舵机=2.3\r\n温湿度传感器=1.1\r\n"))
        << QStringList{"舵机=2.3", "温湿度传感器=1.1"} << QStringList();
    QTest::newRow("odd spacing, tabs, blank lines")
        << QStringLiteral("\r\n  舵机\t=\t 2.3 \r\n\r\n# 注释\r\nLed=1.0\t\r\n").toUtf8()
        << QStringList{"舵机=2.3", "Led=1.0"} << QStringList();
    // A bad line does not stop the parse: each gives an error with its line number. Names are
    // compared without regard to case, so "a" after "A" is reported as a repeat, and only A=1 is
    // kept.
    QTest::newRow("a line without its version, one without =, one twice")
        << QStringLiteral("舵机 =\r\nLed 1.0\r\nA = 1\r\na = 2\r\n").toUtf8() << QStringList{"A=1"}
        << QStringList{"第 1 行：“舵机”缺少版本", "第 2 行：应写成“库名 = 版本”：Led 1.0",
                       "第 4 行：“a”写了不止一次"};
    // Anything after the version other than sha256: makes the whole line an error, and its entry
    // is dropped.
    QTest::newRow("no checksum after the version")
        << QStringLiteral("舵机 = 2.3 abc\r\n").toUtf8() << QStringList()
        << QStringList{"第 1 行：“2.3”后面应是 sha256:校验值：舵机 = 2.3 abc"};
}

void TestClassSet::handEditedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, errors);
    const classset::Set set = classset::parse(bytes);
    QStringList read;
    // Only the first four characters of a checksum are compared, enough to tell kSum from no
    // checksum at all.
    for (const classset::Entry& e : set.entries)
        read << e.name + QLatin1Char('=') + e.version +
                    (e.sha256.isEmpty() ? QString() : QLatin1Char(':') + QString::fromLatin1(e.sha256.left(4)));
    QCOMPARE(read, entries);
    QCOMPARE(set.errors, errors);
}

void TestClassSet::writtenFileReadsBack()
{
    const QList<classset::Entry> entries{{QStringLiteral("舵机"), QStringLiteral("2.3"), kSum, 0},
                                         {QStringLiteral("Led Matrix"), QStringLiteral("1.0"), {}, 0}};
    // format writes a byte order mark, the header and CR LF endings; parse reads the board name
    // back from that header and keeps a name containing a space whole.
    const QByteArray bytes = classset::format(QStringLiteral("arduino_uno"), entries);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF# Corvalen"));
    QVERIFY(bytes.contains("\r\n"));
    const classset::Set set = classset::parse(bytes);
    QCOMPARE(set.board, QStringLiteral("arduino_uno"));
    QCOMPARE(set.entries.size(), 2);
    QCOMPARE(set.entries[0].sha256, kSum);
    QCOMPARE(set.entries[1].name, QStringLiteral("Led Matrix"));
}

void TestClassSet::differences_data()
{
    QTest::addColumn<QString>("line"); // of the set, for 舵机
    QTest::addColumn<QString>("change"); // done to the installed copy after its install
    QTest::addColumn<QString>("finding");
    QTest::newRow("same") << "舵机 = 2.3" << "" << "一致";
    QTest::newRow("missing") << "Led = 1.0" << "" << "缺少 1.0";
    QTest::newRow("other version") << "舵机 = 2.4" << "" << "版本不同（本机 2.3，清单 2.4）";
    QTest::newRow("file edited") << "舵机 = 2.3" << "edit" << "文件被修改（block/舵机.js 被修改）";
    QTest::newRow("file gone") << "舵机 = 2.3" << "delete" << "文件被修改（block/舵机.js 缺失）";
    QTest::newRow("file added") << "舵机 = 2.3" << "add" << "文件被修改（extra.txt 多出）";
    // Only size and modification time are compared, so a rewrite of equal length with its time
    // restored is not seen and the row expects 一致.
    QTest::newRow("same size, same time, other bytes: unchanged by the quick look")
        << "舵机 = 2.3" << "touchless" << "一致";
    // A set checksum other than the one recorded at install (kSum) is reported as modified even
    // though no file changed.
    QTest::newRow("installed from another archive")
        << QStringLiteral("舵机 = 2.3 sha256:") + QString(64, QLatin1Char('b')) << ""
        << "文件被修改（安装自与清单不同的压缩包）";
    // Without an install record, check cannot see edits and says so instead of reporting a change.
    QTest::newRow("installed before records: unknown, not modified")
        << "舵机 = 2.3" << "unrecorded" << "一致（未记录文件，无法检查是否被修改）";
}

void TestClassSet::differences()
{
    QFETCH(QString, line);
    QFETCH(QString, change);
    QFETCH(QString, finding);
    testing::TempVarnoa varnoa;
    varnoa.addBoard(QStringLiteral("uno"));
    varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("舵机"), QStringLiteral("2.3"));
    // Extra is installed but never listed, so every row also expects an extra finding for it.
    varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Extra"), QStringLiteral("0.1"));
    const QString thirdParty = varnoa.thirdParty(QStringLiteral("uno"));
    const QString script = thirdParty + QStringLiteral("/舵机/block/舵机.js");
    testing::writeFile(script, "Blockly.x = 1;");
    // The record captures the files as they are now; each change made below it is what check must
    // report.
    if (change != QLatin1String("unrecorded"))
        QCOMPARE(installrecord::write(thirdParty, QStringLiteral("舵机"), QStringLiteral("2.3"), kSum),
                 QString());
    if (change == QLatin1String("edit"))
        testing::writeFile(script, "Blockly.x = 2; // changed");
    else if (change == QLatin1String("delete"))
        QVERIFY(QFile::remove(script));
    else if (change == QLatin1String("add"))
        testing::writeFile(thirdParty + QStringLiteral("/舵机/extra.txt"), "x");
    else if (change == QLatin1String("touchless")) {
        // Rewritten with as many bytes, its time put back: not read again.
        QFile file(script);
        const QDateTime time = QFileInfo(script).lastModified();
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.write("Blockly.y = 1;");
        QVERIFY(file.flush()); // written before the time is put back, not at close
        QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
    const classset::Set set = classset::parse(line.toUtf8());
    QVERIFY2(set.errors.isEmpty(), qPrintable(set.errors.join('\n')));
    const QList<classset::Finding> found = classset::check(set, thirdParty);
    QStringList texts;
    for (const classset::Finding& f : found)
        texts << f.name + QLatin1Char(' ') + f.text();
    // The set's library first, then what the board has beyond it.
    QStringList expected{set.entries[0].name + QLatin1Char(' ') + finding};
    // When the set names Led instead, 舵机 is itself unlisted and is reported as an extra after
    // Extra.
    if (set.entries[0].name != QStringLiteral("舵机"))
        expected << QStringLiteral("Extra 多余（本机 0.1）") << QStringLiteral("舵机 多余（本机 2.3）");
    else
        expected << QStringLiteral("Extra 多余（本机 0.1）");
    QCOMPARE(texts, expected);
    // Extra lies beyond the set in every row, so no board here matches, not even in the rows that
    // find 一致.
    QVERIFY(!classset::matches(found));
}

void TestClassSet::syncPlan_data()
{
    QTest::addColumn<QString>("line");     // of the set
    QTest::addColumn<bool>("prune");
    QTest::addColumn<QStringList>("steps"); // or the problems, when nothing may be done
    // Names match the set without regard to case, and the install step uses the catalogue's
    // spelling "Led".
    QTest::newRow("missing, spelled in another case")
        << "led = 1.0" << false << QStringList{"安装\tLed\t1.0"};
    // 1.0 is listed in 历史版本, so the installed 2.0 is changed down to it instead of being reported
    // as missing from the source.
    QTest::newRow("down to a version the server keeps")
        << QStringLiteral("舵机 = 1.0\nLed = 1.0") << false << QStringList{"改版本\t舵机\t2.0 → 1.0", "安装\tLed\t1.0"};
    // A library the board has beyond the set gets a 移到回收站 step only when prune is on.
    QTest::newRow("extras go only with prune")
        << "Led = 1.0" << true << QStringList{"安装\tLed\t1.0", "移到回收站\t舵机\t2.0"};
    // A version the catalogue does not list becomes a problem that names the versions it has.
    QTest::newRow("a version the source lacks")
        << QStringLiteral("舵机 = 0.5") << false << QStringList{"舵机\t来源没有 0.5 版（有：2.0、1.0）"};
    QTest::newRow("a checksum other than the source's")
        << QStringLiteral("舵机 = 1.0 sha256:") + QString(64, QLatin1Char('c')) << false
        << QStringList{"舵机\t清单中 1.0 版的校验值与来源的 舵机@1.0.zip 不同"};
}

void TestClassSet::syncPlan()
{
    QFETCH(QString, line);
    QFETCH(bool, prune);
    QFETCH(QStringList, steps);
    testing::TempVarnoa varnoa;
    varnoa.addBoard(QStringLiteral("uno"));
    varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("舵机"), QStringLiteral("2.0"));
    const catalogue::Catalogue catalogue(testing::catalogueText(
        {QStringLiteral("公告：x"), QStringLiteral("[舵机] "), QStringLiteral("库版本=2.0"),
         QStringLiteral("历史版本=1.0"), QStringLiteral("[Led] "), QStringLiteral("库版本=1.0")}));
    checksums::List sums;
    sums.sha256.insert(QStringLiteral("舵机@1.0.zip"), QByteArray(64, 'd'));
    const classset::Set set = classset::parse(line.toUtf8());
    const QList<classset::Finding> findings = classset::check(set, varnoa.thirdParty(QStringLiteral("uno")));
    const classset::SyncPlan plan = classset::planSync(set, findings, catalogue, sums, prune);
    // The problems are compared when there are any, otherwise the steps.
    QCOMPARE(plan.problems.isEmpty() ? plan.steps : plan.problems, steps);
}

CORVALEN_TEST_MAIN(TestClassSet)
#include "tst_classset.moc"
