/*
 * Tests the examples panel of the main window. It covers parsing "title[key]" list entries,
 * installing an example archive served over HTTP or taken from a folder, refusing bad entries and
 * failed downloads, and opening site entries only when they are web addresses. Each test builds a
 * Fixture on testing::WindowFixture, which supplies the window, scripted message boxes, a
 * recording launcher, a local server, the program folder and a temporary Varnoa install. An
 * install starts from the List6 double-click handler and is awaited with testing::waitForInstall
 * before the shown messages, unpacked files, server requests and launches are checked.
 */
#include "core/examples/EntryKey.h"
#include "gui/examples/Examples.h"
#include "gui/mainwindow/Form1.h"
#include "gui/mainwindow/Panels.h"
#include "support/HttpServer.h"
#include "support/TestSupport.h"
#include "support/ZipMaker.h"

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Fixture : testing::WindowFixture
{
    // The folder that installed examples are unpacked into, under the temporary Varnoa root and in
    // native separators, so it can be compared with the paths the launcher opened.
    QString examplesFolder() const
    {
        return testing::native(varnoa.root() +
                               QStringLiteral("/resources/app/src/boards/Halvik_examples"));
    }
    // Appends an entry and selects it, because the double-click handler acts on the current row.
    void addExample(const QString& entry)
    {
        form->List6->addItem(entry);
        form->List6->setCurrentRow(form->List6->count() - 1);
    }
};

} // namespace

class TestExamples : public QObject
{
    Q_OBJECT
private slots:
    void entryKey_data();
    void entryKey();
    void installExample_data();
    void installExample();
    void refusedExamples_data();
    void refusedExamples();
    void sitesOpenOnlyWebAddresses_data();
    void sitesOpenOnlyWebAddresses();
    void siteOpensItsKey();
    void examplePanelPreparesFolder();
};

void TestExamples::entryKey_data()
{
    // Each row gives an entry, whether it parses, and the key and title expected when it does.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");
    QTest::newRow("site") << QStringLiteral("某网站[http://a.example/]") << true
                          << "http://a.example/" << QStringLiteral("某网站");
    QTest::newRow("example") << QStringLiteral("Blink示例[blink01]") << true << "blink01"
                             << QStringLiteral("Blink示例");
    // The title is the entry with "[key]" cut out, so text after the bracket is kept: "Blink[b1]
    // 第二版" gives "Blink 第二版".
    QTest::newRow("text after the bracket")
        << QStringLiteral("Blink[b1] 第二版") << true << "b1" << QStringLiteral("Blink 第二版");
    // Without '[', the key is everything before the first ']', and the title stays whole because
    // "[abc]" does not occur in it.
    QTest::newRow("no opening bracket") << "abc]rest" << true << "abc"
                                        << "abc]rest";
    // Every "[k]" is removed, so "a[k]b[k]" gives the title "ab".
    QTest::newRow("key removed everywhere") << "a[k]b[k]" << true << "k"
                                            << "ab";
    // A missing ']', a ']' before the first '[' as in "a]b[c]", and an empty entry all fail to
    // parse.
    QTest::newRow("no closing bracket") << "abc[def" << false << ""
                                        << "";
    QTest::newRow("closing before opening") << "a]b[c]" << false << ""
                                            << "";
    QTest::newRow("empty") << "" << false << ""
                           << "";
}

void TestExamples::entryKey()
{
    QFETCH(QString, entry);
    QFETCH(bool, ok);
    QFETCH(QString, key);
    QFETCH(QString, title);
    const auto parsed = entrykey::parse(entry);
    // parse returns a value testable as bool, and key and title are read only when it succeeded.
    QCOMPARE(bool(parsed), ok);
    if (parsed) {
        QCOMPARE(parsed->key, key);
        QCOMPARE(parsed->title, title);
    }
}

void TestExamples::installExample_data()
{
    QTest::addColumn<bool>("openIt");
    QTest::addColumn<bool>("folderServer"); // the library server is a folder on disk
    QTest::newRow("open the example") << true << false;
    // With no scripted answer the open question takes its default, Cancel, so the example is
    // unpacked but not opened.
    QTest::newRow("cancel keeps it unopened") << false << false;
    QTest::newRow("from a folder server") << true << true;
}

