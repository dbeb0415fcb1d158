// corvalen-cli install, black-box: the whole verified install (catalogue and checksum list,
// download, check, staged unpack, swap, kept copy, install record) of the 20 MB /
// 2,000-file benchmark archive from a loopback server, next to curl + bsdtar + sync -f on
// the same archive from the same server; and the time and peak memory of installing a
// 300 MB archive, next to theirs.
#include "BenchUtil.h"
#include "FreePort.h"
#include "ZipWriter.h"
#include "core/settings/TextCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

using bench::writeFile;

// Seven runs per side, so after sorting, element 3 (7 / 2) is the median.
constexpr int kRuns = 7;


} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString served = dir.filePath(QStringLiteral("served"));
    // Builds a generated library folder under src, zips it into the served folder with every entry
    // under "name/", then deletes the source folder so only the archive stays; returns the archive
    // path.
    const auto pack = [&](const QString& name, int files, int binaryBytes) {
        const QString folder = dir.filePath(QStringLiteral("src/") + name);
        bench::makeLibrary(folder, files, binaryBytes);
        const QString zip = served + QLatin1Char('/') + name + QStringLiteral(".zip");
        QDir().mkpath(served);
        zipwriter::writeFolder(folder, name + QLatin1Char('/'), zip);
        QDir(folder).removeRecursively();
        return zip;
    };
    // The file count and byte count go to bench::makeLibrary; the sizes printed next are of the
    // archives the runs actually fetch.
    const QString small = pack(QStringLiteral("BigLib"), 2000, 12500);
    const QString huge = pack(QStringLiteral("HugeLib"), 300, 1250000);
    std::printf("archives: 2000 files %.1f MB; 300 files %.1f MB\n", QFileInfo(small).size() / 1e6,
                QFileInfo(huge).size() / 1e6);
    // The catalogue is served as KU.txt, encoded with gbk::encode and with CR LF line ends, and
    // lists both libraries so the CLI can find either one by name.
    writeFile(served + QStringLiteral("/KU.txt"),
              gbk::encode(QStringLiteral("公告：x\r\n[BigLib] \r\n库名=BigLib\r\n库版本=1.0\r\n"
                                         "[HugeLib] \r\n库名=HugeLib\r\n库版本=1.0\r\n")));
    // The checksum list, as a server normally has one: every archive is verified.
    QProcess sums;
    // sha256sum runs inside the served folder so the list names the files by bare name, the same
    // paths the server exposes.
    sums.setWorkingDirectory(served);
    sums.setStandardOutputFile(served + QStringLiteral("/KU.sha256"));
    sums.start(QStringLiteral("sha256sum"), {QStringLiteral("KU.txt"), QStringLiteral("BigLib.zip"),
                                            QStringLiteral("HugeLib.zip")});
    // Waiting with -1 has no timeout; if the tool cannot run or exits nonzero, the benchmark stops
    // with status 1, because the installs below are meant to run against a checksum list.
    if (!sums.waitForFinished(-1) || sums.exitCode() != 0) {
        std::printf("sha256sum failed\n");
        return 1;
    }

    // The port is chosen up front because python's http.server is given it on its command line.
    const quint16 port = bench::freePort();
    QProcess server;
    server.start(QStringLiteral("python3"), {"-m", "http.server", "--bind", "127.0.0.1",
                                             "--directory", served, QString::number(port)});
    server.waitForStarted();
    // waitForStarted only means the process was launched; the 700 ms pause gives the server time
    // to bind before the first request.
    QThread::msleep(700);
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    // A program folder with its data folder, and a Varnoa with the board uno.
    const bench::Pc pc = bench::layOutPc(dir.path(), QStringLiteral(CORVALEN_CLI), base);
    const QString& program = pc.program;
    const QString& cli = pc.cli;
    const QString& thirdParty = pc.thirdParty;
    const QString reference = dir.filePath(QStringLiteral("reference"));
    const QString download = dir.filePath(QStringLiteral("download.zip"));
    // Returns the machine to its state before an install: it removes the installed folder, the
    // Huishou folder, the Wenjian archive for this library, the reference folder's contents and
    // the curl download, so no run gains from files an earlier run left.
    const auto fresh = [&](const QString& library) {
        QDir(thirdParty + QLatin1Char('/') + library).removeRecursively();
        QDir(program + QStringLiteral("/Halvik/ku/Huishou")).removeRecursively();
        QFile::remove(program + QStringLiteral("/Halvik/ku/Wenjian/") + library +
                      QStringLiteral(".zip"));
        QDir(reference).removeRecursively();
        QDir().mkpath(reference);
        QFile::remove(download);
        // Each run starts with nothing left to flush: the deletions above are not its cost.
        bench::run(QStringLiteral("sync"), {});
    };
    // Times the whole CLI process, from start to exit, installing one library for board uno.
    const auto ours = [&](const QString& library) {
        fresh(library);
        return bench::measure(cli, {QStringLiteral("install"), library, QStringLiteral("--board"),
                                    QStringLiteral("uno")});
    };
    // The time is the sum of three separate processes; peak memory is the larger of curl's and
    // bsdtar's, and ok needs all three to succeed.
    const auto theirs = [&](const QString& library) {
        fresh(library);
        const bench::Measured got =
            bench::measure(QStringLiteral("curl"),
                           {"-s", "-o", download, base + library + QStringLiteral(".zip")});
        const bench::Measured unpacked =
            bench::measure(QStringLiteral("bsdtar"), {"-xf", download, "-C", reference});
        const bench::Measured synced = bench::measure(QStringLiteral("sync"), {"-f", reference});
        return bench::Measured{got.ms + unpacked.ms + synced.ms,
                               std::max(got.peakKiB, unpacked.peakKiB),
                               got.ok && unpacked.ok && synced.ok};
    };

    std::printf("install of the 20 MB archive from loopback (process start to end):\n");
    std::vector<double> a, b;
    // Each iteration runs ours and then theirs back to back, so both face the same server; a
    // failed install (nonzero exit, or sub0/file0.js absent) ends the program with 1 before any
    // timing is reported.
    for (int i = 0; i < kRuns; ++i) {
        const bench::Measured mine = ours(QStringLiteral("BigLib"));
        if (!mine.ok || !QFileInfo::exists(thirdParty + QStringLiteral("/BigLib/sub0/file0.js"))) {
            std::printf("  corvalen-cli install failed\n");
            return 1;
        }
        a.push_back(mine.ms);
        b.push_back(theirs(QStringLiteral("BigLib")).ms);
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    bench::report("corvalen-cli install (median)", a[a.size() / 2]);
    bench::report("curl -o + bsdtar -xf + sync -f (median)", b[b.size() / 2]);
    // ratio is given ours first and the reference second.
    bench::ratio("ratio (aim: within 1.1x)", a[a.size() / 2], b[b.size() / 2]);

    // Alternating, medians: a run's writes are still being flushed while the next starts.
    std::printf("300 MB archive (median of 3, alternating):\n");
    std::vector<double> hugeMine, hugeTheirs;
    // Peak memory is the largest over the three runs on each side, not a median.
    long mineKiB = 0, theirsKiB = 0;
    bool installed = true;
    for (int i = 0; i < 3; ++i) {
        const bench::Measured mine = ours(QStringLiteral("HugeLib"));
        const bench::Measured reference300 = theirs(QStringLiteral("HugeLib"));
        // A failure in any one of the three runs marks the 300 MB result FAILED and makes the exit
        // status 1.
        installed = installed && mine.ok;
        hugeMine.push_back(mine.ms);
        hugeTheirs.push_back(reference300.ms);
        mineKiB = std::max(mineKiB, mine.peakKiB);
        theirsKiB = std::max(theirsKiB, reference300.peakKiB);
    }
    std::sort(hugeMine.begin(), hugeMine.end());
    std::sort(hugeTheirs.begin(), hugeTheirs.end());
    // With three sorted runs, index 1 is the median.
    std::printf("  %-46s %9.1f MiB (%s, %.0f ms)   aim: 64 MiB\n", "corvalen-cli install",
                mineKiB / 1024.0, installed ? "installed" : "FAILED", hugeMine[1]);
    std::printf("  %-46s %9.1f MiB (%.0f ms)\n", "curl, bsdtar, sync (largest of the three)",
                theirsKiB / 1024.0, hugeTheirs[1]);
    bench::ratio("time ratio (aim: within 1.2x)", hugeMine[1], hugeTheirs[1]);
    // The server is killed and waited for before exit, so the python process does not outlive the
    // benchmark.
    server.kill();
    server.waitForFinished();
    return installed ? 0 : 1;
}
