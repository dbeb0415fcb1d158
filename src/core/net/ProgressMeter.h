#pragma once

#include <QElapsedTimer>
#include <QString>

// What a download has done, for people: "已接收 1.2 MB / 3.4 MB，512.0 KB/秒，约剩 5 秒".
// The speed counts the bytes of this run only, not a part continued from an earlier one.
class ProgressMeter
{
public:
    // `alreadyThere`: the bytes of a part an earlier run left, which this run continues.
    explicit ProgressMeter(qint64 alreadyThere = -1) : m_first(alreadyThere) { m_clock.start(); }

    // `received` of `total` (-1 or 0: unknown).
    QString line(qint64 received, qint64 total) { return lineAt(received, total, m_clock.elapsed()); }
    // The same, `ms` milliseconds after the meter started.
    QString lineAt(qint64 received, qint64 total, qint64 ms);

private:
    QElapsedTimer m_clock;
    qint64 m_first = -1; // received at the first report
};
