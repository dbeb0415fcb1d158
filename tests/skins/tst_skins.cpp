#include "mainwindow/Form1.h"
#include "skins/SkinLayer.h"
#include "skins/Skins.h"
#include "support/HttpServer.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QTest>

namespace {

const QByteArray kBlue = "QWidget { background-color: #1f78c8; }";
const QByteArray kRed = "QWidget { background-color: #c81f1f; }";

} // namespace

class TestSkins : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { skin::SkinH_Attach(); }
    void listsEveryFileSortedWithoutRegardToCase();
    void missingFolderIsReported();
    void choiceIsStoredAndAppliedAtNextStart();
    void unusableSkinLeavesTheLook_data();
    void unusableSkinLeavesTheLook();
    void shippedSkinsParse();
};

void TestSkins::listsEveryFileSortedWithoutRegardToCase()
{
    testing::TempProgram program;
    const QString folder = program.folder() + QStringLiteral("/Halvik/SkinH/");
    for (const char* name : {"b.qss", "A.qss", "SkinH.dll", "c.txt"})
        testing::writeFile(folder + QString::fromLatin1(name), kBlue);
    QDir().mkpath(folder + QStringLiteral("sub"));
    testing::ScriptedMessages boxes;
    Form1 form(program.folder());
    form.skins().LoadSkinList();
    QCOMPARE(testing::items(form.List4), QStringList({"A.qss", "b.qss", "c.txt", "SkinH.dll"}));
    QVERIFY(boxes.texts().isEmpty());
}

void TestSkins::missingFolderIsReported()
{
    testing::TempProgram program;
    QDir(program.folder() + QStringLiteral("/Halvik/SkinH")).removeRecursively();
    testing::ScriptedMessages boxes;
    Form1 form(program.folder());
    form.List4->addItem(QStringLiteral("stale"));
    form.skins().LoadSkinList();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("指定的文件夹不存在，请检查路径！")});
    QCOMPARE(boxes.shown().front().icon, platform::MsgIcon::None);
    QCOMPARE(form.List4->count(), 0);
}

void TestSkins::choiceIsStoredAndAppliedAtNextStart()
{
    testing::TempProgram program;
    testing::writeFile(program.folder() + QStringLiteral("/Halvik/SkinH/蓝色.qss"), kBlue);
    testing::writeFile(program.folder() + QStringLiteral("/Halvik/SkinH/红色.qss"), kRed);
    program.setSetting(QStringLiteral("kuDizhi"), refusedBase());
    testing::ScriptedMessages boxes;
    {
        Form1 form(program.folder());
        form.load();
        testing::waitForCatalogue(form);
        QCOMPARE(qApp->styleSheet(), QString());
        form.Frame11->show();
        form.List4->setCurrentRow(testing::items(form.List4).indexOf(QStringLiteral("蓝色.qss")));
        form.skins().List4_Click();
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kBlue));
        QVERIFY(form.Frame11->isHidden());
        QCOMPARE(program.setting(QStringLiteral("pifu")), QStringLiteral("蓝色.qss"));
    }
    skin::SkinH_Attach();
    Form1 again(program.folder());
    again.load();
    testing::waitForCatalogue(again);
    QCOMPARE(again.skins().currentSkin(), QStringLiteral("蓝色.qss"));
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kBlue));
}

void TestSkins::unusableSkinLeavesTheLook_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: no such file
    QTest::newRow("deleted file") << "gone.qss" << QByteArray();
    QTest::newRow("not a style sheet") << "broken.qss" << QByteArray("QWidget { color: ");
    QTest::newRow("binary file") << "SkinH.dll"
                                 << QByteArray("MZ\x90\x00\x03\x00\x00\x00\xff\xfe", 10);
    QTest::newRow("empty name: the folder itself") << "" << QByteArray();
}

void TestSkins::unusableSkinLeavesTheLook()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    testing::TempProgram program;
    const QString folder = program.folder() + QStringLiteral("/Halvik/SkinH/");
    if (!content.isEmpty())
        testing::writeFile(folder + name, content);
    qApp->setStyleSheet(QString::fromUtf8(kRed));
    testing::ScriptedMessages boxes;
    Form1 form(program.folder());
    form.List4->addItem(name);
    form.List4->setCurrentRow(0);
    form.skins().List4_Click();
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kRed));
    QCOMPARE(program.setting(QStringLiteral("pifu")), name); // stored all the same
    QVERIFY(boxes.texts().isEmpty());
}

void TestSkins::shippedSkinsParse()
{
    const QDir shipped(QStringLiteral(CORVALEN_SKIN_SOURCE));
    const QStringList files = shipped.entryList(QDir::Files);
    QVERIFY(files.size() >= 5);
    for (const QString& file : files) {
        QFile f(shipped.filePath(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(skin::isStyleSheet(QString::fromUtf8(f.readAll())), qPrintable(file));
    }
}

QTEST_MAIN(TestSkins)
#include "tst_skins.moc"
