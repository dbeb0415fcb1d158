// CPU used by the main window doing nothing: with an announcement that fits (nothing
// moves) and with one that scrolls. The window runs in a child process (this program
// started again with "window"); its user and system time are read from /proc over 10 s.
#include "gui/mainwindow/Form1.h"
#include "core/settings/TextCodec.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

// User plus system time of a process, in clock ticks.
long long cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command name (which may hold blanks) start after its ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

void makeProgram(const QString& folder, const QString& announcement, quint16 port)
{
    const QDir dir(folder);
    QDir().mkpath(dir.filePath(QStringLiteral("Halvik/ku/Wenjian")));
    QDir().mkpath(dir.filePath(QStringLiteral("Halvik/SkinH")));
    QString text = QStringLiteral("版本号：1.0\r\n公告：%1\r\n").arg(announcement);
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("[库%1] \r\n库名=库%1\r\n库版本=1\r\n").arg(i);
    QFile cache(dir.filePath(QStringLiteral("Halvik/ku/Ku.txt")));
    cache.open(QIODevice::WriteOnly);
    cache.write(gbk::encode(text));
    QFile settings(dir.filePath(QStringLiteral("Halvik/config.ini")));
    settings.open(QIODevice::WriteOnly);
    settings.write(QStringLiteral("[Halvik]\r\nbanben=1.0\r\nkuDizhi=http://127.0.0.1:%1/\r\n")
                       .arg(port)
                       .toLocal8Bit());
}

// Percent of one core the window used over `seconds`, after it settled.
double idlePercent(const QString& self, const QString& folder, int seconds)
{
    QProcess window;
    window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    window.start(self, {QStringLiteral("window"), folder});
    if (!window.waitForStarted())
        return -1;
    QThread::sleep(3); // start-up and the first frames
    const long long before = cpuTicks(window.processId());
    QThread::sleep(static_cast<unsigned long>(seconds));
    const long long after = cpuTicks(window.processId());
    window.kill();
    window.waitForFinished();
    if (before < 0 || after < 0)
        return -1;
    return 100.0 * static_cast<double>(after - before) /
           (static_cast<double>(sysconf(_SC_CLK_TCK)) * seconds);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "window") == 0) {
        QApplication app(argc, argv);
        Form1 window(QString::fromLocal8Bit(argv[2]));
        window.load();
        window.show();
        return app.exec();
    }
    QCoreApplication app(argc, argv);
    QTcpServer silent; // takes the catalogue request and never answers
    silent.listen(QHostAddress::LocalHost, 0);
    const QString self = QCoreApplication::applicationFilePath();
    std::printf("CPU of the idle main window over 10 s (%s):\n",
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "default platform"
                                                     : qgetenv("QT_QPA_PLATFORM").constData());
    const struct
    {
        const char* what;
        QString announcement;
        const char* aim;
    } cases[] = {{"announcement that fits", QStringLiteral("欢迎"), "0 %"},
                 {"announcement that scrolls", QString(120, QChar(0x6B22)), "<= 0.5 %"}};
    for (const auto& c : cases) {
        QTemporaryDir dir;
        makeProgram(dir.path(), c.announcement, silent.serverPort());
        const double percent = idlePercent(self, dir.path(), 10);
        std::printf("  %-46s %8.2f %%   aim: %s\n", c.what, percent, c.aim);
    }
    return 0;
}
