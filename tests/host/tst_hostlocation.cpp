/*
 * Tests how the main window accepts the Varnoa program path through three buttons. Command16 and
 * Command5 take the path from a file dialog, and Command7 takes the text in Text8. Each row sets
 * up a temporary program and Varnoa install whose config text decides the detected release. It
 * then checks the shown messages, any opened download page, whether Command17 and Command21 are
 * enabled, the stored varnoa and varnoaBanben settings, and the release caption in Frame4. The
 * scripted message boxes, recording launcher and fake file dialog are created before the window,
 * and the tests read back through them what was shown, launched or filtered.
 */
#include "gui/catalogue/LibraryListModel.h"
#include "config/Addresses.h"
#include "gui/host/HostLocation.h"
#include "core/host/HostRelease.h"
#include "gui/mainwindow/Form1.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// Shown when a path fails the check; such rows expect the error icon.
const QString kPathError = QStringLiteral("Varnoa程序路径选择错误,请重新选择！");
// Shown when the config names neither known release; the tests expect the error icon and Ok as the
// default button.
const QString kTooOld =
    QStringLiteral("您的Varnoa版本过低!（非2.0_RC4或3.0版本）是否现在前往下载最新版？");

// Collects every combo entry in order, so whole contents can be compared.
QStringList comboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

class TestHostLocation : public QObject
{
    Q_OBJECT
private slots:
    void pathOperations_data();
    void pathOperations();
    void cancelAfterEarlierChoiceTakesItAgain();
    void pathPanelDialogShowsLastFilter();
    void runVarnoaStartsTheBoxText();
};

void TestHostLocation::pathOperations_data()
{
    QTest::addColumn<QString>("operation"); // which button
    QTest::addColumn<QString>(
        "choice"); // "cancel", "exe", "lower", or text typed into the box (Command7)
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("answerOk");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("opened");

    // A config naming only release 3.0, for the rows that vary only the path.
    const QByteArray v3 = "{\"version\":\"Varnoa 3.0 rc0\"}";
    const QStringList none;
    // Each button gets the same three cases: a cancelled or empty choice, a lowercase file name,
    // and a valid path with the 3.0 config.
    for (const char* op : {"16", "5", "7"}) {
        const QString o = QString::fromLatin1(op);
        QTest::addRow("%s cancelled at first use", op)
            << o << "cancel" << v3 << false << false << "" << QStringList{kPathError} << none;
        QTest::addRow("%s small letters", op)
            << o << "lower" << v3 << false << false << "" << QStringList{kPathError} << none;
        QTest::addRow("%s valid, 3.0", op)
            << o << "exe" << v3 << false << true << hostrelease::kRelease3 << none << none;
    }
    // When both release names appear, the 2.0 caption is chosen.
    QTest::newRow("16 both releases") << "16"
                                      << "exe" << QByteArray("Varnoa 3.0 rc0 / Varnoa 2.0 rc4")
                                      << false << true << hostrelease::kRelease2 << none << none;
    // With neither release the path still counts as valid but the caption stays empty, and Ok on
    // the warning opens the download address.
    QTest::newRow("16 neither, OK opens download")
        << "16"
        << "exe" << QByteArray("{}") << true << true << "" << QStringList{kTooOld}
        << QStringList{QLatin1String(config::kVarnoaDownload)};
    QTest::newRow("5 neither, cancel")
        << "5"
        << "exe" << QByteArray() << false << true << "" << QStringList{kTooOld} << none;
}

