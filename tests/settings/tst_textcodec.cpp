#include "core/settings/TextCodec.h"

#include <QTest>

// The GBK conversion is ICU's on Linux and code page 936 of the Windows API on Windows:
// the same table must come out of both.
class TestTextCodec : public QObject
{
    Q_OBJECT
private slots:
    void everyDoubleByteCharacterRoundTrips();
    void charactersOutsideGbk_data();
    void charactersOutsideGbk();
    void invalidBytes();
};

void TestTextCodec::everyDoubleByteCharacterRoundTrips()
{
    int characters = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            QByteArray bytes;
            bytes.append(static_cast<char>(lead)).append(static_cast<char>(trail));
            if (!gbk::isValid(bytes))
                continue; // an unassigned code
            const QString text = gbk::decode(bytes);
            QVERIFY2(text.size() == 1, bytes.toHex().constData());
            QCOMPARE(gbk::encode(text), bytes);
            QVERIFY(!gbk::firstUnencodable(text));
            ++characters;
        }
    }
    // GBK assigns 21,886 codes; the user-defined areas may or may not count as valid.
    QVERIFY2(characters >= 21000, qPrintable(QString::number(characters)));
    // Known anchors.
    QCOMPARE(gbk::decode(QByteArray("\xD6\xD0\xCE\xC4")), QStringLiteral("中文"));
    QCOMPARE(gbk::encode(QStringLiteral("舵机")), QByteArray("\xB6\xE6\xBB\xFA"));
    QCOMPARE(gbk::decode(QByteArray("Varnoa.exe")), QStringLiteral("Varnoa.exe"));
}

void TestTextCodec::charactersOutsideGbk_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("first");
    QTest::newRow("umlaut") << QStringLiteral("jörg") << QStringLiteral("ö");
    QTest::newRow("emoji") << QStringLiteral("a😀") << QStringLiteral("😀").left(1);
    QTest::newRow("Korean") << QStringLiteral("한") << QStringLiteral("한");
    QTest::newRow("all GBK") << QStringLiteral("中文 ü abc") << QString();
}

void TestTextCodec::charactersOutsideGbk()
{
    QFETCH(QString, text);
    QFETCH(QString, first);
    const auto found = gbk::firstUnencodable(text);
    QCOMPARE(found ? QString(*found) : QString(), first);
    if (!first.isEmpty())
        QVERIFY(gbk::decode(gbk::encode(text)) != text); // never silently kept
}

void TestTextCodec::invalidBytes()
{
    QVERIFY(!gbk::isValid(QByteArray("\x81\x20")));
    QVERIFY(!gbk::isValid(QByteArray("\xD6"))); // a lead byte alone
    QVERIFY(gbk::isValid(QByteArray("plain")));
}

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
