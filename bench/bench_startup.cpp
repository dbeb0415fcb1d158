// Start-up to the main window shown with its cached network list filled, next to a bare
// Qt window program (a list and a line of Chinese text), while the library server accepts
// the connection and never answers: 1,000 libraries, and 10,000 with 1,000 installed.
// Each start is a new process (this program started again with "corvalen" or "bare"),
// timed from the start of the process until the window has been exposed.
#include "BenchUtil.h"
#include "gui/catalogue/LibraryListModel.h"
#include "gui/mainwindow/Form1.h"
#include "core/settings/TextCodec.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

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

// A program folder as installed, a small Varnoa installation with `installed` libraries in
// board uno, a cached catalogue of `libraries`, and settings naming `port` as the server.
void makeProgram(const QString& folder, int libraries, int installed, quint16 port,
                 int descriptionRepeats = 1)
{
    const QDir dir(folder);
    QDir().mkpath(dir.filePath(QStringLiteral("Halvik/ku/Wenjian")));
    QDir().mkpath(dir.filePath(QStringLiteral("Halvik/SkinH")));
    const QString thirdParty =
        dir.filePath(QStringLiteral("V/resources/app/src/boards/default/uno/libraries/ThirdParty"));
    QDir().mkpath(thirdParty);
    QString text = QStringLiteral("版本号：1.0\r\n公告：欢迎\r\n");
    const QString description =
        QStringLiteral("第%1个库的简介，长度和真实的差不多。").repeated(descriptionRepeats);
    for (int i = 0; i < libraries; ++i)
        text +=
            QStringLiteral("[库%1] \r\n库名=库%1\r\n作者=作者%1\r\n库版本=1.%1\r\n适用板卡=Arduino "
                           "UNO、ESP32\r\n库简介=%2\r\n")
                .arg(i)
                .arg(description.arg(i));
    QFile cache(dir.filePath(QStringLiteral("Halvik/ku/Ku.txt")));
    cache.open(QIODevice::WriteOnly);
    cache.write(gbk::encode(text));
    cache.close();
    for (int i = 0; i < installed; ++i) {
        const QString name = QStringLiteral("库%1").arg(i * (libraries / installed));
        QDir().mkpath(thirdParty + QLatin1Char('/') + name);
        QFile readme(thirdParty + QLatin1Char('/') + name + QStringLiteral("/readme.txt"));
        readme.open(QIODevice::WriteOnly);
        readme.write(gbk::encode(QStringLiteral("[%1]\r\n库名=%1\r\n库版本=1.0\r\n").arg(name)));
    }
    QFile settings(dir.filePath(QStringLiteral("Halvik/config.ini")));
    settings.open(QIODevice::WriteOnly);
    settings.write(QStringLiteral("[Halvik]\r\nbanben=1.0\r\nvarnoa=%1\r\nKuliebiao=uno\r\nkuDizhi="
                                  "http://127.0.0.1:%2/\r\n")
                       .arg(dir.filePath(QStringLiteral("V/Varnoa.exe")))
                       .arg(port)
                       .toLocal8Bit());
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
            auto* client = new QWidget(&window);
            auto* layout = new QVBoxLayout(client);
            layout->addWidget(new QLabel(QStringLiteral("公告：欢迎使用")));
            auto* list = new QListWidget;
            for (int i = 0; i < 20; ++i)
                list->addItem(QStringLiteral("库%1").arg(i));
            layout->addWidget(list);
            window.setCentralWidget(client);
            return showAndQuit(window);
        }
        Form1 window(QString::fromLocal8Bit(argv[2]));
        window.load(startup::BoardListing::AfterFirstFrame); // as the program starts
        if (window.List2->count() == 0)
            return 2; // the cached list must be there when the window shows
        if (qstrcmp(argv[1], "settled") == 0) { // shown, the board listed, then a while
            window.show();
            QTest::qWait(500);
            return window.List3->count() > 0 ? 0 : 3;
        }
        return showAndQuit(window);
    }
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    const QString self = QCoreApplication::applicationFilePath();
    std::printf("start-up to window shown (%s):\n", qgetenv("QT_QPA_PLATFORM").constData());
    const double bare = medianStartMs(self, QStringLiteral("bare"), QString());
    bench::report("bare Qt window with a list and a line of Chinese text (median of 11)", bare);
    for (const auto& [libraries, installed] : {std::pair{1000, 1}, std::pair{10000, 1000}}) {
        QTemporaryDir dir;
        makeProgram(dir.path(), libraries, installed, silent.serverPort());
        if (!bench::run(self, {QStringLiteral("corvalen"), dir.path()})) {
            std::printf("  the window did not show its cached list at once\n");
            return 1;
        }
        const double ours = medianStartMs(self, QStringLiteral("corvalen"), dir.path());
        bench::report(QStringLiteral("Corvalen, %1 libraries cached, %2 installed, silent server "
                                     "(median of 11)")
                          .arg(libraries)
                          .arg(installed)
                          .toUtf8()
                          .constData(),
                      ours);
        bench::ratio("ratio", ours, bare);
    }
#ifdef __linux__
    // Peak memory of the shown window, settled (board listed), with a 60 MB catalogue
    // against the same window with a small one.
    std::printf("peak memory of the shown window:\n");
    long small = 0;
    for (const auto& [libraries, repeats] : {std::pair{1000, 1}, std::pair{40000, 35}}) {
        QTemporaryDir dir;
        makeProgram(dir.path(), libraries, 1000, silent.serverPort(), repeats);
        const qint64 size = QFileInfo(dir.filePath(QStringLiteral("Halvik/ku/Ku.txt"))).size();
        const bench::Measured run = bench::measure(self, {QStringLiteral("settled"), dir.path()});
        std::printf("  %-46s %9.1f MiB%s\n",
                    QStringLiteral("catalogue of %1 libraries, %2 MB")
                        .arg(libraries)
                        .arg(size / 1e6, 0, 'f', 1)
                        .toUtf8()
                        .constData(),
                    run.peakKiB / 1024.0, run.ok ? "" : " (FAILED)");
        if (libraries == 1000) {
            small = run.peakKiB;
            continue;
        }
        std::printf("  %-46s %9.2fx   aim: <= 2x\n", "the catalogue's share, to its size",
                    (run.peakKiB - small) * 1024.0 / size);
    }
#endif
    return 0;
}
