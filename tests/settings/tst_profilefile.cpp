/*
 * Tests the byte-level profile reader and writer, which work on whole file contents held in a
 * QByteArray, so no file system is involved. The read cases pin down how sections and keys are
 * matched: case-insensitively, with blanks trimmed, first match wins, and comment and malformed
 * lines skipped. They also pin how surrounding quotes are stripped. The long-value cases check
 * that values are cut to profile::kMaxValueBytes in GBK without splitting a double-byte character.
 * readValues and readSections read several keys at once, and the write cases check that writeValue
 * edits in place, keeps every other line and round-trips through readValue.
 */
#include "core/settings/ProfileFile.h"
#include "core/settings/TextCodec.h"
#include "support/TestSupport.h"

#include <QTest>

using testing::toGbk;

class TestProfileFile : public QObject
{
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void cutsLongValuesOnCharacterBoundaries_data();
    void cutsLongValuesOnCharacterBoundaries();
    void readsSeveralKeysInOnePass();
    void write_data();
    void write();
};

void TestProfileFile::read_data()
{
    // Every row reads key from section; expected is the empty string whenever the key is not
    // found, so an absent value and an empty one look the same.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // CRLF line ends are the norm; the LF and no-final-break rows show the reader accepts those
    // too.
    QTest::newRow("plain") << QByteArray("[Halvik]\r\nvarnoa=D:\\V\\Varnoa.exe\r\n") << "Halvik"
                           << "varnoa"
                           << "D:\\V\\Varnoa.exe";
    QTest::newRow("empty file") << QByteArray() << "Halvik"
                                << "varnoa"
                                << "";
    QTest::newRow("missing section") << QByteArray("[Other]\r\nvarnoa=x\r\n") << "Halvik"
                                     << "varnoa"
                                     << "";
    QTest::newRow("missing key") << QByteArray("[Halvik]\r\nbanben=1.0\r\n") << "Halvik"
                                 << "varnoa"
                                 << "";
    QTest::newRow("names in capitals") << QByteArray("[HALVIK]\r\nVARNOA=x\r\n") << "Halvik"
                                       << "varnoa"
                                       << "x";
    // Blanks around the brackets, the section name, the key and the value are trimmed, but the
    // blank inside "x y" stays.
    QTest::newRow("blanks around")
        << QByteArray("  [ Halvik ]  \r\n  varnoa  =   x y  \r\n") << "Halvik"
        << "varnoa"
        << "x y";
    // A value wrapped in one matching pair of quotes, double or single, loses only the quotes and
    // keeps the blanks inside; mismatched quotes or a lone quote are left as they are.
    QTest::newRow("quoted") << QByteArray("[Halvik]\r\nvarnoa=\"  x  \"\r\n") << "Halvik"
                            << "varnoa"
                            << "  x  ";
    QTest::newRow("single quoted") << QByteArray("[Halvik]\r\nbanben='1.0'\r\n") << "Halvik"
                                   << "banben"
                                   << "1.0";
    QTest::newRow("mixed quotes stay") << QByteArray("[Halvik]\r\nbanben='1.0\"\r\n") << "Halvik"
                                       << "banben"
                                       << "'1.0\"";
    QTest::newRow("one quote only") << QByteArray("[Halvik]\r\nvarnoa=\"x\r\n") << "Halvik"
                                    << "varnoa"
                                    << "\"x";
    // On duplicates the first key within a section wins, and a repeated section is never searched,
    // so k under the second [Halvik] is not seen.
    QTest::newRow("first key wins") << QByteArray("[Halvik]\r\nk=1\r\nk=2\r\n") << "Halvik"
                                    << "k"
                                    << "1";
    QTest::newRow("first section wins")
        << QByteArray("[Halvik]\r\na=1\r\n[Halvik]\r\nk=2\r\n") << "Halvik"
        << "k"
        << "";
    // Reading stops at the next header, even when the section being left has no keys.
    QTest::newRow("key of next section not seen")
        << QByteArray("[Halvik]\r\n[Next]\r\nk=2\r\n") << "Halvik"
        << "k"
        << "";
    // A line without '=' and a line starting with ';' are skipped, not taken as a key or as the
    // end of the section.
    QTest::newRow("line without equals") << QByteArray("[Halvik]\r\nk\r\nk=2\r\n") << "Halvik"
                                         << "k"
                                         << "2";
    QTest::newRow("comment line") << QByteArray("[Halvik]\r\n;k=1\r\nk=2\r\n") << "Halvik"
                                  << "k"
                                  << "2";
    QTest::newRow("LF line ends") << QByteArray("[Halvik]\nk=2\n") << "Halvik"
                                  << "k"
                                  << "2";
    QTest::newRow("no final line break") << QByteArray("[Halvik]\r\nk=2") << "Halvik"
                                         << "k"
                                         << "2";
    // toGbk turns the text into GBK bytes, so these rows check that names and values are decoded
    // before matching; a blank after the closing bracket still leaves the header valid.
    QTest::newRow("text after header") << toGbk("[DemoLib] \r\n库名=DemoLib\r\n") << "DemoLib"
                                       << "库名"
                                       << "DemoLib";
    QTest::newRow("chinese key and value") << toGbk("[舵机库]\r\n库版本=一点零\r\n") << "舵机库"
                                           << "库版本"
                                           << "一点零";
    // Lines before the first header are ignored even when they contain '='.
    QTest::newRow("header lines before sections") << toGbk("公告：a=b\r\n[L] \r\n作者=x\r\n") << "L"
                                                  << "作者"
                                                  << "x";
    QTest::newRow("empty value") << QByteArray("[Halvik]\r\nk=\r\n") << "Halvik"
                                 << "k"
                                 << "";
}

