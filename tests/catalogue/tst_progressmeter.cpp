/*
 * Checks the text line ProgressMeter builds from bytes received, total bytes and elapsed
 * milliseconds. Its constructor takes the size already present for a continued download, or -1 for
 * a fresh one. The rows show how the speed and the remaining time are derived and rounded.
 */
#include "core/net/ProgressMeter.h"

#include <QTest>

class TestProgressMeter : public QObject
{
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
};

void TestProgressMeter::lines_data()
{
    QTest::addColumn<qint64>("alreadyThere"); // -1: a fresh download
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("line");
    constexpr qint64 MB = 1024 * 1024;
    // With no total and no time, only the byte count appears: no speed and no estimate.
    QTest::newRow("at the start") << qint64(-1) << qint64(0) << qint64(0) << qint64(0)
                                  << QStringLiteral("已接收 0 字节");
    // 1 MB in 1000 ms is 1 MB/s. 63 MB remain, which is 63 s, shown as about 1 minute.
    QTest::newRow("63 s left is about one minute")
        << qint64(0) << qint64(1 * MB) << qint64(64 * MB) << qint64(1000)
        << QStringLiteral("已接收 1.0 MB / 64.0 MB，1.0 MB/秒，约剩 1 分钟");
    // 90 MB left at 1 MB/s is 90 s, shown as 2 minutes, so exactly half a minute rounds up.
    QTest::newRow("90 s left is about two minutes")
        << qint64(0) << qint64(1 * MB) << qint64(91 * MB) << qint64(1000)
        << QStringLiteral("已接收 1.0 MB / 91.0 MB，1.0 MB/秒，约剩 2 分钟");
    // 10 MB left at 1 MB/s is 10 s. Under a minute stays in seconds.
    QTest::newRow("seconds under a minute")
        << qint64(0) << qint64(1 * MB) << qint64(11 * MB) << qint64(1000)
        << QStringLiteral("已接收 1.0 MB / 11.0 MB，1.0 MB/秒，约剩 10 秒");
    // A continued part: shown as received, but the speed is this run's bytes only.
    QTest::newRow("continued part, at once") << qint64(50 * MB) << qint64(50 * MB)
                                             << qint64(100 * MB) << qint64(0)
                                             << QStringLiteral("已接收 50.0 MB / 100.0 MB");
    // This run received 52 − 50 = 2 MB in 2000 ms, which is 1 MB/s. The remaining 48 MB then takes
    // 48 s. Counting all 52 MB would overstate the speed.
    QTest::newRow("continued part, speed of this run")
        << qint64(50 * MB) << qint64(52 * MB) << qint64(100 * MB) << qint64(2000)
        << QStringLiteral("已接收 52.0 MB / 100.0 MB，1.0 MB/秒，约剩 48 秒");
}

void TestProgressMeter::lines()
{
    QFETCH(qint64, alreadyThere);
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(qint64, ms);
    QFETCH(QString, line);
    // The meter is built with the bytes already there, so it can subtract them from received when
    // working out the speed.
    ProgressMeter meter(alreadyThere);
    QCOMPARE(meter.lineAt(received, total, ms), line);
}

QTEST_GUILESS_MAIN(TestProgressMeter)
#include "tst_progressmeter.moc"
