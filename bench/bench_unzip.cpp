// Unpacking and installing a 20 MB, 2,000-file library archive, next to bsdtar and
// curl + bsdtar on the same archive from the same loopback server.
#include "BenchUtil.h"
#include "FreePort.h"
#include "ZipWriter.h"
#include "core/net/HttpTransfer.h"
#include "core/archive/Unzip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Seven runs per side; once sorted, element 3 is the median.
constexpr int kRuns = 7;

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString library = dir.filePath(QStringLiteral("BigLib"));
    bench::makeLibrary(library);
    const QString served = dir.filePath(QStringLiteral("served"));
    QDir().mkpath(served);
    const QString zip = served + QStringLiteral("/BigLib.zip");
    // Every archive entry starts with BigLib/; if writing fails, nothing is measured and the exit
    // status is 1.
    if (!zipwriter::writeFolder(library, QStringLiteral("BigLib/"), zip).ok)
        return 1;
    std::printf("archive: 2000 files, %.1f MB packed\n", QFileInfo(zip).size() / 1e6);

    const QString target = dir.filePath(QStringLiteral("ThirdParty"));
    // The target is emptied before every timed run, so each side unpacks into an empty folder.
    const auto fresh = [&] {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
    };

    std::printf("unpack alone:\n");
    double ours = 0, reference = 0;
    {
        std::vector<double> a, b;
        for (int i = 0; i < kRuns; ++i) {
            fresh();
            // medianMs(1, …) times a single call; the median over kRuns comes from the sort below,
            // and the runs alternate between ours and bsdtar.
            a.push_back(bench::medianMs(1, [&] { unzip::unzipFile(zip, target); }));
            fresh();
            b.push_back(bench::medianMs(1, [&] {
                bench::run(QStringLiteral("bsdtar"), {"-xf", zip, "-C", target});
            }));
        }
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ours = a[a.size() / 2];
        reference = b[b.size() / 2];
    }
    bench::report("Corvalen unzip (median)", ours);
    bench::report("bsdtar -xf (median)", reference);
    bench::ratio("ratio (aim: within 1.2x)", ours, reference);

    std::printf("install from loopback:\n");
    // The port is chosen up front for http.server's command line, and the 700 ms pause gives the
    // server time to bind.
    const quint16 port = bench::freePort();
    QProcess server;
    server.start(QStringLiteral("python3"), {"-m", "http.server", "--bind", "127.0.0.1",
                                             "--directory", served, QString::number(port)});
    server.waitForStarted();
    QThread::msleep(700);
    const QString url = QStringLiteral("http://127.0.0.1:%1/BigLib.zip").arg(port);
    // Both sides download to this same path in the Wenjian folder, which is created once.
    const QString download = dir.filePath(QStringLiteral("Wenjian/BigLib.zip"));
    QDir().mkpath(QFileInfo(download).path());
    QNetworkAccessManager manager;
    {
        std::vector<double> a, b;
        for (int i = 0; i < kRuns; ++i) {
            fresh();
            a.push_back(bench::medianMs(1, [&] {
                // Default options; unzip runs only when the transfer reports ok.
                http::Transfer transfer(manager, QUrl(url), download, http::Options{});
                if (http::runBlocking(transfer).ok)
                    unzip::unzipFile(download, target);
            }));
            fresh();
            b.push_back(bench::medianMs(1, [&] {
                bench::run(QStringLiteral("curl"), {"-s", "-o", download, url});
                bench::run(QStringLiteral("bsdtar"), {"-xf", download, "-C", target});
            }));
        }
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ours = a[a.size() / 2];
        reference = b[b.size() / 2];
    }
    // The server is stopped after both loops and before the results are printed.
    server.kill();
    server.waitForFinished();
    bench::report("Corvalen download + unzip (median)", ours);
    bench::report("curl -o + bsdtar -xf (median)", reference);
    bench::ratio("ratio (aim: within 1.2x)", ours, reference);
    return 0;
}
