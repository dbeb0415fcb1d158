// 设置 → 库服务器地址…: the rows, the folder picker, the check of each address, saving.
#include "gui/catalogue/ServerAddressDialog.h"
#include "gui/mainwindow/Form1.h"
#include "core/settings/Settings.h"
#include "support/HttpServer.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

class TestServerAddressDialog : public QObject
{
    Q_OBJECT
private slots:
    void inTheSettingsMenu();
    void rowsFromTheSetting();
    void checkSaysWhatEachAddressAnswers();
    void folderPickerAddsAKit();
    void saveWritesTheListInOrder_data();
    void saveWritesTheListInOrder();
};

void TestServerAddressDialog::inTheSettingsMenu()
{
    testing::TempProgram program;
    Form1 form(program.folder());
    QVERIFY(form.shezhi->actions().contains(form.kuDizhi));
    QCOMPARE(form.kuDizhi->text(), QStringLiteral("库服务器地址…"));
    // Triggering the action opens the dialog as a child of the form, found by its object name.
    form.kuDizhi->trigger();
    auto* dialog = form.findChild<ServerAddressDialog*>(QStringLiteral("ServerAddressDialog"));
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        QVERIFY2(button->accessibleName().startsWith(button->text()), qPrintable(button->text()));
    dialog->reject();
}

void TestServerAddressDialog::rowsFromTheSetting()
{
    testing::TempProgram program;
    program.setSetting(QStringLiteral("kuDizhi"),
                       QStringLiteral("E:\\ku\\;http://a.example/ku/；http://b.example/"));
    QNetworkAccessManager network;
    ServerAddressDialog dialog(Settings(program.settingsFile()), network, nullptr);
    // Rows keep the order of the setting, whichever separator was used.
    QCOMPARE(dialog.addresses(),
             (QStringList{"E:\\ku\\", "http://a.example/ku/", "http://b.example/"}));
    auto* rows = dialog.findChild<QTreeWidget*>(QStringLiteral("Addresses"));
    rows->setCurrentItem(rows->topLevelItem(2));
    // Moving the third row up by one swaps it with the second.
    dialog.moveCurrent(-1);
    QCOMPARE(dialog.addresses(),
             (QStringList{"E:\\ku\\", "http://b.example/", "http://a.example/ku/"}));
    dialog.removeCurrent();
    QCOMPARE(dialog.addresses(), (QStringList{"E:\\ku\\", "http://a.example/ku/"}));
}

void TestServerAddressDialog::checkSaysWhatEachAddressAnswers()
{
    testing::TempProgram program;
    HttpServer good;
    good.serve(QStringLiteral("/KU.txt"),
               testing::catalogueText({QStringLiteral("公告：x"), QStringLiteral("[A] "),
                                       QStringLiteral("[B] ")}));
    HttpServer page;
    page.serve(QStringLiteral("/KU.txt"), "<html>not a catalogue</html>");
    QTemporaryDir kit;
    testing::writeFile(kit.filePath(QStringLiteral("KU.txt")),
                       testing::catalogueText({QStringLiteral("公告：x"), QStringLiteral("[C] ")}));
    const QString missing = testing::native(kit.filePath(QStringLiteral("gone"))) + QDir::separator();
    // Five rows: a valid catalogue, a page that is not a catalogue, refusedBase()'s address, a
    // folder holding KU.txt, and a folder that does not exist.
    program.setSetting(QStringLiteral("kuDizhi"),
                       QStringList{good.base(), page.base(), refusedBase(),
                                   testing::native(kit.path()) + QDir::separator(), missing}
                           .join(QLatin1Char(';')));
    QNetworkAccessManager network;
    ServerAddressDialog dialog(Settings(program.settingsFile()), network, nullptr);
    dialog.checkAll();
    // Checking runs in the background. The results in column 1 are read only after isChecking
    // turns false.
    QTRY_VERIFY(!dialog.isChecking());
    auto* rows = dialog.findChild<QTreeWidget*>(QStringLiteral("Addresses"));
    QStringList results;
    for (int i = 0; i < rows->topLevelItemCount(); ++i)
        results << rows->topLevelItem(i)->text(1);
    // The count matches the catalogue's two bracketed names, [A] and [B].
    QCOMPARE(results.value(0), QStringLiteral("可用：2 个库"));
    QCOMPARE(results.value(1), QStringLiteral("不可用：不是库列表"));
    // A refused connection reports error code -1.
    QVERIFY2(results.value(2).startsWith(QStringLiteral("不可用：错误代码：-1")), qPrintable(results.value(2)));
    QCOMPARE(results.value(3), QStringLiteral("可用：1 个库"));
    // A missing folder's message names the KU.txt path it looked for.
    QCOMPARE(results.value(4), QStringLiteral("不可用：找不到离线库包【%1KU.txt】，请插入U盘或检查路径")
                                   .arg(missing));
}