void TestExamples::installExample()
{
    QFETCH(bool, openIt);
    QFETCH(bool, folderServer);
    Fixture f;
    const QByteArray zip =
        zipmaker::build({zipmaker::file(QStringLiteral("Blink示例.mix"), "<xml/>")});
    QTemporaryDir folder;
    // With a folder server, the zip is written into a temporary folder named by the kuDizhi
    // setting instead of being served over HTTP.
    if (folderServer) {
        testing::writeFile(folder.filePath(QStringLiteral("blink01.zip")), zip);
        f.program.setSetting(QStringLiteral("kuDizhi"), testing::native(folder.path()));
    } else {
        f.server.serve(QStringLiteral("/blink01.zip"), zip);
    }
    f.addExample(QStringLiteral("Blink示例[blink01]"));
    if (openIt)
        f.boxes.answer(platform::MsgAnswer::Ok);
    f.form->examples().List6_DblClick();
    testing::waitForInstall(*f.form);

    // Two messages appear in order: the install notice, then the question naming the title taken
    // from the entry.
    QCOMPARE(f.boxes.texts(), QStringList({QStringLiteral("安装成功"),
                                           QStringLiteral("是否打开【Blink示例】示例？")}));
    QCOMPARE(f.boxes.shown().back().defaultButton, platform::MsgAnswer::Cancel);
    // The downloaded archive is kept in the program's archive folder under its key, and its .mix
    // file lands in the examples folder.
    QVERIFY(QFileInfo::exists(f.program.archiveFolder() + QStringLiteral("/blink01.zip")));
    const QString mix = testing::native(f.examplesFolder() + QStringLiteral("/Blink示例.mix"));
    QCOMPARE(testing::readFile(mix), QByteArray("<xml/>"));
    QCOMPARE(f.launcher.opened(), openIt ? QStringList{mix} : QStringList{});
}

void TestExamples::refusedExamples_data()
{
    QTest::addColumn<QString>("entry"); // "<none>": empty list
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // prefix
    QTest::newRow("empty list") << "<none>"
                                << "exe" << 200 << QStringLiteral("请先选择要安装的示例！");
    QTest::newRow("no closing bracket") << "Blink[b"
                                        << "exe" << 200 << QStringLiteral("该示例条目格式不正确");
    QTest::newRow("closing before opening")
        << "a]b[c"
        << "exe" << 200 << QStringLiteral("该示例条目格式不正确");
    // A key or title that climbs out with ".." or contains a separator is refused before any
    // download, with a message starting with the example-name check.
    QTest::newRow("key with parent folder") << "x[../../evil]"
                                            << "exe" << 200 << QStringLiteral("示例名称");
    QTest::newRow("title with separator") << "../../x[b1]"
                                          << "exe" << 200 << QStringLiteral("示例名称");
    // A host box still holding its hint text fails the Varnoa path check.
    QTest::newRow("no valid host path") << "x[b1]" << QStringLiteral("获取Varnoa路径") << 200
                                        << QStringLiteral("Varnoa程序路径选择错误,请重新选择！");
    // A 404 is reported with its status code and a description of it.
    QTest::newRow("download fails")
        << "x[b1]"
        << "exe" << 404
        << QStringLiteral(
               "库文件下载失败！请检查网络后重试！错误代码：404（服务器上没有这个文件）");
    // The bad archive holds a "../x.mix" entry, which must fail to unpack.
    QTest::newRow("archive cannot be unpacked") << "x[bad]"
                                                << "exe" << 200 << QStringLiteral("解压失败\n");
}

void TestExamples::refusedExamples()
{
    QFETCH(QString, entry);
    QFETCH(QString, host);
    QFETCH(int, status);
    QFETCH(QString, message);
    Fixture f;
    // b1.zip answers with the row's status, and bad.zip always serves the archive with the
    // climbing entry.
    f.server.route(QStringLiteral("/b1.zip"),
                   {status, zipmaker::build({zipmaker::file("x.mix", "m")}), {}, {}});
    f.server.serve(QStringLiteral("/bad.zip"), zipmaker::build({zipmaker::file("../x.mix", "m")}));
    // Rows other than "exe" put their text into the host box, replacing what the fixture set.
    if (host != QLatin1String("exe"))
        f.form->Text8->setText(host);
    if (entry != QLatin1String("<none>"))
        f.addExample(entry);
    f.form->examples().List6_DblClick();
    testing::waitForInstall(*f.form);
    // Each refusal shows exactly one message, checked by prefix, and launches nothing.
    QCOMPARE(f.boxes.texts().size(), 1);
    QVERIFY2(f.boxes.texts().first().startsWith(message), qPrintable(f.boxes.texts().first()));
    QVERIFY(f.launcher.launched().empty());
    // Rows that are refused before downloading must not reach the server at all.
    if (status == 200 && !entry.contains(QStringLiteral("bad")))
        QVERIFY(f.server.requested().isEmpty());
    // Checks two levels above the examples folder, which is where the title "../../x" would put
    // its file.
    QVERIFY(!QFileInfo::exists(f.varnoa.root() + QStringLiteral("/resources/app/src/x.mix")));
}

