// Forty PCs at eight o'clock: 40 `corvalen-cli install` processes started at once against
// nginx, which shares a 100 Mbit/s link among them (limit_rate per connection, 40 at once)
// and allows 20 requests per second (more are answered 429). All 40 must succeed with no
// library half installed. Printed: the wall time against its floor (the larger of bytes ÷
// link rate and the fewest requests ÷ the allowed rate) and the requests nginx counted
// (one address for the whole class, as behind a school's uplink)
// (429s included) against the fewest possible.
#include "BenchUtil.h"
#include "FreePort.h"
#include "ZipWriter.h"
#include "core/settings/TextCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

using bench::writeFile;

constexpr int kPcs = 40;
constexpr double kLinkBytesPerSecond = 100e6 / 8;
constexpr int kRequestsPerSecond = 20;
constexpr int kBurst = 10; // requests nginx lets through at once beyond the rate


} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString served = dir.filePath(QStringLiteral("www"));
    const QString source = dir.filePath(QStringLiteral("src/DemoLib"));
    bench::makeLibrary(source, 200, 12500); // about 2.5 MB packed
    QDir().mkpath(served);
    writeFile(source + QStringLiteral("/readme.txt"),
              gbk::encode(QStringLiteral("[DemoLib]\r\n库名=DemoLib\r\n库版本=1.0\r\n")));
    zipwriter::writeFolder(source, QStringLiteral("DemoLib/"), served + QStringLiteral("/DemoLib.zip"));
    writeFile(served + QStringLiteral("/KU.txt"),
              gbk::encode(QStringLiteral("公告：x\r\n[DemoLib] \r\n库名=DemoLib\r\n库版本=1.0\r\n")));
    const qint64 archiveBytes = QFileInfo(served + QStringLiteral("/DemoLib.zip")).size();
    const qint64 catalogueBytes = QFileInfo(served + QStringLiteral("/KU.txt")).size();

    const quint16 port = bench::freePort();
    const QString conf = dir.filePath(QStringLiteral("nginx.conf"));
    QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
    writeFile(conf, QStringLiteral(
        "daemon off;\nmaster_process off;\nworker_processes 1;\npid %1/nginx.pid;\n"
        "error_log %1/error.log;\nevents { worker_connections 512; }\n"
        "http {\n  types { text/plain txt; application/zip zip; }\n"
        "  log_format t escape=none '$status $uri';\n  access_log %1/access.log t;\n"
        "  client_body_temp_path %1/tmp; proxy_temp_path %1/tmp; fastcgi_temp_path %1/tmp;\n"
        "  uwsgi_temp_path %1/tmp; scgi_temp_path %1/tmp;\n"
        "  limit_req_zone $binary_remote_addr zone=class:1m rate=%2r/s;\n"
        "  server { listen 127.0.0.1:%3; root %4; limit_req zone=class burst=%6 nodelay;\n"
        "           limit_req_status 429; limit_rate %5; }\n}\n")
                        .arg(dir.path())
                        .arg(kRequestsPerSecond)
                        .arg(port)
                        .arg(served)
                        .arg(qint64(kLinkBytesPerSecond / kPcs))
                        .arg(kBurst)
                        .toUtf8());
    QProcess nginx;
    nginx.setProcessChannelMode(QProcess::ForwardedChannels);
    nginx.start(QStringLiteral("/usr/sbin/nginx"), {"-p", dir.path(), "-c", conf});
    for (int i = 0; i < 100; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(50))
            break;
        QThread::msleep(20);
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);

    // Forty program folders and forty Varnoa installations.
    std::vector<std::unique_ptr<QProcess>> pcs;
    QStringList thirdParties;
    for (int pc = 0; pc < kPcs; ++pc)
        thirdParties << bench::layOutPc(dir.filePath(QStringLiteral("pc%1").arg(pc)),
                                        QStringLiteral(CORVALEN_CLI), base)
                            .thirdParty;
    QElapsedTimer wall;
    wall.start();
    for (int pc = 0; pc < kPcs; ++pc) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(dir.filePath(QStringLiteral("pc%1/program/corvalen-cli").arg(pc)),
                       {"install", "DemoLib", "--board", "uno"});
        pcs.push_back(std::move(process));
    }
    int succeeded = 0, whole = 0;
    for (int pc = 0; pc < kPcs; ++pc) {
        QProcess& p = *pcs[pc];
        p.waitForFinished(-1);
        const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        succeeded += ok;
        whole += QFileInfo::exists(thirdParties[pc] + QStringLiteral("/DemoLib/readme.txt"));
        if (!ok)
            std::printf("  PC %d failed: %s\n", pc, p.readAll().constData());
    }
    const double seconds = wall.nsecsElapsed() / 1e9;
    nginx.kill();
    nginx.waitForFinished();
    int requests = 0, refused = 0;
    for (const QByteArray& line : [&] {
             QFile log(dir.filePath(QStringLiteral("access.log")));
             log.open(QIODevice::ReadOnly);
             return log.readAll().split('\n');
         }()) {
        if (line.isEmpty())
            continue;
        ++requests;
        refused += line.startsWith("429");
    }
    // Each PC needs its catalogue, the checksum list (absent here: one 404) and the archive.
    const int fewest = kPcs * 3;
    const double bytesFloor = double(kPcs) * (archiveBytes + catalogueBytes) / kLinkBytesPerSecond;
    const double requestFloor = double(fewest) / kRequestsPerSecond;
    const double floor = std::max(bytesFloor, requestFloor);
    std::printf("40 PCs, one %.1f MB library, 100 Mbit/s shared, %d requests/s allowed:\n",
                archiveBytes / 1e6, kRequestsPerSecond);
    std::printf("  %-46s %9d of %d (%d whole)\n", "installed", succeeded, kPcs, whole);
    std::printf("  %-46s %9.2f s\n", "wall time", seconds);
    std::printf("  %-46s %9.2f s\n", "floor", floor);
    bench::ratio("wall / floor (aim: <= 1.3x)", seconds, floor);
    // What this set-up allows at best: nginx gives each connection a fortieth of the link,
    // so a PC's archive takes its full share of time whenever it starts, and the last
    // archive request can be answered no sooner than the requests before it allow.
    const double lastStart = double(fewest - kBurst) / kRequestsPerSecond;
    const double best = lastStart + archiveBytes / (kLinkBytesPerSecond / kPcs);
    std::printf("  %-46s %9.2f s\n", "best possible here (last start + its download)", best);
    bench::ratio("wall / best possible", seconds, best);
    std::printf("  %-46s %9d (%d answered 429)\n", "requests nginx counted", requests, refused);
    std::printf("  %-46s %9d\n", "fewest requests", fewest);
    bench::ratio("requests / fewest (aim: <= 1.2x)", requests, fewest);
    return succeeded == kPcs ? 0 : 1;
}
