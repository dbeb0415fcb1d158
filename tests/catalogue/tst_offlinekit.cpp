/*
 * Tests the offline library kit. A Fixture serves Alpha, Beta, Tampered, the example blink01 and
 * the catalogue from a loopback HttpServer, and records each file's SHA-256 in the accepted
 * checksum list. The tests then drive either OfflineKit, with its folder chooser, scripted message
 * boxes and final summary, or kit::make directly with download hooks. The direct tests check the
 * kit folder itself: it agrees with its own KU.sha256 at each step of a remake, an interrupted
 * switch recorded in a pending file gets completed, and files or links it did not write are never
 * replaced. A held lock file keeps a second run out, and an unwritable folder is reported before
 * any request.
 */
#include "core/verify/Checksums.h"
#include "core/install/Mirror.h"
#include "gui/catalogue/OfflineKit.h"
#include "support/StateOnly.h"
#include "gui/mainwindow/Form1.h"
#include "core/settings/DataPaths.h"
#include "support/HttpServer.h"
#include "support/TestSupport.h"
#include "support/ZipMaker.h"

#include <QAction>
#include <QDir>
#include <QLockFile>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// Builds an archive holding name/readme.txt, whose GBK text gives the library's name and version
// 1.0, so each served zip differs only by its name.
QByteArray library(const QString& name)
{
    return zipmaker::build({zipmaker::file(
        name + QStringLiteral("/readme.txt"),
        testing::toGbk(QStringLiteral("[%1]\r\n库名=%1\r\n库版本=1.0\r\n").arg(name)))});
}

// The handler with a state alone: a loopback server with Alpha, Beta (which needs
// Alpha), Tampered and the example blink01, and the catalogue as this run accepted it.
struct Fixture
{
    Fixture()
    {
        // Registers the board uno in varnoa, so make("uno") can pass varnoa.thirdParty("uno") to
        // the kit.
        varnoa.addBoard(QStringLiteral("uno"));
        // The catalogue lists the example blink01 and three libraries. Beta's 依赖库=Alpha line is
        // why a board-only kit holding Beta also brings Alpha.
        accepted.catalogue = testing::catalogueText(
            {QStringLiteral("公告：x"), QStringLiteral("分享示例：闪灯[blink01]"),
             QStringLiteral("[Alpha] "), QStringLiteral("库版本=1.0"), QStringLiteral("[Beta] "),
             QStringLiteral("库版本=1.0"), QStringLiteral("依赖库=Alpha"),
             QStringLiteral("[Tampered] ")});
        checksums::List sums;
        const QHash<QString, QByteArray> files{
            {QStringLiteral("KU.txt"), accepted.catalogue},
            {QStringLiteral("Alpha.zip"), library(QStringLiteral("Alpha"))},
            {QStringLiteral("Beta.zip"), library(QStringLiteral("Beta"))},
            {QStringLiteral("Tampered.zip"), library(QStringLiteral("Tampered"))},
            {QStringLiteral("blink01.zip"), zipmaker::build({zipmaker::file("闪灯.mix", "x")})}};
        // Each file is both hashed into the accepted list and served under /name, so every
        // download matches its sum unless the entry is overwritten below.
        for (auto it = files.begin(); it != files.end(); ++it) {
            sums.sha256.insert(it.key(), checksums::sha256(it.value()));
            server.serve(QLatin1Char('/') + it.key(), it.value());
        }
        // Replaces Tampered.zip's sum with the hash of other bytes, so the served archive never
        // matches the list. The summaries then list it among the files not copied.
        sums.sha256.insert(QStringLiteral("Tampered.zip"), checksums::sha256("published"));
        accepted.sums = sums;
        // sumsText is the text form of the list. consistentWhileItRuns compares the kit's
        // KU.sha256 to it byte for byte.
        accepted.sumsText = checksums::format(sums);
    }

    // 制作离线库包… with the handler and a state alone; returns when the copying ended.
    void make(const QString& board)
    {
        // Points the program's kuDizhi setting at the loopback server, so the kit downloads from
        // it.
        program.setSetting(QStringLiteral("kuDizhi"), server.base());
        testing::StateOnly state(program.folder());
        // The state holds the catalogue this run accepted. refusedOrCancelled shows that an empty
        // one stops the kit with a message.
        state.setAccepted(accepted);
        OfflineKit kit(state);
        // An empty board passes no third-party folder.
        kit.make(board, board.isEmpty() ? QString() : varnoa.thirdParty(board));
        // The kit runs as a job on the state. Waiting, up to 120 s, until no job is running lets
        // the asserts see the finished folder and the last summary box.
        QTRY_VERIFY_WITH_TIMEOUT(!state.runningJob(), 120000);
    }

