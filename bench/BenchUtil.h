#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

// Median wall-clock time of `runs` calls, in milliseconds.
template <class F> double medianMs(int runs, F&& f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Runs a command to its end; false when it failed.
inline bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline void report(const char* what, double ms, const char* aim = nullptr)
{
    std::printf("  %-46s %9.2f ms%s%s\n", what, ms, aim ? "   aim: " : "", aim ? aim : "");
}

inline void ratio(const char* what, double ours, double reference)
{
    std::printf("  %-46s %9.2fx\n", what, ours / reference);
}

} // namespace bench
