/*
 * Tests the pure functions behind the kuDizhi setting. baseAddresses falls back to the configured
 * address when the setting is empty, adds a missing trailing slash, and splits on either the ASCII
 * or the fullwidth semicolon. It also drops a last address that was cut off at the settings
 * length. settingEntries and settingFromEntries convert between the text and trimmed, non-blank
 * entries. settingProblem names text the settings file cannot store.
 */
#include "core/net/ServerAddress.h"

#include <QTest>

class TestServerAddress : public QObject
{
    Q_OBJECT
private slots:
    void baseAddresses_data();
    void baseAddresses();
    void settingEntries();
    void settingProblems_data();
    void settingProblems();
};

void TestServerAddress::baseAddresses_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("bases");
    const QString configured = QStringLiteral("http://configured.example/ku/");
    QTest::newRow("no setting") << QString() << QStringList{configured};
    // A base without a trailing slash gets one.
    QTest::newRow("one") << "http://a.example/ku" << QStringList{"http://a.example/ku/"};
    // The fullwidth ； separates addresses just like ;.
    QTest::newRow("two, either semicolon")
        << QStringLiteral("http://a.example/；http://b.example/")
        << QStringList{"http://a.example/", "http://b.example/"};
    // 250 bytes of addresses and the start of another: the settings reader kept 254 bytes,
    // and the fragment "http://127.0.0.1:33" is never contacted.
    const QString full = QStringLiteral("http://a.example/") + QString(200, QLatin1Char('x')) +
                         QStringLiteral("/;http://b.example/ku/;");
    // Appends a further address to the 240-character full string and keeps only the first 254
    // characters. The piece after the last semicolon is therefore incomplete and must not become a
    // base.
    const QString cut = (full + QStringLiteral("http://127.0.0.1:3380/")).left(254);
    QTest::newRow("cut inside its last address")
        << cut
        << QStringList{QStringLiteral("http://a.example/") + QString(200, QLatin1Char('x')) +
                           QLatin1Char('/'),
                       "http://b.example/ku/"};
}

void TestServerAddress::baseAddresses()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, bases);
    QCOMPARE(server::baseAddresses(setting, QStringLiteral("http://configured.example/ku/")),
             bases);
}

void TestServerAddress::settingEntries()
{
    // Splitting trims each entry and drops empty ones between separators. Joining writes ASCII
    // semicolons and skips blank entries.
    QCOMPARE(server::settingEntries(QStringLiteral(" E:\\ku\\ ；http://a.example/;; ")),
             (QStringList{"E:\\ku\\", "http://a.example/"}));
    QCOMPARE(server::settingFromEntries({"E:\\ku\\", " ", " http://a.example/ "}),
             QStringLiteral("E:\\ku\\;http://a.example/"));
}

void TestServerAddress::settingProblems_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("problem"); // part of it; empty: fine
    QTest::newRow("plain") << "E:\\ku\\;http://a.example/" << "";
    QTest::newRow("Chinese folder") << QStringLiteral("D:\\课堂\\ku\\") << "";
    // A character outside GBK cannot be saved, because the settings file holds GBK text.
    QTest::newRow("a character GBK lacks")
        << QStringLiteral("D:\\\U0001F600\\ku\\") << QStringLiteral("无法保存到设置文件");
    // 253 characters is already too long for what the settings file keeps.
    QTest::newRow("too long") << QString(253, QLatin1Char('x')) << QStringLiteral("请减少地址");
}

void TestServerAddress::settingProblems()
{
    QFETCH(QString, setting);
    QFETCH(QString, problem);
    const QString found = server::settingProblem(setting);
    // An empty expected problem requires an empty result. Otherwise the result must contain the
    // given fragment.
    QCOMPARE(found.isEmpty(), problem.isEmpty());
    QVERIFY2(found.contains(problem), qPrintable(found));
}

QTEST_GUILESS_MAIN(TestServerAddress)
#include "tst_serveraddress.moc"
