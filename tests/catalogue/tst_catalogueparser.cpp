/*
 * Checks the catalogue reader from several sides: catalogue::parseLine turns one line into zero or
 * more events, catalogue::splitLines cuts text into lines, catalogue::parse and
 * catalogue::Catalogue read whole byte files, and catalogue::looksLikeCatalogue tells a catalogue
 * body from other downloads. Each data-driven slot gets its rows from the matching _data slot
 * through QFETCH. Event lists are compared whole with QCOMPARE, so the order and the count of
 * events both matter.
 */
#include "core/catalogue/Catalogue.h"
#include "core/catalogue/CatalogueParser.h"
#include "support/TestSupport.h"

#include <QTest>

using catalogue::Event;
using Kind = catalogue::Event::Kind;
using ParseEvents = std::vector<Event>;
// Registers the event list with Qt's meta-type system, which addColumn and QFETCH need to carry it
// as a test column.
Q_DECLARE_METATYPE(ParseEvents)

namespace QTest {
// QCOMPARE prints failing values through this specialisation. Each event is shown as its kind's
// integer, a colon and its text, and the events are joined by " | ".
template <> char* toString(const ParseEvents& events)
{
    QStringList parts;
    for (const Event& e : events)
        parts << QStringLiteral("%1:%2").arg(static_cast<int>(e.kind)).arg(e.text);
    // qstrdup gives QTest a heap copy that it frees itself; the temporary byte array's data would
    // dangle once this function returns.
    return qstrdup(parts.join(QStringLiteral(" | ")).toUtf8().constData());
}
} // namespace QTest

class TestCatalogueParser : public QObject
{
    Q_OBJECT
private slots:
    void line_data();
    void line();
    void splitLines_data();
    void splitLines();
    void wholeFileInOrder();
    void bytes_data();
    void bytes();
    void catalogueReadOnce();
    void validity_data();
    void validity();
};

void TestCatalogueParser::line_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<ParseEvents>("expected");
    // Headers lose every bracket and then their last character, so it is the trailing space that
    // gets dropped: "[DemoLib] " becomes "DemoLib", while "[DemoLib]" becomes "DemoLi".
    QTest::newRow("header with trailing space")
        << "[DemoLib] " << ParseEvents{{Kind::Library, "DemoLib"}};
    QTest::newRow("header without it loses a letter")
        << "[DemoLib]" << ParseEvents{{Kind::Library, "DemoLi"}};
    // "[]x" loses its brackets to give "x", then its last character to give "", yet it still
    // yields a Library event.
    QTest::newRow("brackets and one character") << "[]x" << ParseEvents{{Kind::Library, ""}};
    QTest::newRow("only brackets") << "[]" << ParseEvents{{Kind::Library, ""}};
    // "[a]b]c " becomes "abc " once every bracket is gone, then "abc".
    QTest::newRow("brackets removed everywhere")
        << "[a]b]c " << ParseEvents{{Kind::Library, "abc"}};
    QTest::newRow("version") << QStringLiteral("版本号：2.1")
                             << ParseEvents{{Kind::Version, "2.1"}};
    // Only headers drop their last character; the text after a key keeps its trailing space.
    QTest::newRow("version trailing space kept")
        << QStringLiteral("版本号：2.1 ") << ParseEvents{{Kind::Version, "2.1 "}};
    // With an ASCII colon the key is not removed, but the line still yields a Version event, with
    // the whole line as its text.
    QTest::newRow("ASCII colon keeps the key")
        << QStringLiteral("版本号:2.1")
        << ParseEvents{{Kind::Version, QStringLiteral("版本号:2.1")}};
    // Every occurrence of the key is removed, not only the leading one.
    QTest::newRow("announcement key removed twice")
        << QStringLiteral("公告：欢迎公告：使用")
        << ParseEvents{{Kind::Announcement, QStringLiteral("欢迎使用")}};
    QTest::newRow("program date") << QStringLiteral("软件更新日期：2026年1月1日")
                                  << ParseEvents{
                                         {Kind::ProgramDate, QStringLiteral("2026年1月1日")}};
    QTest::newRow("library date") << QStringLiteral("库更新：2026年2月2日")
                                  << ParseEvents{
                                         {Kind::LibraryDate, QStringLiteral("2026年2月2日")}};
    QTest::newRow("site") << QStringLiteral("分享网址：某网站[http://a.example/]")
                          << ParseEvents{{Kind::Site, QStringLiteral("某网站[http://a.example/]")}};
    QTest::newRow("example") << QStringLiteral("分享示例：Blink示例[blink01]")
                             << ParseEvents{{Kind::Example, QStringLiteral("Blink示例[blink01]")}};
    // One line can yield several events: the header comes first, then the key is matched again on
    // the header's text.
    QTest::newRow("header that is also a version")
        << QStringLiteral("[版本号：3.0] ")
        << ParseEvents{{Kind::Library, QStringLiteral("版本号：3.0")}, {Kind::Version, "3.0"}};
    // The announcement keeps the library-date key in its text, and a second event then strips it
    // from that text.
    QTest::newRow("announcement then library date")
        << QStringLiteral("公告：库更新：x")
        << ParseEvents{{Kind::Announcement, QStringLiteral("库更新：x")}, {Kind::LibraryDate, "x"}};
    // key=value lines give no events, and neither do lines whose key does not start at the first
    // character.
    QTest::newRow("key line") << QStringLiteral("库名=DemoLib") << ParseEvents{};
    QTest::newRow("key not at the start") << QStringLiteral(" 公告：x") << ParseEvents{};
    QTest::newRow("empty line") << "" << ParseEvents{};
}