    QStringList kitFiles() const
    {
        // Lists plain and hidden files sorted by name, case-sensitively, so blink01.zip comes
        // after KU.txt. Any leftover hidden lock or pending file would also appear here and break
        // the comparisons.
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    testing::TempProgram program;
    testing::TempVarnoa varnoa;
    // Queued answers are used by the message boxes in order. texts() and shown() record what each
    // box displayed.
    testing::ScriptedMessages boxes;
    testing::FakeFileDialog dialog;
    HttpServer server;
    QTemporaryDir folder;
    QNetworkAccessManager network;
    acceptance::Accepted accepted;
};

} // namespace

class TestOfflineKit : public QObject
{
    Q_OBJECT
private slots:
    void inTheMenu();
    void makesAKit_data();
    void makesAKit();
    void rerunCopiesNothing();
    void refusedOrCancelled();
    void askedForEachDifferentVersion_data();
    void askedForEachDifferentVersion();
    void consistentWhileItRuns();
    void aKilledSwitchIsFinished();
    void neverReplacesWhatItDidNotWrite_data();
    void neverReplacesWhatItDidNotWrite();
    void oneRunAtATime();
    void unwritableKitFolderIsSaidFirst();
};

void TestOfflineKit::inTheMenu()
{
    testing::TempProgram program;
    Form1 form(program.folder());
    // The action lixianbao must carry the kit's menu text and sit in the gongneng menu.
    QCOMPARE(form.lixianbao->text(), QStringLiteral("制作离线库包…"));
    QVERIFY(form.gongneng->actions().contains(form.lixianbao));
}

void TestOfflineKit::makesAKit_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<int>("answer"); // to "只复制…吗？": 1 yes
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("summary");
    // With no board, the five files are Alpha, Beta, blink01, KU.txt and KU.sha256. Tampered.zip
    // is named as not copied because its sum cannot match.
    QTest::newRow("everything")
        << "" << 0 << QStringList{"Alpha.zip", "Beta.zip", "KU.sha256", "KU.txt", "blink01.zip"}
        << "已复制 5 个文件，0 个未变。\n已复制：Alpha.zip、Beta.zip、blink01.zip、"
           "KU.txt、KU.sha256\n以下文件未复制：\nTampered.zip（";
    // With the board's class set, for set sync from the kit.
    QTest::newRow("the board's, with what they need")
        << "uno" << 1
        << QStringList{"Alpha.zip", "Beta.zip", "KU.sha256", "KU.txt", "blink01.zip",
                       QStringLiteral("课堂清单-uno.txt")}
        << "已复制 6 个文件，0 个未变。\n已复制：Alpha.zip、Beta.zip、blink01.zip、KU.txt、"
           "KU.sha256、课堂清单-uno.txt\n在其他电脑上";
    // Answering no to the board question gives the full set without a class list. Tampered is
    // again reported, so a warning icon is expected.
    QTest::newRow("board chosen, all wanted")
        << "uno" << 0 << QStringList{"Alpha.zip", "Beta.zip", "KU.sha256", "KU.txt", "blink01.zip"}
        << "以下文件未复制：\nTampered.zip（";
}

void TestOfflineKit::makesAKit()
{
    QFETCH(QString, board);
    QFETCH(int, answer);
    QFETCH(QStringList, files);
    QFETCH(QString, summary);
    Fixture f;
    // Only Beta is installed for uno. That decides what the board-only row copies, where Alpha
    // comes along as its dependency.
    f.varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Beta"), QStringLiteral("1.0"));
    f.dialog.choose(f.folder.path());
    // A single answer is queued. It is used by the board-only question when a board is given.
    f.boxes.answer(answer ? platform::MsgAnswer::Yes : platform::MsgAnswer::No);
    f.make(board);
    QCOMPARE(f.kitFiles(), files);
    const QStringList texts = f.boxes.texts();
    // The last box is the summary, and it opens with the kit folder in native separators.
    QVERIFY2(texts.last().startsWith(QStringLiteral("离线库包已保存到：") +
                                     testing::native(f.folder.path())),
             qPrintable(texts.last()));
    QVERIFY2(texts.last().contains(summary), qPrintable(texts.last()));
    // The question counts 3 libraries in the catalogue: Alpha, Beta and Tampered.
    if (!board.isEmpty())
        QCOMPARE(texts.first(),
                 QStringLiteral("只复制【uno】中已安装的库吗？\n选“否”复制全部 3 个库。"));
    // A summary that names files not copied must carry a warning icon. Any other summary carries
    // an information icon.
    QCOMPARE(f.boxes.shown().back().icon, summary.contains(QStringLiteral("未复制"))
                                              ? platform::MsgIcon::Warning
                                              : platform::MsgIcon::Information);
    QCOMPARE(f.dialog.filters(), QStringList{QString()}); // asked for a folder
}

