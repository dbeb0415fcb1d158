#pragma once

#include "core/settings/TextCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#ifdef __linux__
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
extern char** environ;
#endif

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

// Writes a file, making its folder first.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// One PC of a classroom below `root`: a program folder holding a copy of corvalen-cli and
// its data folder, whose settings name the Varnoa installation beside it (with the board
// uno) and the library server `kuDizhi`.
struct Pc
{
    QString root, program, cli, varnoa, board, thirdParty;
};

inline Pc layOutPc(const QString& root, const QString& cliBinary, const QString& kuDizhi)
{
    Pc pc;
    pc.root = root;
    pc.program = root + QStringLiteral("/program");
    pc.cli = pc.program + QStringLiteral("/corvalen-cli");
    pc.varnoa = root + QStringLiteral("/varnoa");
    pc.board = pc.varnoa + QStringLiteral("/resources/app/src/boards/default/uno");
    pc.thirdParty = pc.board + QStringLiteral("/libraries/ThirdParty");
    QDir().mkpath(pc.program + QStringLiteral("/Halvik/ku/Wenjian"));
    QFile::copy(cliBinary, pc.cli);
    writeFile(pc.varnoa + QStringLiteral("/Varnoa.exe"), "#!/bin/sh\n");
    writeFile(pc.varnoa + QStringLiteral("/resources/app/src/sw-config.json"), "{}");
    QDir().mkpath(pc.thirdParty);
    writeFile(pc.program + QStringLiteral("/Halvik/config.ini"),
              gbk::encode(QStringLiteral("[Halvik]\r\nbanben=1.0\r\nvarnoa=%1/Varnoa.exe\r\n"
                                         "kuDizhi=%2\r\n")
                              .arg(pc.varnoa, kuDizhi)));
    return pc;
}

inline void report(const char* what, double ms, const char* aim = nullptr)
{
    std::printf("  %-46s %9.2f ms%s%s\n", what, ms, aim ? "   aim: " : "", aim ? aim : "");
}

inline void ratio(const char* what, double ours, double reference)
{
    std::printf("  %-46s %9.2fx\n", what, ours / reference);
}

#ifdef __linux__
struct Measured
{
    double ms = 0;
    long peakKiB = 0; // largest resident set of the process
    bool ok = false;
};

// Runs a program to its end (its output to /dev/null), with its wall-clock time and its
// peak memory (Linux).
inline Measured measure(const QString& program, const QStringList& args)
{
    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString& arg : args)
        storage.push_back(arg.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    Measured result;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return result;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    result.peakKiB = usage.ru_maxrss;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

#endif

// A library folder of `files` files: every fifth source-like text of about 9 KB (compresses
// well), the others `binaryBytes` of random bytes (do not).
inline void makeLibrary(const QString& folder, int files = 2000, int binaryBytes = 12500)
{
    QRandomGenerator random(42);
    for (int i = 0; i < files; ++i) {
        const bool text = i % 5 == 0;
        const QString path = QStringLiteral("%1/sub%2/file%3.%4")
                                 .arg(folder)
                                 .arg(i % 40)
                                 .arg(i)
                                 .arg(text ? "js" : "bin");
        QDir().mkpath(QFileInfo(path).path());
        QByteArray data;
        if (text) {
            while (data.size() < 9000)
                data += "Varnoa.Arduino.block_" + QByteArray::number(random.bounded(100000)) +
                        " = function () { return '';};\n";
        } else {
            data.resize(binaryBytes);
            random.fillRange(reinterpret_cast<quint32*>(data.data()), binaryBytes / 4);
        }
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(data);
    }
}

} // namespace bench