void TestCatalogueParser::line()
{
    QFETCH(QString, line);
    QFETCH(ParseEvents, expected);
    ParseEvents events;
    catalogue::parseLine(line, events);
    QCOMPARE(events, expected);
}

void TestCatalogueParser::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // Only CR LF and a lone CR end a line. A break at the very end adds no empty last line, blank
    // lines between breaks are kept, and empty text gives no lines.
    QTest::newRow("CR LF") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("lone CR") << "a\rb" << QStringList{"a", "b"};
    QTest::newRow("lone LF stays") << "a\nb\r\nc" << QStringList{"a\nb", "c"};
    // A file broken only by LF comes back as a single line that keeps its final LF.
    QTest::newRow("LF-only file is one line") << "a\nb\nc\n" << QStringList{"a\nb\nc\n"};
    QTest::newRow("empty lines kept") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestCatalogueParser::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(catalogue::splitLines(text), lines);
}

void TestCatalogueParser::wholeFileInOrder()
{
    // The key=value lines drop out, and the events keep file order.
    const QByteArray file =
        testing::catalogueText({QStringLiteral("版本号：2.1"), QStringLiteral("公告：你好"),
                                QStringLiteral("[舵机] "), QStringLiteral("库名=舵机"),
                                QStringLiteral("[DemoLib] "), QStringLiteral("库名=DemoLib")});
    const ParseEvents expected{{Kind::Version, "2.1"},
                               {Kind::Announcement, QStringLiteral("你好")},
                               {Kind::Library, QStringLiteral("舵机")},
                               {Kind::Library, "DemoLib"}};
    QCOMPARE(catalogue::parse(file), expected);
}

// Line breaks and broken characters as they come from real files, fed as bytes.
void TestCatalogueParser::bytes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<ParseEvents>("expected");
    // "舵机" in GBK: B6 E6 BB FA.
    QTest::newRow("CR LF") << QByteArray("[A] \r\n\xb6\xe6=1\r\n[\xb6\xe6\xbb\xfa] \r\n")
                           << ParseEvents{{Kind::Library, "A"},
                                          {Kind::Library, QStringLiteral("舵机")}};
    QTest::newRow("lone CR ends a line")
        << QByteArray("[A] \r[B] \r") << ParseEvents{{Kind::Library, "A"}, {Kind::Library, "B"}};
    // "[A] \n[B] \r\n" is one line. Removing the brackets gives "A \nB ", and dropping the last
    // character gives "A \nB".
    QTest::newRow("lone LF stays inside")
        << QByteArray("[A] \n[B] \r\n") << ParseEvents{{Kind::Library, "A \nB"}};
    // The final line is parsed even without a line break after it.
    QTest::newRow("last line without a break")
        << QByteArray("x=1\r\n[Last] ") << ParseEvents{{Kind::Library, "Last"}};
    // The cut lead byte does not swallow the CR, so the line still ends at CR LF. It leaves one
    // character after A, which the header rule drops, so the expected text is "A".
    QTest::newRow("lead byte cut off by the break")
        << QByteArray("[A\xb6\r\n") << ParseEvents{{Kind::Library, "A"}};
    QTest::newRow("head keys among section lines")
        << QByteArray("\xb9\xab\xb8\xe6\xa3\xbahi\r\n\xbf\xe2\xc3\xfb=x\r\n[A] \r\n")
        << ParseEvents{{Kind::Announcement, "hi"}, {Kind::Library, "A"}};
    // A leading space stops the line from being a header, as in the row with the key not at the
    // start.
    QTest::newRow("key line that looks like nothing") << QByteArray(" [A] \r\n") << ParseEvents{};
}

