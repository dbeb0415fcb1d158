// corvalen-ku build of 1,000 generated libraries (about 200 MB of sources), next to
// zip -r -X of the same folders.
#include "BenchUtil.h"
#include "core/settings/TextCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // An optional first argument sets the library count; toInt gives 0 for non-numeric text, which
    // leaves every loop empty.
    const int libraries = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    // The fixed seed 7 makes the generated sources the same on every run, so results compare
    // across builds.
    QRandomGenerator random(7);
    QByteArray text;
    // Appends lines with random block numbers until the text reaches at least 70,000 bytes; every
    // library shares this text.
    while (text.size() < 70000)
        text += "Varnoa.Arduino.block_" + QByteArray::number(random.bounded(100000)) +
                " = function () { return ''; };\n";
    // 56,000 random bytes per library stand in for a binary example file that compresses poorly.
    QByteArray binary(56000, '\0');
    for (auto& c : binary)
        c = static_cast<char>(random.bounded(256));
    qint64 total = 0;
    for (int i = 0; i < libraries; ++i) {
        // Names are zero-padded to four digits, e.g. i = 7 gives Lib0007; from 10,000 on they take
        // five digits.
        const QString name = QStringLiteral("Lib%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString folder = source + QLatin1Char('/') + name;
        QDir().mkpath(folder + QStringLiteral("/block"));
        QDir().mkpath(folder + QStringLiteral("/generator"));
        QDir().mkpath(folder + QStringLiteral("/examples"));
        // Writes one file and adds its size to the total printed below.
        const auto write = [&](const QString& path, const QByteArray& data) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(data);
            total += data.size();
        };
        write(
            folder + QStringLiteral("/readme.txt"),
            gbk::encode(
                QStringLiteral("[%1]\r\n库名=%1\r\n库版本=1.0\r\n库简介=生成的库\r\n").arg(name)));
        // The xml file takes the first 4,000 bytes of the text and the generator file takes the
        // text from byte 1000 on, so each library holds files of several sizes.
        write(folder + QLatin1Char('/') + name + QStringLiteral(".xml"), text.left(4000));
        write(folder + QStringLiteral("/block/") + name + QStringLiteral(".js"), text);
        write(folder + QStringLiteral("/generator/") + name + QStringLiteral(".js"),
              text.mid(1000));
        write(folder + QStringLiteral("/examples/demo.bin"), binary);
    }
    // header.txt sits in the source root beside the library folders and is written as UTF-8.
    QFile header(source + QStringLiteral("/header.txt"));
    header.open(QIODevice::WriteOnly);
    header.write(QStringLiteral("公告=基准测试\n版本号=1.0\n").toUtf8());
    header.close();
    std::printf("sources: %d libraries, %.0f MB\n", libraries, total / 1e6);

    const QString out = dir.filePath(QStringLiteral("out"));
    // The build writes into the same out folder on each of the three runs.
    const double ours = bench::medianMs(3, [&] {
        bench::run(QStringLiteral(CORVALEN_KU), {"build", source, out});
    });
    const QString zips = dir.filePath(QStringLiteral("zips"));
    // Each run deletes and recreates zips, then starts one zip per library from the source folder
    // so that entry paths begin with the library name; -X leaves out extra file attributes.
    const double reference = bench::medianMs(3, [&] {
        QDir(zips).removeRecursively();
        QDir().mkpath(zips);
        for (int i = 0; i < libraries; ++i) {
            const QString name = QStringLiteral("Lib%1").arg(i, 4, 10, QLatin1Char('0'));
            QProcess zip;
            zip.setWorkingDirectory(source);
            zip.setStandardOutputFile(QProcess::nullDevice());
            zip.start(
                QStringLiteral("zip"),
                {"-q", "-r", "-X", zips + QLatin1Char('/') + name + QStringLiteral(".zip"), name});
            zip.waitForFinished(-1);
        }
    });
    bench::report("corvalen-ku build (median of 3)", ours);
    bench::report("zip -r -X per library (median of 3)", reference);
    bench::ratio("ratio", ours, reference);
    return 0;
}