void TestHostLocation::pathOperations()
{
    QFETCH(QString, operation);
    QFETCH(QString, choice);
    QFETCH(QByteArray, config);
    QFETCH(bool, answerOk);
    QFETCH(bool, valid);
    QFETCH(QString, caption);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, opened);

    testing::TempProgram program;
    testing::TempVarnoa varnoa(config);
    varnoa.addBoard(QStringLiteral("uno"));
    varnoa.addBoard(QStringLiteral("Esp32"), false);
    varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Servo"), QStringLiteral("1"));
    program.setSetting(QStringLiteral("Kuliebiao"), QStringLiteral("uno"));
    testing::ScriptedMessages boxes;
    testing::RecordingLauncher launcher;
    testing::FakeFileDialog dialog;
    if (answerOk)
        boxes.answer(platform::MsgAnswer::Ok);
    // The "lower" choice joins a lowercase file name onto the real root, which the case-sensitive
    // check rejects; every other choice uses the real executable.
    const QString path = choice == QLatin1String("lower")
                             ? varnoa.root() + QStringLiteral("/varnoa.exe")
                             : varnoa.exe();

    Form1 form(program.folder());
    form.Frame9->show();
    if (operation == QLatin1String("7")) {
        // Command7 reads the box, so a cancelled row leaves it empty.
        form.Text8->setText(choice == QLatin1String("cancel") ? QString() : path);
        form.host().Command7_Click();
    } else {
        if (choice == QLatin1String("cancel"))
            dialog.cancel();
        else
            dialog.choose(path);
        if (operation == QLatin1String("16"))
            form.host().Command16_Click();
        else
            form.host().Command5_Click();
    }

    QCOMPARE(boxes.texts(), messages);
    QCOMPARE(launcher.opened(), opened);
    QCOMPARE(form.Command17->isEnabled(), valid);
    QCOMPARE(form.Command21->isEnabled(), valid);
    // The path is stored only when valid, and the stored caption always matches the shown one.
    QCOMPARE(program.setting(QStringLiteral("varnoa")), valid ? varnoa.exe() : QString());
    QCOMPARE(form.Frame4->title(), caption);
    QCOMPARE(program.setting(QStringLiteral("varnoaBanben")), caption);
    if (!messages.isEmpty() && messages.first() == kPathError) {
        QCOMPARE(boxes.shown().front().icon, platform::MsgIcon::Error);
        QVERIFY(!form.Frame9->isHidden()); // a rejected path leaves the panel up
    }
    if (messages.value(0) == kTooOld) {
        QCOMPARE(boxes.shown().front().icon, platform::MsgIcon::Error);
        QCOMPARE(boxes.shown().front().defaultButton, platform::MsgAnswer::Ok);
    }
    if (valid) {
        QCOMPARE(comboItems(form.Combo2), QStringList({"uno", "Esp32", "uno"}));
        QCOMPARE(form.Combo2->currentText(), QStringLiteral("uno"));
        // A detected release hides the path panel; Command7 hides it in any case.
        QCOMPARE(form.Frame9->isHidden(), !caption.isEmpty() || operation == QLatin1String("7"));
    }
    if (operation == QLatin1String("16")) {
        // Command16 also runs the board choice and switches the other controls.
        QCOMPARE(form.List3->count(), valid ? 1 : 0);
        QCOMPARE(form.Command14->isEnabled(), valid);
        QCOMPARE(form.Combo2->isEnabled(), valid);
        QCOMPARE(form.List2->isEnabled(), valid);
    }
}

void TestHostLocation::cancelAfterEarlierChoiceTakesItAgain()
{
    testing::TempProgram program;
    testing::TempVarnoa varnoa;
    varnoa.addBoard(QStringLiteral("uno"));
    program.setSetting(QStringLiteral("Kuliebiao"), QStringLiteral("uno"));
    testing::ScriptedMessages boxes;
    testing::FakeFileDialog dialog;
    Form1 form(program.folder());
    dialog.choose(varnoa.exe());
    form.host().Command16_Click();
    form.Text8->setText(QStringLiteral("typed"));
    dialog.cancel();
    // Cancelling after an earlier valid choice takes that choice again and overwrites the typed
    // text, with no message shown.
    form.host().Command16_Click();
    QCOMPARE(form.Text8->text(), varnoa.exe());
    QVERIFY(form.Command17->isEnabled());
    QVERIFY(boxes.texts().isEmpty());
}

void TestHostLocation::pathPanelDialogShowsLastFilter()
{
    testing::TempProgram program;
    testing::ScriptedMessages boxes;
    testing::FakeFileDialog dialog;
    Form1 form(program.folder());
    form.host().Command5_Click();
    form.host().Command16_Click();
    form.host().Command5_Click();
    const QString hostFilter = QStringLiteral("Varnoa.exe文件(*.exe)");
    // The first Command5 dialog has no filter; after Command16 uses the Varnoa.exe filter,
    // Command5 reuses that last filter.
    QCOMPARE(dialog.filters(), QStringList({QString(), hostFilter, hostFilter}));
}

void TestHostLocation::runVarnoaStartsTheBoxText()
{
    testing::TempProgram program;
    testing::RecordingLauncher launcher;
    Form1 form(program.folder());
    form.Text8->setText(QStringLiteral("/typed/by hand/Varnoa.exe"));
    // Command17 launches the Text8 text as a program, spaces included, as one target.
    form.host().Command17_Click();
    QCOMPARE(launcher.launched().size(), std::size_t(1));
    QCOMPARE(launcher.launched().front().kind, platform::Launch::Kind::Program);
    QCOMPARE(launcher.launched().front().target, QStringLiteral("/typed/by hand/Varnoa.exe"));
}

CORVALEN_TEST_MAIN(TestHostLocation)
#include "tst_hostlocation.moc"
