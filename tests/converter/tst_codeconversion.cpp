/*
 * Tests the converter that turns source text into quoted pieces, one per CR LF line, each ending
 * in an escaped \n, joined by CR LF and prefixed with + after the first. Also tests wrapValue,
 * which splices a value in as '+value+', and the clipboard helpers that turn LF text into CR LF on
 * the way in and turn CR LF back into LF on the way out. Only CR LF ever splits a line, and quotes
 * are never escaped.
 */
#include "core/converter/ClipboardText.h"
#include "core/converter/CodeConversion.h"
#include "core/converter/SampleSketch.h"

#include <QTest>

class TestCodeConversion : public QObject
{
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void values_data();
    void values();
    void largeSourceConvertsCompletely();
    void sampleGivesThirtySevenEntries();
    void clipboardLineBreaks_data();
    void clipboardLineBreaks();
};

void TestCodeConversion::lines_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    QTest::newRow("three lines") << "void setup(){\r\n  Serial.begin(9600);\r\n}"
                                 << "'void setup(){\\n'\r\n+'  Serial.begin(9600);\\n'\r\n+'}\\n'";
    // A single piece ends with CR LF, unlike the last piece of a multi-line result.
    QTest::newRow("one line") << "delay(500);"
                              << "'delay(500);\\n'\r\n";
    QTest::newRow("two lines, no trailing break") << "a();\r\nb();"
                                                  << "'a();\\n'\r\n+'b();\\n'";
    // A trailing CR LF yields one more, empty piece.
    QTest::newRow("trailing CR LF") << "a();\r\nb();\r\n"
                                    << "'a();\\n'\r\n+'b();\\n'\r\n+'\\n'";
    QTest::newRow("lone CR LF") << "\r\n"
                                << "'\\n'\r\n+'\\n'";
    QTest::newRow("empty middle line") << "a\r\n\r\nb"
                                       << "'a\\n'\r\n+'\\n'\r\n+'b\\n'";
    QTest::newRow("quotes not escaped") << "Serial.print('a');"
                                        << "'Serial.print('a');\\n'\r\n";
    // Only CR LF splits: a lone LF or CR stays inside the piece as a raw character, not escaped.
    QTest::newRow("bare LF and CR stay inside") << "a\nb\rc"
                                                << "'a\nb\rc\\n'\r\n";
    // Empty source gives empty output, not one empty piece.
    QTest::newRow("empty source") << ""
                                  << "";
}

void TestCodeConversion::lines()
{
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QCOMPARE(conversion::convertLines(source), expected);
}

void TestCodeConversion::values_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    QTest::newRow("pin") << "pin"
                         << "'+pin+'";
    QTest::newRow("empty") << ""
                           << "'++'";
    // The value is not inspected, so its line breaks pass through unchanged.
    QTest::newRow("line breaks pass through") << "a\r\nb"
                                              << "'+a\r\nb+'";
}

void TestCodeConversion::values()
{
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QCOMPARE(conversion::wrapValue(source), expected);
}

void TestCodeConversion::largeSourceConvertsCompletely()
{
    QStringList lines;
    // With 40000 lines, splitting the output on CR LF must give exactly 40000 entries, so no line
    // is lost and there is no final CR LF.
    for (int i = 0; i < 40000; ++i)
        lines << QStringLiteral("x%1();").arg(i);
    const QString out = conversion::convertLines(lines.join(QStringLiteral("\r\n")));
    const QStringList entries = out.split(QStringLiteral("\r\n"));
    QCOMPARE(entries.size(), 40000);
    QCOMPARE(entries.first(), QStringLiteral("'x0();\\n'"));
    QCOMPARE(entries.last(), QStringLiteral("+'x39999();\\n'"));
}

void TestCodeConversion::sampleGivesThirtySevenEntries()
{
    // The sample ends with a line break, so the last of its 37 pieces is the empty one.
    const QStringList entries =
        conversion::convertLines(sampleSketch()).split(QStringLiteral("\r\n"));
    QCOMPARE(entries.size(), 37);
    QCOMPARE(entries[0], QStringLiteral("'示例代码\\n'"));
    QCOMPARE(entries[1], QStringLiteral("+'void setup(){\\n'"));
    QCOMPARE(entries[35], QStringLiteral("+'}\\n'"));
    QCOMPARE(entries[36], QStringLiteral("+'\\n'"));
}

void TestCodeConversion::clipboardLineBreaks_data()
{
    // What Qt's clipboard hands over, on Windows as elsewhere: LF line breaks.
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("output"); // a converter result
    QTest::addColumn<QString>("copied"); // what the clipboard receives for it
    QTest::newRow("LF is a break") << "a\nb\n"
                                   << "a\r\nb\r\n"
                                   << "x\r\ny"
                                   << "x\ny";
    QTest::newRow("a whole sketch stays lines") << "void setup() {\n}\nvoid loop() {\n}"
                                                << "void setup() {\r\n}\r\nvoid loop() {\r\n}"
                                                << "x\r\ny\r\nz"
                                                << "x\ny\nz";
    // Text already in CR LF is left alone, not doubled.
    QTest::newRow("CR LF kept") << "a\r\nb"
                                << "a\r\nb"
                                << "x"
                                << "x";
    // A bare CR is a line break neither going in nor coming out.
    QTest::newRow("bare CR stays") << "a\rb"
                                   << "a\rb"
                                   << "x\ry"
                                   << "x\ry";
}

void TestCodeConversion::clipboardLineBreaks()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, source);
    QFETCH(QString, output);
    QFETCH(QString, copied);
    QCOMPARE(clipboardtext::toSource(clipboard), source);
    QCOMPARE(clipboardtext::toClipboard(output), copied);
}

QTEST_GUILESS_MAIN(TestCodeConversion)
#include "tst_codeconversion.moc"
