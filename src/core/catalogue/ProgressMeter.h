#pragma once

#include <QElapsedTimer>
#include <QString>

// What a download has done, for people: "已接收 1.2 MB / 3.4 MB，512.0 KB/秒，约剩 5 秒".
// The speed counts the bytes of this run only, not a part continued from an earlier one.
class ProgressMeter
{
public:
    ProgressMeter() { m_clock.start(); }

    // `received` of `total` (-1 or 0: unknown).
    QString line(qint64 received, qint64 total);

private:
    QElapsedTimer m_clock;
    qint64 m_first = -1; // received at the first report
};