void TestOfflineKit::rerunCopiesNothing()
{
    Fixture f;
    f.varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Alpha"), QStringLiteral("1.0"));
    // Two runs into the same folder, each answering yes to the board-only question.
    for (int run = 0; run < 2; ++run) {
        f.dialog.choose(f.folder.path());
        f.boxes.answer(platform::MsgAnswer::Yes);
        f.make(QStringLiteral("uno"));
    }
    // Uno has only Alpha, so the second run finds five files unchanged: Alpha.zip, blink01.zip,
    // KU.txt, KU.sha256 and the uno class list.
    QVERIFY2(f.boxes.texts().last().contains(QStringLiteral("已复制 0 个文件，5 个未变。")),
             qPrintable(f.boxes.texts().last()));
    // Alpha.zip was requested once over both runs, so an unchanged file is recognised without
    // being downloaded again.
    QCOMPARE(f.server.hits(QStringLiteral("/Alpha.zip")), 1);
}

void TestOfflineKit::refusedOrCancelled()
{
    Fixture f;
    f.dialog.cancel();
    f.make(QString());
    QVERIFY(f.boxes.texts().isEmpty()); // a cancelled folder choice ends it quietly
    QVERIFY(f.kitFiles().isEmpty());

    // With an empty Accepted, the only message asks the user to refresh the network library list
    // first.
    f.accepted = acceptance::Accepted{};
    f.make(QString());
    QCOMPARE(f.boxes.texts(),
             QStringList{QStringLiteral("还没有库列表，请先在“功能”菜单中点“刷新网络库”后重试。")});
}

void TestOfflineKit::askedForEachDifferentVersion_data()
{
    QTest::addColumn<bool>("copy");
    QTest::newRow("yes: the catalogue's version goes in") << true;
    QTest::newRow("no: left out") << false;
}

// After a rollback of Beta to 0.9 that the server no longer holds, a kit of the board could
// only carry 1.0: the teacher is asked.
void TestOfflineKit::askedForEachDifferentVersion()
{
    QFETCH(bool, copy);
    Fixture f;
    // Beta 0.9 is installed while the catalogue offers only 1.0, which raises the per-library
    // version question.
    f.varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Beta"), QStringLiteral("0.9"));
    f.dialog.choose(f.folder.path());
    f.boxes.answer(platform::MsgAnswer::Yes); // only the board's
    // The second queued answer is used by the version question.
    f.boxes.answer(copy ? platform::MsgAnswer::Yes : platform::MsgAnswer::No);
    f.make(QStringLiteral("uno"));
    QCOMPARE(f.boxes.texts().value(1),
             QStringLiteral("Beta：本机 0.9，库服务器已不再提供这个版本，离线库包中将是 1.0，"
                            "仍要复制吗？"));
    // That question defaults to No, so the older version is not silently replaced.
    QCOMPARE(f.boxes.shown()[1].defaultButton, platform::MsgAnswer::No);
    QCOMPARE(f.kitFiles().contains(QStringLiteral("Beta.zip")), copy);
    QVERIFY(f.kitFiles().contains(QStringLiteral("Alpha.zip"))); // what Beta needs
}

namespace {

// Every file the kit's checksum list names that the kit holds matches it.
QString kitMismatch(const QString& folder)
{
    // Returns the first entry whose file exists but hashes differently. Returns "no list" when
    // parsing KU.sha256 gives nothing, and an empty string when every present file matches.
    const auto list = checksums::parse(testing::readFile(folder + QStringLiteral("/KU.sha256")));
    if (!list)
        return QStringLiteral("no list");
    for (auto it = list->sha256.begin(); it != list->sha256.end(); ++it) {
        const QString path = QDir(folder).filePath(it.key());
        // Files the list names but the kit lacks are skipped, so a partly copied kit still passes
        // as long as what it holds agrees with the list.
        if (QFileInfo::exists(path) && checksums::sha256OfFile(path) != it.value())
            return it.key();
    }
    return {};
}

libraryops::Place placeOf(const HttpServer& server, const QString& program)
{
    // Builds a Place from the program's DataPaths and the server base with the default download
    // options. The remaining two fields are left empty.
    return libraryops::Place{DataPaths(program), server.base(), {},
                             libraryops::Place::downloadOptions(), {}};
}

} // namespace

