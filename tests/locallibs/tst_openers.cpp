/*
 * Checks the buttons that open a board or library location. Each test sets the host path in Text8,
 * the board in Combo2 and an installed library in the window state. It then calls Openers handlers
 * and checks what the recording launcher was asked to open. Paths are built from the host
 * executable's folder. Unsafe library names must open nothing and show one message per handler.
 */
#include "gui/locallibs/Openers.h"
#include "gui/mainwindow/Form1.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

class TestOpeners : public QObject
{
    Q_OBJECT
private slots:
    void targets_data();
    void targets();
    void boardFolderNeedsABoard();
    void unsafeLibraryNamesOpenNothing_data();
    void unsafeLibraryNamesOpenNothing();
};

void TestOpeners::targets_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("board");
    QTest::addColumn<QString>("target");
    // The board's third-party folder below /V, the folder of the host executable.
    const QString lib =
        QStringLiteral("/V/resources/app/src/boards/default/esp32/libraries/ThirdParty");
    QTest::newRow("21 board folder") << "21"
                                     << "esp32" << lib;
    QTest::newRow("102 library folder") << "102"
                                        << "esp32" << lib + "/Servo";
    // The examples target keeps its trailing slash.
    QTest::newRow("101 examples") << "101"
                                  << "esp32" << lib + "/Servo/examples/";
    QTest::newRow("200 xml") << "200"
                             << "esp32" << lib + "/Servo/Servo.xml";
    QTest::newRow("201 block") << "201"
                               << "esp32" << lib + "/Servo/block/Servo.js";
    QTest::newRow("202 generator") << "202"
                                   << "esp32" << lib + "/Servo/generator/Servo.js";
    // With no board the path is still built, with an empty board segment.
    QTest::newRow("200 without board")
        << "200"
        << ""
        << "/V/resources/app/src/boards/default//libraries/ThirdParty/Servo/Servo.xml";
}

void TestOpeners::targets()
{
    QFETCH(QString, button);
    QFETCH(QString, board);
    QFETCH(QString, target);
    testing::TempProgram program;
    testing::RecordingLauncher launcher;
    Form1 form(program.folder());
    form.Text8->setText(testing::native(QStringLiteral("/V/Varnoa.exe")));
    form.Combo2->addItem(board);
    form.state().chooseLibrary(QStringLiteral("Servo"), WindowState::ChosenIn::Installed);
    Openers& o = form.openers();
    // Member-function pointers let one data-driven test call any of the six handlers.
    const std::map<QString, void (Openers::*)()> handlers = {
        {"21", &Openers::Command21_Click},   {"101", &Openers::Command101_Click},
        {"102", &Openers::Command102_Click}, {"200", &Openers::Command200_Click},
        {"201", &Openers::Command201_Click}, {"202", &Openers::Command202_Click}};
    (o.*handlers.at(button))();
    // opened() records what is handed to the system to open, compared in native separator form.
    QCOMPARE(launcher.opened(), QStringList{testing::native(target)});
}

void TestOpeners::boardFolderNeedsABoard()
{
    testing::TempProgram program;
    testing::RecordingLauncher launcher;
    testing::ScriptedMessages boxes;
    Form1 form(program.folder());
    form.Text8->setText(testing::native(QStringLiteral("/V/Varnoa.exe")));
    // With no board in Combo2, the board-folder button only shows an error.
    form.openers().Command21_Click();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请先选择对应板块后重试！！")});
    QCOMPARE(boxes.shown().front().icon, platform::MsgIcon::Error);
    QVERIFY(launcher.launched().empty());
}

void TestOpeners::unsafeLibraryNamesOpenNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent folders") << "../../../../etc";
    QTest::newRow("absolute") << "/etc";
    QTest::newRow("backslashes") << "..\\..\\Windows";
    // Each name from the support list of Windows-unsafe names becomes its own row.
    for (const QString& unsafe : testing::windowsUnsafeNames())
        QTest::newRow(qPrintable(unsafe)) << unsafe;
}

void TestOpeners::unsafeLibraryNamesOpenNothing()
{
    QFETCH(QString, name);
    testing::TempProgram program;
    testing::RecordingLauncher launcher;
    testing::ScriptedMessages boxes;
    Form1 form(program.folder());
    form.Text8->setText(testing::native(QStringLiteral("/V/Varnoa.exe")));
    form.Combo2->addItem(QStringLiteral("esp32"));
    form.state().chooseLibrary(name, WindowState::ChosenIn::Installed);
    Openers& o = form.openers();
    // Command21 is left out because it opens the board folder and uses no library name.
    for (auto handler :
         {&Openers::Command101_Click, &Openers::Command102_Click, &Openers::Command200_Click,
          &Openers::Command201_Click, &Openers::Command202_Click})
        (o.*handler)();
    QVERIFY(launcher.launched().empty());
    // Every handler refuses on its own, so five handlers give five boxes.
    QCOMPARE(boxes.texts().size(), 5);
}

CORVALEN_TEST_MAIN(TestOpeners)
#include "tst_openers.moc"
