// `set check` of a board with 1,000 installed libraries (50,000 files, about 200 MB):
// unchanged since the install, against listing the files with sizes and times
// (find -printf '%s %T@'); after every file changed, against sha256sum of the same files.
#include "BenchUtil.h"
#include "core/classset/ClassSet.h"
#include "core/classset/InstallRecord.h"
#include "core/settings/TextCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using bench::writeFile;

constexpr int kLibraries = 1000;
constexpr int kFilesEach = 50;
constexpr int kFileBytes = 4000; // 50,000 files, 200 MB
constexpr int kRuns = 3;


} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString thirdParty = dir.filePath(QStringLiteral("board/libraries/ThirdParty"));
    QByteArray setText;
    // Bytes 0 and 1 are overwritten for each file, so every file holds different content while all
    // keep kFileBytes bytes.
    QByteArray block(kFileBytes, 'x');
    for (int i = 0; i < kLibraries; ++i) {
        // Names are zero-padded to four digits (7 becomes "Lib0007"); the same format finds the
        // folders again in the rewrite loop.
        const QString name = QStringLiteral("Lib%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString folder = thirdParty + QLatin1Char('/') + name;
        writeFile(folder + QStringLiteral("/readme.txt"),
                  gbk::encode(QStringLiteral("[%1]\r\n库名=%1\r\n库版本=1.0\r\n").arg(name)));
        // The loop starts at 1, so each library gets 49 block files, which with its readme makes
        // kFilesEach files.
        for (int f = 1; f < kFilesEach; ++f) {
            block[0] = char(f);
            block[1] = char(i % 256);
            writeFile(folder + QStringLiteral("/block/f%1.js").arg(f), block);
        }
        // Records each library as installed at 1.0, which matches the line added to the set text
        // just below.
        installrecord::write(thirdParty, name, QStringLiteral("1.0"), QByteArray(64, 'a'));
        setText += name.toUtf8() + " = 1.0\n";
    }
    const classset::Set set = classset::parse(setText);
    std::printf("board: %d libraries, %d files, %.0f MB\n", kLibraries, kLibraries * kFilesEach,
                double(kLibraries) * kFilesEach * kFileBytes / 1e6);

    bool matched = false;
    // With kRuns of 3, medianMs sorts the three times and returns the middle one.
    const double unchanged = bench::medianMs(kRuns, [&] {
        matched = classset::matches(classset::check(set, thirdParty));
    });
    const double listing = bench::medianMs(kRuns, [&] {
        // find prints only each file's size and modification time, so it costs about as much as a
        // scan that reads metadata and no file contents; bench::run discards its output.
        bench::run(QStringLiteral("find"), {thirdParty, "-type", "f", "-printf", "%s %T@\\n"});
    });
    std::printf("nothing changed (%s):\n", matched ? "all 一致" : "NOT MATCHED");
    bench::report("set check", unchanged);
    bench::report("find -printf '%s %T@'", listing);
    bench::ratio("set check / find", unchanged, listing);
    std::printf("  aim: <= 1.5x\n");

    // Every file rewritten with other bytes of the same size: each must be read again.
    for (int i = 0; i < kLibraries; ++i) {
        const QString folder =
            thirdParty + QStringLiteral("/Lib%1").arg(i, 4, 10, QLatin1Char('0'));
        for (int f = 1; f < kFilesEach; ++f) {
            block[0] = char(f);
            // Byte 1 now holds (i + 1) % 256 instead of i % 256, so every file differs from what
            // was recorded: for i = 255 it changes from 255 to 0.
            block[1] = char((i + 1) % 256);
            writeFile(folder + QStringLiteral("/block/f%1.js").arg(f), block);
        }
    }
    int modified = 0;
    const double changed = bench::medianMs(kRuns, [&] {
        // The count is reset on each run, so the printed number comes from the last run only.
        modified = 0;
        for (const classset::Finding& f : classset::check(set, thirdParty))
            modified += f.kind == classset::Kind::Modified;
    });
    const double sha = bench::medianMs(kRuns, [&] {
        bench::run(QStringLiteral("sh"),
                   {"-c", QStringLiteral("find '%1' -type f -print0 | xargs -0 sha256sum").arg(thirdParty)});
    });
    std::printf("every file changed (%d of %d libraries found modified):\n", modified, kLibraries);
    bench::report("set check", changed);
    bench::report("sha256sum of the same files", sha);
    bench::ratio("set check / sha256sum", changed, sha);
    std::printf("  aim: <= 1.2x\n");
    // Always returns 0, whatever the check found.
    return 0;
}