// A kit made again over an older kit matches its own checksum list at every moment.
void TestOfflineKit::consistentWhileItRuns()
{
    Fixture f;
    QNetworkAccessManager network;
    const QStringList files{QStringLiteral("Alpha.zip"), QStringLiteral("Beta.zip")};
    kit::Hooks hooks;
    // This hook runs each transfer synchronously, so every file is finished inside the kit::make
    // call.
    hooks.download = [](http::Transfer& transfer, const QString&) {
        return http::runBlocking(transfer);
    };
    // The first make builds the older kit, asking only for Alpha and Beta.
    kit::make(network, placeOf(f.server, f.program.folder()), f.accepted, files, f.folder.path(),
              hooks);
    QCOMPARE(kitMismatch(f.folder.path()), QString());

    // The libraries are republished: new archives, a new list.
    for (const QString& name : {QStringLiteral("Alpha"), QStringLiteral("Beta")}) {
        // Version 2.0 archives replace the served ones and their sums, so the second run must
        // replace both zips and KU.sha256.
        const QByteArray zip = zipmaker::build({zipmaker::file(
            name + QStringLiteral("/readme.txt"),
            testing::toGbk(QStringLiteral("[%1]\r\n库名=%1\r\n库版本=2.0\r\n").arg(name)))});
        f.server.serve(QLatin1Char('/') + name + QStringLiteral(".zip"), zip);
        f.accepted.sums->sha256.insert(name + QStringLiteral(".zip"), checksums::sha256(zip));
    }
    f.accepted.sumsText = checksums::format(*f.accepted.sums);
    QStringList seen;
    // Records the kit's agreement with its own list before each file starts. The download hook
    // below records it again after each download, while the old list may still be in place.
    hooks.starting = [&](int, int, const QString& file) {
        seen << file + QLatin1Char(':') + kitMismatch(f.folder.path());
        return true;
    };
    hooks.download = [&](http::Transfer& transfer, const QString& file) {
        const http::Result result = http::runBlocking(transfer);
        seen << file + QStringLiteral(" downloaded:") + kitMismatch(f.folder.path());
        return result;
    };
    const QList<kit::FileResult> results = kit::make(
        network, placeOf(f.server, f.program.folder()), f.accepted, files, f.folder.path(), hooks);
    // A step ending right after the colon had no mismatch. This must hold at every recorded
    // moment, not only at the end.
    for (const QString& step : seen)
        QVERIFY2(step.endsWith(QLatin1Char(':')), qPrintable(step));
    QCOMPARE(kitMismatch(f.folder.path()), QString());
    QVERIFY(testing::readFile(f.folder.path() + QStringLiteral("/Alpha.zip")).size() > 0);
    // The kit's list is now the republished one.
    QCOMPARE(testing::readFile(f.folder.path() + QStringLiteral("/KU.sha256")), f.accepted.sumsText);
    // No staged or hidden files remain. blink01.zip is absent because only Alpha and Beta were
    // requested.
    QCOMPARE(f.kitFiles(), (QStringList{"Alpha.zip", "Beta.zip", "KU.sha256", "KU.txt"}));
}

// A run killed while it switched the kit over: the next run completes the switch first.
void TestOfflineKit::aKilledSwitchIsFinished()
{
    Fixture f;
    const QString kit = f.folder.path();
    // Recreates a run stopped mid-switch: the old list in place, the new list and Alpha staged
    // beside them under a suffix, and a pending file naming both.
    testing::writeFile(kit + QStringLiteral("/KU.sha256"), "old list");
    testing::writeFile(kit + QStringLiteral("/KU.sha256.corvalen-new"), f.accepted.sumsText);
    testing::writeFile(kit + QStringLiteral("/Alpha.zip.corvalen-new"),
                       library(QStringLiteral("Alpha")));
    testing::writeFile(kit + QStringLiteral("/.corvalen-kit-pending"), "Alpha.zip\nKU.sha256\n");
    QNetworkAccessManager network;
    kit::Hooks hooks;
    hooks.download = [](http::Transfer& transfer, const QString&) {
        return http::runBlocking(transfer);
    };
    // The file list is empty, so the only work left is finishing the pending switch and writing
    // the catalogue.
    kit::make(network, placeOf(f.server, f.program.folder()), f.accepted, {}, kit, hooks);
    QCOMPARE(testing::readFile(kit + QStringLiteral("/KU.sha256")), f.accepted.sumsText);
    QCOMPARE(kitMismatch(kit), QString());
    // The staged copies and the pending file are gone. What remains is the two switched files plus
    // KU.txt.
    QCOMPARE(f.kitFiles(), (QStringList{"Alpha.zip", "KU.sha256", "KU.txt"}));
}

