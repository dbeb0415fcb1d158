#include "catalogue/Checksums.h"
#include "catalogue/OfflineKit.h"
#include "mainwindow/Form1.h"
#include "settings/DataPaths.h"
#include "support/HttpServer.h"
#include "support/TestSupport.h"
#include "support/ZipMaker.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

QByteArray library(const QString& name)
{
    return zipmaker::build({zipmaker::file(
        name + QStringLiteral("/readme.txt"),
        testing::toGbk(QStringLiteral("[%1]\r\n库名=%1\r\n库版本=1.0\r\n").arg(name)))});
}

// The handler alone: an owner widget, a loopback server with Alpha, Beta (which needs
// Alpha), Tampered and the example blink01, and the catalogue as this run accepted it.
struct Fixture
{
    Fixture()
    {
        varnoa.addBoard(QStringLiteral("uno"));
        accepted.catalogue = testing::catalogueText(
            {QStringLiteral("公告：x"), QStringLiteral("分享示例：闪灯[blink01]"),
             QStringLiteral("[Alpha] "), QStringLiteral("[Beta] "), QStringLiteral("依赖库=Alpha"),
             QStringLiteral("[Tampered] ")});
        checksums::List sums;
        const QHash<QString, QByteArray> files{
            {QStringLiteral("KU.txt"), accepted.catalogue},
            {QStringLiteral("Alpha.zip"), library(QStringLiteral("Alpha"))},
            {QStringLiteral("Beta.zip"), library(QStringLiteral("Beta"))},
            {QStringLiteral("Tampered.zip"), library(QStringLiteral("Tampered"))},
            {QStringLiteral("blink01.zip"), zipmaker::build({zipmaker::file("闪灯.mix", "x")})}};
        for (auto it = files.begin(); it != files.end(); ++it) {
            sums.sha256.insert(it.key(), checksums::sha256(it.value()));
            server.serve(QLatin1Char('/') + it.key(), it.value());
        }
        sums.sha256.insert(QStringLiteral("Tampered.zip"), checksums::sha256("published"));
        accepted.sums = sums;
        accepted.sumsText = checksums::format(sums);
    }

    void make(const QString& board)
    {
        OfflineKit kit(&owner, network);
        kit.make(libraryops::Place{DataPaths(program.folder()),
                                   server.base(),
                                   {},
                                   libraryops::Place::downloadOptions(),
                                   {}},
                 accepted, board, board.isEmpty() ? QString() : varnoa.thirdParty(board));
    }

    QStringList kitFiles() const
    {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    testing::TempProgram program;
    testing::TempVarnoa varnoa;
    testing::ScriptedMessages boxes;
    testing::FakeFileDialog dialog;
    HttpServer server;
    QTemporaryDir folder;
    QWidget owner;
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
};

void TestOfflineKit::inTheMenu()
{
    testing::TempProgram program;
    Form1 form(program.folder());
    QCOMPARE(form.lixianbao->text(), QStringLiteral("制作离线库包…"));
    QVERIFY(form.gongneng->actions().contains(form.lixianbao));
}

void TestOfflineKit::makesAKit_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<int>("answer"); // to "只复制…吗？": 1 yes
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("summary");
    QTest::newRow("everything")
        << "" << 0 << QStringList{"Alpha.zip", "Beta.zip", "KU.sha256", "KU.txt", "blink01.zip"}
        << "已复制 5 个文件，0 个未变。\n已复制：Alpha.zip、Beta.zip、blink01.zip、"
           "KU.txt、KU.sha256\n以下文件未复制：\nTampered.zip（";
    QTest::newRow("the board's, with what they need")
        << "uno" << 1 << QStringList{"Alpha.zip", "Beta.zip", "KU.sha256", "KU.txt", "blink01.zip"}
        << "已复制 5 个文件，0 个未变。\n已复制：Alpha.zip、Beta.zip、blink01.zip、KU.txt、"
           "KU.sha256\n在其他电脑上";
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
    f.varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Beta"), QStringLiteral("1.0"));
    f.dialog.choose(f.folder.path());
    f.boxes.answer(answer ? platform::MsgAnswer::Yes : platform::MsgAnswer::No);
    f.make(board);
    QCOMPARE(f.kitFiles(), files);
    const QStringList texts = f.boxes.texts();
    QVERIFY2(texts.last().startsWith(QStringLiteral("离线库包已保存到：") +
                                     testing::native(f.folder.path())),
             qPrintable(texts.last()));
    QVERIFY2(texts.last().contains(summary), qPrintable(texts.last()));
    if (!board.isEmpty())
        QCOMPARE(texts.first(),
                 QStringLiteral("只复制【uno】中已安装的库吗？\n选“否”复制全部 3 个库。"));
    QCOMPARE(f.boxes.shown().back().icon, summary.contains(QStringLiteral("未复制"))
                                              ? platform::MsgIcon::Warning
                                              : platform::MsgIcon::Information);
    QCOMPARE(f.dialog.filters(), QStringList{QString()}); // asked for a folder
}

void TestOfflineKit::rerunCopiesNothing()
{
    Fixture f;
    f.varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Alpha"), QStringLiteral("1.0"));
    for (int run = 0; run < 2; ++run) {
        f.dialog.choose(f.folder.path());
        f.boxes.answer(platform::MsgAnswer::Yes);
        f.make(QStringLiteral("uno"));
    }
    QVERIFY2(f.boxes.texts().last().contains(QStringLiteral("已复制 0 个文件，4 个未变。")),
             qPrintable(f.boxes.texts().last()));
    QCOMPARE(f.server.hits(QStringLiteral("/Alpha.zip")), 1);
}

void TestOfflineKit::refusedOrCancelled()
{
    Fixture f;
    f.dialog.cancel();
    f.make(QString());
    QVERIFY(f.boxes.texts().isEmpty()); // a cancelled folder choice ends it quietly
    QVERIFY(f.kitFiles().isEmpty());

    f.accepted = acceptance::Accepted{};
    f.make(QString());
    QCOMPARE(f.boxes.texts(),
             QStringList{QStringLiteral("还没有库列表，请先在“功能”菜单中点“刷新网络库”后重试。")});
}

QTEST_MAIN(TestOfflineKit)
#include "tst_offlinekit.moc"
