// Start-up to the main window shown with its cached network list filled, next to a bare
// Qt window program, while the library server accepts the connection and never answers.
// Each start is a new process (this program started again with "corvalen" or "bare"),
// timed from the start of the process until the window has been exposed.
#include "BenchUtil.h"
#include "mainwindow/Form1.h"
#include "settings/TextCodec.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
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
        if (window.List2->count() != 1000)
            return 2; // the cached list must be there when the window shows
        return showAndQuit(window);
    }
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // A program folder as installed, a small Varnoa installation, a cached catalogue of
    // 1,000 libraries, and a server that takes the connection but never answers (nothing
    // ever accepts it: the kernel's backlog holds it).
    QDir().mkpath(dir.filePath(QStringLiteral("Halvik/ku/Wenjian")));
    QDir().mkpath(dir.filePath(QStringLiteral("Halvik/SkinH")));
    QDir().mkpath(dir.filePath(
        QStringLiteral("V/resources/app/src/boards/default/uno/libraries/ThirdParty/A")));
    QString text = QStringLiteral("版本号：1.0\r\n公告：欢迎\r\n");
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("[库%1] \r\n库名=库%1\r\n库版本=1\r\n").arg(i);
    QFile cache(dir.filePath(QStringLiteral("Halvik/ku/Ku.txt")));
    cache.open(QIODevice::WriteOnly);
    cache.write(gbk::encode(text));
    cache.close();
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    QFile settings(dir.filePath(QStringLiteral("Halvik/config.ini")));
    settings.open(QIODevice::WriteOnly);
    settings.write(QStringLiteral("[Halvik]\r\nbanben=1.0\r\nvarnoa=%1\r\nKuliebiao=uno\r\nkuDizhi="
                                  "http://127.0.0.1:%2/\r\n")
                       .arg(dir.filePath(QStringLiteral("V/Varnoa.exe")))
                       .arg(silent.serverPort())
                       .toLocal8Bit());
    settings.close();
    const QString self = QCoreApplication::applicationFilePath();
    std::printf("start-up to window shown (%s):\n", qgetenv("QT_QPA_PLATFORM").constData());
    if (!bench::run(self, {QStringLiteral("corvalen"), dir.path()})) {
        std::printf("  the window did not show its cached list at once\n");
        return 1;
    }
    const double bare = medianStartMs(self, QStringLiteral("bare"), dir.path());
    const double ours = medianStartMs(self, QStringLiteral("corvalen"), dir.path());
    bench::report("bare Qt window (median of 11)", bare);
    bench::report("Corvalen main window, cached list, silent server (median of 11)", ours);
    bench::ratio("ratio", ours, bare);
    return 0;
}