void TestProfileFile::read()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(profile::readValue(file, section, key), expected);
}

void TestProfileFile::cutsLongValuesOnCharacterBoundaries_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // Worked limits: 300 ASCII bytes are cut to 254. 150 two-byte characters are cut to 127, which
    // is 254 bytes. With a leading 'a' only 126 fit (1 + 252 = 253 bytes), because a 127th would
    // end on byte 255.
    QTest::newRow("300 ASCII bytes")
        << QString(300, QLatin1Char('a')) << QString(254, QLatin1Char('a'));
    QTest::newRow("150 Chinese characters")
        << QString(150, QChar(0x4E2D)) << QString(127, QChar(0x4E2D));
    // 'a' then Chinese: the 254th byte would be the first half of a character.
    QTest::newRow("odd offset") << QStringLiteral("a") + QString(150, QChar(0x4E2D))
                                << QStringLiteral("a") + QString(126, QChar(0x4E2D));
    // A value exactly at the limit is returned whole.
    QTest::newRow("exactly 254") << QString(254, QLatin1Char('b'))
                                 << QString(254, QLatin1Char('b'));
}

void TestProfileFile::cutsLongValuesOnCharacterBoundaries()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    const QByteArray file =
        toGbk(QStringLiteral("[Halvik]\r\nk=") + value + QStringLiteral("\r\n"));
    const QString read = profile::readValue(file, QStringLiteral("Halvik"), QStringLiteral("k"));
    QCOMPARE(read, expected);
    // Besides matching the exact text, the value re-encoded in GBK must fit within
    // profile::kMaxValueBytes.
    QVERIFY(gbk::encode(read).size() <= profile::kMaxValueBytes);
}

void TestProfileFile::readsSeveralKeysInOnePass()
{
    const QByteArray file =
        toGbk(QStringLiteral("[A] \r\n作者=甲\r\n库名=A\r\n[B] \r\n库名=B\r\n"));
    // readValues returns one entry per requested key, in the requested order rather than file
    // order, with an empty QString for a key the section lacks.
    QCOMPARE(profile::readValues(
                 file, QStringLiteral("A"),
                 {QStringLiteral("库名"), QStringLiteral("作者"), QStringLiteral("网址")}),
             QStringList({QStringLiteral("A"), QStringLiteral("甲"), QString()}));
    // All sections at once; of two sections with one name (any case) the first counts.
    const QByteArray twice = file + toGbk(QStringLiteral("[a] \r\n作者=乙\r\n[] \r\n作者=丙\r\n"));
    // readSections keys its result by lowercased section name. [a] repeats [A] and is ignored, and
    // the section with an empty name does not appear, leaving exactly two entries.
    const auto sections =
        profile::readSections(twice, {QStringLiteral("作者"), QStringLiteral("库名")});
    QCOMPARE(sections.keys().size(), 2);
    QCOMPARE(sections.value(QStringLiteral("a")),
             QStringList({QStringLiteral("甲"), QStringLiteral("A")}));
    // Each list follows the key order passed in, so section B, which lacks the first key, yields
    // an empty first entry.
    QCOMPARE(sections.value(QStringLiteral("b")), QStringList({QString(), QStringLiteral("B")}));
}

