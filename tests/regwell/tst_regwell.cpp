/*
 * Checks the registration window against a recording platform: its start, openFolder and message
 * callbacks log their arguments into the test's lists instead of launching anything. Each test can
 * then assert which programs would run, which folders would open, and which messages appeared over
 * which owner. Every test builds its window from recording(), which clears the lists first, so
 * results never carry over. One test calls the real systemPlatform launcher instead, and the
 * layout test pins exact geometry, label line breaks and focus order.
 */
#include "RegwellWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestRegwell : public QObject
{
    Q_OBJECT
private slots:
    void registersFourInOrder();
    void twoClicksStartEight();
    void folderButtons();
    void reportsWhenRegistrarCannotStart();
    void systemStartsTheRegistrar();
    void layout();

private:
    // Returns a platform whose callbacks append to the member lists; canStart is what every start
    // call reports, so false simulates a registrar that cannot be launched.
    RegwellWindow::Platform recording(bool canStart = true);
    QStringList m_started;
    QStringList m_opened;
    QStringList m_messages;
    QList<QWidget*> m_owners;
};

RegwellWindow::Platform TestRegwell::recording(bool canStart)
{
    // Clearing here rather than in an init slot ties a fresh log to each window built from this
    // call.
    m_started.clear();
    m_opened.clear();
    m_messages.clear();
    m_owners.clear();
    RegwellWindow::Platform platform;
    platform.start = [this, canStart](const QString& program, const QString& argument) {
        // Program and argument are joined by one space, the exact form the expected lists compare
        // against, e.g. "regsvr32.exe" and a path give "regsvr32.exe " followed by the path.
        m_started << program + QLatin1Char(' ') + argument;
        return canStart;
    };
    platform.openFolder = [this](const QString& folder) { m_opened << folder; };
    // The owner is kept so a test can check which widget the message box was placed over.
    platform.message = [this](QWidget* owner, const QString& text) {
        m_owners << owner;
        m_messages << text;
    };
    return platform;
}

void TestRegwell::registersFourInOrder()
{
    RegwellWindow window(recording());
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    // Order matters: both files under system32 come first, then both under SysWOW64, and
    // successful starts produce no message.
    QCOMPARE(m_started, QStringList({"regsvr32.exe c:\\windows\\system32\\COMDLG32.OCX",
                                     "regsvr32.exe c:\\windows\\system32\\MSINET.OCX",
                                     "regsvr32.exe c:\\windows\\SysWOW64\\COMDLG32.OCX",
                                     "regsvr32.exe c:\\windows\\SysWOW64\\MSINET.OCX"}));
    QVERIFY(m_messages.isEmpty());
}

void TestRegwell::twoClicksStartEight()
{
    RegwellWindow window(recording());
    window.Command1_Click();
    window.Command1_Click();
    // Each call starts all four again; nothing suppresses a second run.
    QCOMPARE(m_started.size(), 8);
}

void TestRegwell::folderButtons()
{
    RegwellWindow window(recording());
    QTest::mouseClick(window.Command2, Qt::LeftButton);
    QTest::mouseClick(window.Command3, Qt::LeftButton);
    // Command2 opens SysWOW64 and Command3 opens system32 with a trailing backslash; the
    // comparison is exact, so that separator is part of the rule.
    QCOMPARE(m_opened, QStringList({"c:\\windows\\SysWOW64", "c:\\windows\\system32\\"}));
}

void TestRegwell::systemStartsTheRegistrar()
{
    // The real launcher, not a recording: on Windows (and Wine) regsvr32 starts; elsewhere
    // there is nothing to start.
    const bool started =
        RegwellWindow::systemPlatform().start(QStringLiteral("regsvr32.exe"), QStringLiteral("/s"));
#ifdef Q_OS_WIN
    QVERIFY(started);
#else
    QVERIFY(!started);
#endif
}

void TestRegwell::reportsWhenRegistrarCannotStart()
{
    RegwellWindow window(recording(false));
    window.Command1_Click();
    // With every start failing, all four registrations are still attempted, yet only one message
    // is shown.
    QCOMPARE(m_started.size(), 4);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.first().contains(QStringLiteral("regsvr32.exe")));
    QCOMPARE(m_owners.first(), &window); // centred on the window, not the screen
#ifdef Q_OS_WIN
    QVERIFY(!m_messages.first().contains(QStringLiteral("只能在 Windows")));
#endif
    // This is checked on every platform, so the text for the true flag never carries the
    // Windows-only phrase, even where the check above is compiled out.
    QVERIFY(!RegwellWindow::cannotStartText(true).contains(QStringLiteral("只能在 Windows")));
}

void TestRegwell::layout()
{
    RegwellWindow window(recording());
    QCOMPARE(window.windowTitle(), QStringLiteral("Corvalen  注册组件"));
    // Sizes and positions are exact pixel values; any change to the form layout must update them
    // here.
    QCOMPARE(window.size(), QSize(514, 304));
    QCOMPARE(window.Command1->geometry(), QRect(184, 200, 137, 65));
    QCOMPARE(window.Command3->geometry().topLeft(), QPoint(40, 120));
    QCOMPARE(window.Command2->geometry().topLeft(), QPoint(280, 120));
    QVERIFY(window.Label1->text().startsWith(QStringLiteral("将“Halvik”文件夹下的")));
    // Every line whole and inside the label: no path cut at "C:", no third line clipped.
    const QStringList lines = window.Label1->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[1].contains(QStringLiteral("C:\\Windows\\SysWOW64")));
    QVERIFY(lines[1].contains(QStringLiteral("C:\\Windows\\system32")));
    const QFontMetrics metrics(window.Label1->font());
    for (const QString& line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= window.Label1->width(), qPrintable(line));
    // The label must be tall enough for three full lines at its font's spacing and must end above
    // the folder buttons, so the third line is not clipped.
    QVERIFY(window.Label1->height() >= 3 * metrics.lineSpacing());
    QVERIFY(window.Label1->geometry().bottom() < window.Command3->geometry().top());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Focus starts on Command1 and tab order moves next to Command3; this holds only once the
    // window is shown and exposed.
    QCOMPARE(QApplication::focusWidget(), window.Command1);
    QCOMPARE(window.Command1->nextInFocusChain(), window.Command3);
}

QTEST_MAIN(TestRegwell)
#include "tst_regwell.moc"