void TestServerAddressDialog::folderPickerAddsAKit()
{
    testing::TempProgram program;
    testing::FakeFileDialog picker;
    QTemporaryDir kit;
    picker.choose(kit.path());
    QNetworkAccessManager network;
    ServerAddressDialog dialog(Settings(program.settingsFile()), network, nullptr);
    dialog.addFolder();
    // The picked folder becomes a row written as its native path with a trailing separator.
    QCOMPARE(dialog.addresses(), QStringList{testing::native(kit.path()) + QDir::separator()});
    picker.cancel();
    dialog.addFolder();
    // A cancelled pick adds no row.
    QCOMPARE(dialog.addresses().size(), 1);
}

void TestServerAddressDialog::saveWritesTheListInOrder_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("stored"); // the kuDizhi value after saving; "<unchanged>"
    QTest::newRow("in order, blanks dropped")
        << QStringList{"D:\\课堂\\ku\\", " ", "http://a.example/"}
        << QStringLiteral("D:\\课堂\\ku\\;http://a.example/");
    QTest::newRow("a character the settings file cannot hold")
        << QStringList{QStringLiteral("D:\\\U0001F600\\ku\\")} << "<unchanged>";
    QTest::newRow("longer than the settings file keeps")
        << QStringList{QString(300, QLatin1Char('x'))} << "<unchanged>";
}

void TestServerAddressDialog::saveWritesTheListInOrder()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, stored);
    testing::TempProgram program;
    program.setSetting(QStringLiteral("kuDizhi"), QStringLiteral("http://old.example/"));
    testing::ScriptedMessages boxes;
    QNetworkAccessManager network;
    ServerAddressDialog dialog(Settings(program.settingsFile()), network, nullptr);
    // Removes the row read from the old setting, so only the test's rows are saved.
    dialog.removeCurrent();
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("Addresses"));
    for (const QString& row : rows)
        new QTreeWidgetItem(list, {row, QString()});
    int saved = 0;
    connect(&dialog, &ServerAddressDialog::saved, this, [&] { ++saved; });
    // save returns false when the list cannot be stored. In that case saved is not emitted, the
    // old value stays, and one message opening with 未保存库服务器地址： is shown.
    const bool ok = dialog.save();
    const Settings settings(program.settingsFile());
    if (stored == QLatin1String("<unchanged>")) {
        QVERIFY(!ok);
        QCOMPARE(saved, 0);
        QCOMPARE(settings.read(QStringLiteral("kuDizhi")), QStringLiteral("http://old.example/"));
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().first().startsWith(QStringLiteral("未保存库服务器地址：")),
                 qPrintable(boxes.texts().first()));
    } else {
        QVERIFY(ok);
        QCOMPARE(saved, 1);
        QCOMPARE(settings.read(QStringLiteral("kuDizhi")), stored);
        QVERIFY(boxes.texts().isEmpty());
    }
}

CORVALEN_TEST_MAIN(TestServerAddressDialog)
#include "tst_serveraddressdialog.moc"
