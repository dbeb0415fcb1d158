// Forty PCs made to match one lesson: 40 Varnoa installations, each first synced to the
// class set from an offline kit, then drifted at random (libraries missing, files changed,
// another version put in by hand, libraries left from last term), then synced again with
// `corvalen-cli set sync KIT/<set> --from KIT --prune`, one PC after another, no network.
// Printed: the time per PC; and checked: every PC matches the set afterwards, nothing
// outside the board's folder changed, every pruned library is in the recycle folder or the
// trash.
#include "BenchUtil.h"
#include "KuBuild.h"
#include "core/verify/Checksums.h"
#include "core/classset/ClassSet.h"
#include "core/settings/TextCodec.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <vector>

namespace {

using bench::writeFile;

constexpr int kPcs = 40;
constexpr int kLibraries = 12;
constexpr int kFilesEach = 30;

QString libraryName(int i)
{
    return QStringLiteral("Lib%1").arg(i, 2, 10, QLatin1Char('0'));
}

// A library's source at a version: its readme and some files that differ by version.
void writeLibrary(const QString& folder, const QString& name, const QString& version)
{
    QDir(folder).removeRecursively();
    writeFile(folder + QStringLiteral("/readme.txt"),
              gbk::encode(QStringLiteral("[%1]\r\n库名=%1\r\n库版本=%2\r\n").arg(name, version)));
    writeFile(folder + QLatin1Char('/') + name + QStringLiteral(".xml"), "<xml/>");
    for (int f = 0; f < kFilesEach; ++f)
        writeFile(folder + QStringLiteral("/block/f%1.js").arg(f),
                  QByteArray(3000, char('a' + f % 26)) + version.toUtf8());
}

// Every file under `root` outside `skip`, with size and time: what must not change.
QStringList snapshot(const QString& root, const QString& skip)
{
    QStringList lines;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(skip))
            continue;
        lines << path + QLatin1Char(' ') + QString::number(it.fileInfo().size()) + QLatin1Char(' ') +
                     QString::number(it.fileInfo().lastModified().toMSecsSinceEpoch());
    }
    lines.sort();
    return lines;
}

using bench::Pc;

// The PC's own home folder, where its trash is.
QString homeOf(const Pc& pc)
{
    return pc.root + QStringLiteral("/home");
}

