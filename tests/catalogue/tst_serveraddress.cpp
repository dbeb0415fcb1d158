#include "catalogue/ServerAddress.h"

#include <QTest>

class TestServerAddress : public QObject
{
    Q_OBJECT
private slots:
    void baseAddresses_data();
    void baseAddresses();
};

void TestServerAddress::baseAddresses_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("bases");
    const QString configured = QStringLiteral("http://configured.example/ku/");
    QTest::newRow("no setting") << QString() << QStringList{configured};
    QTest::newRow("one") << "http://a.example/ku" << QStringList{"http://a.example/ku/"};
    QTest::newRow("two, either semicolon")
        << QStringLiteral("http://a.example/；http://b.example/")
        << QStringList{"http://a.example/", "http://b.example/"};
    // 250 bytes of addresses and the start of another: the settings reader kept 254 bytes,
    // and the fragment "http://127.0.0.1:33" is never contacted.
    const QString full = QStringLiteral("http://a.example/") + QString(200, QLatin1Char('x')) +
                         QStringLiteral("/;http://b.example/ku/;");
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

QTEST_GUILESS_MAIN(TestServerAddress)
#include "tst_serveraddress.moc"