void TestOfflineKit::neverReplacesWhatItDidNotWrite_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a user's file of that name") << "file";
    QTest::newRow("a link to a file elsewhere") << "link";
}

void TestOfflineKit::neverReplacesWhatItDidNotWrite()
{
    QFETCH(QString, kind);
#ifdef Q_OS_WIN
    if (kind == QLatin1String("link"))
        QSKIP("making a link needs a privilege on Windows");
#endif
    Fixture f;
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("mine.zip"));
    testing::writeFile(outside, "mine");
    const QString alpha = f.folder.path() + QStringLiteral("/Alpha.zip");
    // Alpha.zip already exists in the kit, either as a file with foreign bytes or as a symbolic
    // link to a file outside the kit.
    if (kind == QLatin1String("file"))
        testing::writeFile(alpha, "mine");
    else
        QVERIFY(QFile::link(outside, alpha));
    QNetworkAccessManager network;
    kit::Hooks hooks;
    hooks.download = [](http::Transfer& transfer, const QString&) {
        return http::runBlocking(transfer);
    };
    const QList<kit::FileResult> results =
        kit::make(network, placeOf(f.server, f.program.folder()), f.accepted,
                  {QStringLiteral("Alpha.zip"), QStringLiteral("Beta.zip")}, f.folder.path(), hooks);
    // Alpha is the first result and fails with a reason naming its native path. Its content, or
    // the link's target, must still be the original bytes.
    QCOMPARE(results.first().outcome, kit::Outcome::Failed);
    QVERIFY2(results.first().reason.contains(QDir::toNativeSeparators(alpha)),
             qPrintable(results.first().reason));
    QCOMPARE(testing::readFile(kind == QLatin1String("file") ? alpha : outside), QByteArray("mine"));
    // The failure is per file: Beta.zip is still written.
    QVERIFY(QFileInfo::exists(f.folder.path() + QStringLiteral("/Beta.zip")));
}

void TestOfflineKit::oneRunAtATime()
{
    Fixture f;
    // Holding the kit's lock here makes the following kit::make see another writer.
    QLockFile other(f.folder.path() + QStringLiteral("/.corvalen-kit.lock"));
    QVERIFY(other.tryLock(0)); // another run is writing this kit
    QNetworkAccessManager network;
    kit::Hooks hooks;
    const QList<kit::FileResult> results =
        kit::make(network, placeOf(f.server, f.program.folder()), f.accepted,
                  {QStringLiteral("Alpha.zip")}, f.folder.path(), hooks);
    // A single result carries the busy reason, and Alpha.zip is never written.
    QCOMPARE(results.size(), 1);
    QVERIFY2(results.first().reason.contains(QStringLiteral("另一个程序正在写入离线库包")),
             qPrintable(results.first().reason));
    QVERIFY(!QFileInfo::exists(f.folder.path() + QStringLiteral("/Alpha.zip")));
}

// A write-protected stick: said before anything is downloaded, naming the folder.
void TestOfflineKit::unwritableKitFolderIsSaidFirst()
{
    Fixture f;
    // Mounts a tmpfs of size 256 over the kit folder and tries to make it read-only. Without root
    // the test is skipped.
    testing::TmpfsMount stick(f.folder.path(), 256);
    if (!stick.makeReadOnly())
        QSKIP("needs root on Linux to mount a read-only file system");
    f.dialog.choose(f.folder.path());
    f.make(QString());
    // The only message names the folder in native form. Because the server saw no request at all,
    // the check must come before any download.
    QCOMPARE(f.boxes.texts(),
             QStringList{QStringLiteral("没有写入【%1】的权限：请用管理员账户运行，或请管理员为该"
                                        "文件夹授予写入权限")
                             .arg(testing::native(f.folder.path()))});
    QCOMPARE(f.boxes.shown().front().icon, platform::MsgIcon::Error);
    QVERIFY(f.server.requested().isEmpty());
}

CORVALEN_TEST_MAIN(TestOfflineKit)
#include "tst_offlinekit.moc"