void TestExamples::sitesOpenOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("url"); // empty: refused with a message
    QTest::newRow("http") << "http://a.example/page"
                          << "http://a.example/page";
    QTest::newRow("https") << "https://a.example/"
                           << "https://a.example/";
    QTest::newRow("bare www") << "www.a.example/x"
                              << "http://www.a.example/x";
    // Spaces, bars and braces are percent-encoded in the launched URL.
    QTest::newRow("spaces and bars") << "http://a.example/a b|{c}"
                                     << "http://a.example/a%20b%7C%7Bc%7D";
    // Program paths, UNC paths, file URLs, other schemes and names with no scheme are each refused
    // with one message and nothing launched.
    QTest::newRow("Windows program") << "C:\\Windows\\System32\\calc.exe"
                                     << "";
    QTest::newRow("POSIX program") << "/bin/sh"
                                   << "";
    QTest::newRow("UNC path") << "\\\\server\\share\\x.exe"
                              << "";
    QTest::newRow("file URL") << "file:///etc/passwd"
                              << "";
    QTest::newRow("other scheme") << "javascript:alert(1)"
                                  << "";
    QTest::newRow("no scheme") << "a.example"
                               << "";
}

void TestExamples::sitesOpenOnlyWebAddresses()
{
    QFETCH(QString, key);
    QFETCH(QString, url);
    Fixture f;
    // Site entries go in List5 and wrap the key in brackets, as example entries do.
    f.form->List5->addItem(QStringLiteral("某网站[") + key + QLatin1Char(']'));
    f.form->List5->setCurrentRow(0);
    f.form->examples().List5_DblClick();
    if (url.isEmpty()) {
        QVERIFY(f.launcher.launched().empty());
        QCOMPARE(f.boxes.texts().size(), 1);
    } else {
        QCOMPARE(f.launcher.launched().size(), std::size_t(1));
        // FullyEncoded keeps the percent escapes in the compared text.
        QCOMPARE(f.launcher.launched().front().url.toString(QUrl::FullyEncoded), url);
    }
}

void TestExamples::siteOpensItsKey()
{
    Fixture f;
    f.form->List5->addItem(QStringLiteral("某网站[http://a.example/page]"));
    f.form->List5->setCurrentRow(0);
    f.form->examples().List5_DblClick();
    QCOMPARE(f.launcher.opened(), QStringList{QStringLiteral("http://a.example/page")});
    // Replacing the row with an entry that has no ']' makes the second double-click fail to parse:
    // the earlier open stays the only one and one message appears.
    f.form->List5->item(0)->setText(QStringLiteral("坏条目[没有结尾"));
    f.form->examples().List5_DblClick();
    QCOMPARE(f.launcher.opened().size(), 1);
    QCOMPARE(f.boxes.texts().size(), 1);
}

void TestExamples::examplePanelPreparesFolder()
{
    Fixture f;
    // Command29 toggles the examples frame, and showing it also creates the examples folder under
    // the Varnoa root.
    f.form->panels().Command29_Click();
    QVERIFY(!f.form->Frame14->isHidden());
    QVERIFY(QFileInfo(f.examplesFolder()).isDir());
    f.form->panels().Command29_Click(); // hides it again
    QVERIFY(f.form->Frame14->isHidden());
    // Command30 opens the examples folder through the launcher.
    f.form->examples().Command30_Click();
    QCOMPARE(f.launcher.opened(), QStringList{f.examplesFolder()});

    // With the hint text in the host box the frame still shows, but no folder named after that
    // text may appear in the working directory.
    Fixture noHost;
    noHost.form->Text8->setText(QStringLiteral("获取Varnoa路径"));
    noHost.form->panels().Command29_Click();
    QVERIFY(!noHost.form->Frame14->isHidden());
    QVERIFY(!QFileInfo::exists(QStringLiteral("获取Varnoa路径")));
}

CORVALEN_TEST_MAIN(TestExamples)
#include "tst_examples.moc"