int sync(const Pc& pc, const QString& setFile, const QString& kit, const QString& verb = "sync")
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), homeOf(pc)); // the PC's own trash
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{QStringLiteral("set"), verb, setFile, QStringLiteral("--board"), QStringLiteral("uno")};
    if (verb == QLatin1String("sync"))
        args << QStringLiteral("--from") << kit << QStringLiteral("--prune");
    process.start(pc.cli, args);
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        std::printf("  %s %s: exit %d\n%s", qPrintable(pc.program), qPrintable(verb),
                    process.exitCode(), process.readAll().constData());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The kit: every library at 1.0, then at 2.0 (1.0 kept as "<name>@1.0.zip").
    const QString source = dir.filePath(QStringLiteral("src"));
    const QString kit = dir.filePath(QStringLiteral("kit"));
    writeFile(source + QStringLiteral("/header.txt"),
              QStringLiteral("公告=x\n库更新=2026年12月10日\n").toUtf8());
    for (const QString& version : {QStringLiteral("1.0"), QStringLiteral("2.0")}) {
        for (int i = 0; i < kLibraries; ++i)
            writeLibrary(source + QLatin1Char('/') + libraryName(i), libraryName(i), version);
        const ku::BuildResult built = ku::build(source, kit);
        if (!built.ok) {
            std::printf("kit not built: %s\n", qPrintable(built.errors.join(QLatin1Char('\n'))));
            return 1;
        }
    }
    // The lesson: the first half at 2.0, the second at 1.0, with the kit's checksums.
    QFile sumsFile(kit + QStringLiteral("/KU.sha256"));
    sumsFile.open(QIODevice::ReadOnly);
    const checksums::List sums = checksums::parse(sumsFile.readAll()).value_or(checksums::List{});
    QList<classset::Entry> entries;
    for (int i = 0; i < kLibraries; ++i) {
        const bool older = i >= kLibraries / 2;
        const QString archive =
            libraryName(i) + (older ? QStringLiteral("@1.0.zip") : QStringLiteral(".zip"));
        entries.append({libraryName(i), older ? QStringLiteral("1.0") : QStringLiteral("2.0"),
                        sums.sha256.value(archive)});
    }
    const QString setFile = kit + QStringLiteral("/课堂清单-uno.txt");
    writeFile(setFile, classset::format(QStringLiteral("uno"), entries));

    std::vector<Pc> pcs;
    for (int n = 0; n < kPcs; ++n) {
        // No server: the kit is the only source.
        const Pc pc = bench::layOutPc(dir.filePath(QStringLiteral("pc%1").arg(n)),
                                      QStringLiteral(CORVALEN_CLI), QStringLiteral("http://127.0.0.1:9/"));
        QDir().mkpath(homeOf(pc));
        // Another board, which nothing may touch.
        writeFile(pc.varnoa + QStringLiteral("/resources/app/src/boards/default/esp32/libraries/ThirdParty/Keep/readme.txt"),
                  "[Keep]\r\n");
        if (sync(pc, setFile, kit) != 0)
            return 1;
        pcs.push_back(pc);
    }

    // Drift, the same for every run of the benchmark.
    QRandomGenerator random(8);
    int missing = 0, modified = 0, otherVersion = 0, extra = 0;
    QStringList extras;
    std::vector<QStringList> untouched;
    for (int n = 0; n < kPcs; ++n) {
        const Pc& pc = pcs[size_t(n)];
        for (int i = 0; i < kLibraries; ++i) {
            const QString folder = pc.thirdParty + QLatin1Char('/') + libraryName(i);
            switch (random.bounded(6)) {
            case 0:
                QDir(folder).removeRecursively();
                ++missing;
                break;
            case 1:
                writeFile(folder + QStringLiteral("/block/f3.js"), "// a student was here\n");
                ++modified;
                break;
            case 2: // another version copied in by hand
                writeLibrary(folder, libraryName(i),
                             i >= kLibraries / 2 ? QStringLiteral("2.0") : QStringLiteral("1.0"));
                ++otherVersion;
                break;
            default:
                break;
            }
        }
        if (random.bounded(2) == 0) {
            const QString name = QStringLiteral("LastTerm%1").arg(n);
            writeLibrary(pc.thirdParty + QLatin1Char('/') + name, name, QStringLiteral("0.1"));
            extras << name;
            ++extra;
        }
        untouched.push_back(snapshot(pc.varnoa, pc.board + QLatin1Char('/')));
    }
    std::printf("%d PCs, %d libraries each; drift: %d missing, %d modified, %d other version, "
                "%d extra\n", kPcs, kLibraries, missing, modified, otherVersion, extra);

    std::vector<double> times;
    int failed = 0;
    for (const Pc& pc : pcs) {
        QElapsedTimer timer;
        timer.start();
        failed += sync(pc, setFile, kit) != 0;
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    int matching = 0, outsideChanged = 0;
    for (int n = 0; n < kPcs; ++n) {
        const Pc& pc = pcs[size_t(n)];
        matching += sync(pc, setFile, kit, QStringLiteral("check")) == 0;
        outsideChanged += snapshot(pc.varnoa, pc.board + QLatin1Char('/')) != untouched[size_t(n)];
    }
    int recoverable = 0;
    for (const QString& name : extras) {
        QDirIterator it(dir.path(), {name}, QDir::Dirs, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.contains(QStringLiteral("/ThirdParty/")) &&
                QFileInfo::exists(path + QStringLiteral("/readme.txt"))) {
                ++recoverable;
                break;
            }
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("  %-46s %9.1f ms\n", "set sync per PC, median", times[times.size() / 2]);
    std::printf("  %-46s %9.1f ms\n", "set sync per PC, slowest", times.back());
    std::printf("  %-46s %9d of %d (%d syncs failed)\n", "PCs matching the set after", matching,
                kPcs, failed);
    std::printf("  %-46s %9d\n", "PCs with files changed outside the board", outsideChanged);
    std::printf("  %-46s %9d of %d\n", "pruned libraries recoverable", recoverable,
                int(extras.size()));
    return matching == kPcs && outsideChanged == 0 && recoverable == extras.size() ? 0 : 1;
}