void TestCatalogueParser::bytes()
{
    QFETCH(QByteArray, file);
    QFETCH(ParseEvents, expected);
    QCOMPARE(catalogue::parse(file), expected);
}

void TestCatalogueParser::catalogueReadOnce()
{
    const QByteArray file = testing::catalogueText(
        {QStringLiteral("版本号：2.1"), QStringLiteral("公告：你好"),
         QStringLiteral("分享网址：站[http://a/]"), QStringLiteral("[舵机] "),
         QStringLiteral("库版本=1.2"), QStringLiteral("依赖库=Bus"), QStringLiteral("[Bus] "),
         QStringLiteral("作者=某人"), QStringLiteral("[bus] "), QStringLiteral("作者=second")});
    // The Catalogue is built once from the bytes, and every query below reads from that one
    // object.
    const catalogue::Catalogue read(file);
    // Sections are listed in file order, and sections that differ only in case stay separate.
    QCOMPARE(read.libraries(), (QStringList{QStringLiteral("舵机"), "Bus", "bus"}));
    // Notices are the events that are not libraries, kept in file order.
    QCOMPARE(read.notices(), (ParseEvents{{Kind::Version, "2.1"},
                                          {Kind::Announcement, QStringLiteral("你好")},
                                          {Kind::Site, QStringLiteral("站[http://a/]")}}));
    QCOMPARE(read.value(QStringLiteral("舵机"), QStringLiteral("库版本")), "1.2");
    QCOMPARE(read.value(QStringLiteral("舵机"), QStringLiteral("依赖库")), "Bus");
    // Section lookup ignores case and takes the first matching section, so "BUS" reaches [Bus] and
    // not [bus].
    QCOMPARE(read.value("BUS", QStringLiteral("作者")), QStringLiteral("某人")); // the first counts
    QVERIFY(read.hasSection("bus"));
    QVERIFY(!read.hasSection("Gone"));
    // An absent section gives a null QString for any key.
    QCOMPARE(read.value("Gone", QStringLiteral("作者")), QString());
    QCOMPARE(read.values("Gone").size(), 9);
}

void TestCatalogueParser::validity_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("valid");
    QTest::newRow("announcement line") << testing::toGbk(QStringLiteral("公告：x")) << true;
    // The key counts wherever it stands in the body, even inside a value on a later line.
    QTest::newRow("inside other text")
        << testing::toGbk(QStringLiteral("[a] \r\n库简介=见公告栏")) << true;
    QTest::newRow("error page") << QByteArray("<html>404</html>") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // The same text as UTF-8 bytes does not match, so matching works on GBK characters.
    QTest::newRow("UTF-8 instead of GBK") << QStringLiteral("公告：x").toUtf8() << false;
    // 公告 is B9 AB B8 E6; here those bytes straddle the characters 81 B9, AB B8, E6 A1.
    QTest::newRow("its bytes across characters") << QByteArray("\x81\xb9\xab\xb8\xe6\xa1") << false;
    // After CR LF the key's bytes start on a character boundary again, so they count there.
    QTest::newRow("after such characters, on a later line")
        << QByteArray("\x81\xb9\xab\xb8\xe6\xa1\r\n\xb9\xab\xb8\xe6") << true;
}

void TestCatalogueParser::validity()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, valid);
    QCOMPARE(catalogue::looksLikeCatalogue(body), valid);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The moc include supplies the
// meta-object code for the Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(TestCatalogueParser)
#include "tst_catalogueparser.moc"
