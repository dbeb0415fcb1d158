// Start-up to the main window shown, next to a bare Qt window program. Each start is a
// new process (this program started again with "corvalen" or "bare"), timed from the
// start of the process until the window has been exposed.
#include "BenchUtil.h"
#include "mainwindow/Form1.h"
#include "settings/TextCodec.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

int showAndQuit(QWidget& window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    return 0;
}

double medianStartMs(const QString& self, const QString& mode, const QString& programFolder)
{
    return bench::medianMs(11, [&] { bench::run(self, {mode, programFolder}); });
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 3) {
        QApplication app(argc, argv);
        if (qstrcmp(argv[1], "bare") == 0) {
            QMainWindow window;
            window.setWindowTitle(QStringLiteral("bare"));
            window.resize(703, 597);
            return showAndQuit(window);
        }
        Form1 window(QString::fromLocal8Bit(argv[2]));
        window.load();
        return showAndQuit(window);
    }
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // A program folder as installed, a small Varnoa installation and a catalogue on a
    // loopback server, so the start-up fetch runs its whole successful path.
    QDir().mkpath(dir.filePath(QStringLiteral("Halvik/ku/Wenjian")));
    QDir().mkpath(dir.filePath(QStringLiteral("Halvik/SkinH")));
    QDir().mkpath(dir.filePath(
        QStringLiteral("V/resources/app/src/boards/default/uno/libraries/ThirdParty/A")));
    QDir().mkpath(dir.filePath(QStringLiteral("served")));
    QFile catalogue(dir.filePath(QStringLiteral("served/KU.txt")));
    catalogue.open(QIODevice::WriteOnly);
    catalogue.write(
        gbk::encode(QStringLiteral("版本号：1.0\r\n公告：欢迎\r\n[A] \r\n库名=A\r\n库版本=1\r\n")));
    catalogue.close();
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess server;
    server.start(QStringLiteral("python3"),
                 {"-m", "http.server", "--bind", "127.0.0.1", "--directory",
                  dir.filePath(QStringLiteral("served")), QString::number(port)});
    server.waitForStarted();
    QThread::msleep(700);
    QFile settings(dir.filePath(QStringLiteral("Halvik/config.ini")));
    settings.open(QIODevice::WriteOnly);
    settings.write(QStringLiteral("[Halvik]\r\nbanben=1.0\r\nvarnoa=%1\r\nKuliebiao=uno\r\nkuDizhi="
                                  "http://127.0.0.1:%2/\r\n")
                       .arg(dir.filePath(QStringLiteral("V/Varnoa.exe")))
                       .arg(port)
                       .toLocal8Bit());
    settings.close();
    const QString self = QCoreApplication::applicationFilePath();
    std::printf("start-up to window shown (%s):\n", qgetenv("QT_QPA_PLATFORM").constData());
    const double bare = medianStartMs(self, QStringLiteral("bare"), dir.path());
    const double ours = medianStartMs(self, QStringLiteral("corvalen"), dir.path());
    server.kill();
    server.waitForFinished();
    bench::report("bare Qt window (median of 11)", bare);
    bench::report("Corvalen main window (median of 11)", ours);
    bench::ratio("ratio", ours, bare);
    return 0;
}