void TestProfileFile::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // An empty file gains the section header and the key, both with CRLF line ends.
    QTest::newRow("new file") << QByteArray() << "varnoa"
                              << "x" << QByteArray("[Halvik]\r\nvarnoa=x\r\n");
    // A missing section is appended directly after the last line with no blank separator; a file
    // lacking its final line break gets one first.
    QTest::newRow("section appended without blank line")
        << QByteArray("[Other]\r\na=1\r\n") << "varnoa"
        << "x" << QByteArray("[Other]\r\na=1\r\n[Halvik]\r\nvarnoa=x\r\n");
    QTest::newRow("file without final line break")
        << QByteArray("[Other]\r\na=1") << "k"
        << "v" << QByteArray("[Other]\r\na=1\r\n[Halvik]\r\nk=v\r\n");
    // An existing key is rewritten on its own line, and all other lines keep their order.
    QTest::newRow("replaced in place")
        << QByteArray("[Halvik]\r\nbanben=1.0\r\nvarnoa=old\r\npifu=a\r\n") << "varnoa"
        << "new" << QByteArray("[Halvik]\r\nbanben=1.0\r\nvarnoa=new\r\npifu=a\r\n");
    // The key line takes the caller's spelling, while the header keeps its capitals.
    QTest::newRow("key matched without regard to case")
        << QByteArray("[HALVIK]\r\nVARNOA=old\r\n") << "varnoa"
        << "new" << QByteArray("[HALVIK]\r\nvarnoa=new\r\n");
    // A new key goes right after the last key line of its section, before the blank line and the
    // next header.
    QTest::newRow("appended after last key of its section")
        << QByteArray("[Halvik]\r\nbanben=1.0\r\n\r\n[Next]\r\nk=1\r\n") << "pifu"
        << "s" << QByteArray("[Halvik]\r\nbanben=1.0\r\npifu=s\r\n\r\n[Next]\r\nk=1\r\n");
    // Comments starting with ';' or '#' and lines without '=' pass through unchanged.
    QTest::newRow("comments and lines without equals kept")
        << QByteArray("; my settings\r\n[Halvik]\r\nnote\r\nbanben=1.0\r\n# end\r\n") << "banben"
        << "2.0" << QByteArray("; my settings\r\n[Halvik]\r\nnote\r\nbanben=2.0\r\n# end\r\n");
    QTest::newRow("last line without line break")
        << QByteArray("[Halvik]\r\nbanben=1.0") << "pifu"
        << "s" << QByteArray("[Halvik]\r\nbanben=1.0\r\npifu=s\r\n");
    QTest::newRow("empty section") << QByteArray("[Halvik]\r\n") << "k"
                                   << "v" << QByteArray("[Halvik]\r\nk=v\r\n");
    // The whole output is GBK, so the Chinese value compares against toGbk bytes.
    QTest::newRow("chinese value in GBK")
        << QByteArray("[Halvik]\r\n") << "Kuliebiao" << QStringLiteral("板卡")
        << toGbk(QStringLiteral("[Halvik]\r\nKuliebiao=板卡\r\n"));
}

void TestProfileFile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    // Every row writes under Halvik and reads back through readValue, proving the writer's output
    // is parsed the way the reader expects.
    const QByteArray written = profile::writeValue(before, QStringLiteral("Halvik"), key, value);
    QCOMPARE(written, after);
    QCOMPARE(profile::readValue(written, QStringLiteral("Halvik"), key), value);
}

QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
