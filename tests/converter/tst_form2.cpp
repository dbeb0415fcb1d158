/*
 * Drives the converter helper window Form2 through its buttons, checkboxes, clipboard and tip
 * timer, and compares each outcome with fixed expected strings. Each test builds a fresh Form2 on
 * a temporary program's settings file, so settings written by one form are seen only by forms
 * built later on the same file. Conversions are started either by real mouse clicks or by calling
 * the click handlers directly. The shared application clipboard is first set to a marker text, so
 * a later read shows whether a step wrote to it. The last test goes through the main window to
 * check that only one helper exists at a time.
 */
#include "core/converter/ClipboardText.h"
#include "gui/converter/Form2.h"
#include "gui/mainwindow/Form1.h"
#include "gui/mainwindow/Panels.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// Shorthand for the application clipboard, which every test shares, so each test sets it before
// reading it and a value left by an earlier test cannot satisfy a check.
QClipboard* clipboard()
{
    return QGuiApplication::clipboard();
}

} // namespace

class TestForm2 : public QObject
{
    Q_OBJECT
private slots:
    void titleAndSample();
    void convertWithCopy_data();
    void convertWithCopy();
    void autoPaste();
    void emptySourceShowsNoTip();
    void clearAll();
    void copyTakesEditedOutput();
    void settingsStoredAndReadOnReopen();
    void tipHidesAfterItsTimer();
    void onlyOneHelperWindow();
};

void TestForm2::titleAndSample()
{
    testing::TempProgram program;
    Form2 form(program.settingsFile());
    // The title and the sample source are fixed texts, and the sample uses CRLF line ends, which
    // the prefix and suffix checks depend on.
    QCOMPARE(form.windowTitle(), QStringLiteral("制库小助手 - Corvalen"));
    QVERIFY(form.sourceText().startsWith(QStringLiteral("示例代码\r\nvoid setup(){\r\n")));
    QVERIFY(form.sourceText().endsWith(QStringLiteral("}\r\n")));
    QVERIFY(!form.Check1->isChecked());
    QVERIFY(!form.Check2->isChecked());
    // Frame1 holds the tip label and starts hidden; a conversion or a copy shows it.
    QVERIFY(form.Frame1->isHidden());
}

void TestForm2::convertWithCopy_data()
{
    // The four rows cross the copy-after-convert checkbox with the two conversions: Command4
    // quotes each line separately, and Command9 wraps the whole text once.
    QTest::addColumn<bool>("copyAfter");
    QTest::addColumn<bool>("lines"); // line conversion or value wrapping
    QTest::newRow("lines, copy on") << true << true;
    QTest::newRow("lines, copy off") << false << true;
    QTest::newRow("value, copy on") << true << false;
    QTest::newRow("value, copy off") << false << false;
}

void TestForm2::convertWithCopy()
{
    QFETCH(bool, copyAfter);
    QFETCH(bool, lines);
    testing::TempProgram program;
    Form2 form(program.settingsFile());
    form.Check1->setChecked(copyAfter);
    clipboard()->setText(QStringLiteral("untouched"));
    form.Text1->setPlainText(QStringLiteral("a();\nb();"));
    if (lines)
        QTest::mouseClick(form.Command4, Qt::LeftButton);
    else
        QTest::mouseClick(form.Command9, Qt::LeftButton);
    // For "a();\nb();", line conversion gives one quoted piece per line ending in an escaped
    // newline, joined by CRLF and a plus sign, while value wrapping puts '+ before the text and +'
    // after it and turns the newline into CRLF.
    const QString expected =
        lines ? QStringLiteral("'a();\\n'\r\n+'b();\\n'") : QStringLiteral("'+a();\r\nb();+'");
    // Text2 shows the same text with LF line ends, and when copying is on, the clipboard gets this
    // shown form rather than outputText().
    const QString shown =
        lines ? QStringLiteral("'a();\\n'\n+'b();\\n'") : QStringLiteral("'+a();\nb();+'");
    QCOMPARE(form.outputText(), expected);
    QCOMPARE(form.Text2->toPlainText(), shown);
    QCOMPARE(clipboard()->text(), copyAfter ? shown : QStringLiteral("untouched"));
    // The tip text tells apart a result that was copied from one that was only converted.
    QCOMPARE(form.Label2->text(),
             copyAfter ? QStringLiteral("已复制转换后的代码") : QStringLiteral("代码转化成功！"));
    QVERIFY(!form.Frame1->isHidden());
    // Each conversion shows the tip and starts Timer1.
    QVERIFY(form.Timer1.isActive());
}

void TestForm2::autoPaste()
{
    testing::TempProgram program;
    Form2 form(program.settingsFile());
    // With Check2 on, each conversion first replaces Text1 with the clipboard text.
    form.Check2->setChecked(true);
    clipboard()->setText(QStringLiteral("x = 1;\ny = 2;"));
    form.Command4_Click();
    QCOMPARE(form.Text1->toPlainText(), QStringLiteral("x = 1;\ny = 2;"));
    QCOMPARE(form.outputText(), QStringLiteral("'x = 1;\\n'\r\n+'y = 2;\\n'"));
    clipboard()->setText(QStringLiteral("a\rb")); // a bare CR stays inside its line
    form.Command4_Click();
    // A lone CR does not split the line, so "a\rb" becomes a single quoted piece, followed here by
    // CRLF.
    QCOMPARE(form.outputText(), QStringLiteral("'a\rb\\n'\r\n"));
    clipboard()->clear();
    form.Command9_Click();
    // An empty clipboard pastes empty text, so value wrapping leaves only the two wrapper marks.
    QCOMPARE(form.outputText(), QStringLiteral("'++'"));
}

void TestForm2::emptySourceShowsNoTip()
{
    testing::TempProgram program;
    Form2 form(program.settingsFile());
    form.Check1->setChecked(true);
    clipboard()->setText(QStringLiteral("untouched"));
    form.Text1->clear();
    // An empty source gives no output, no tip and no clipboard write, even with Check1 on.
    form.Command4_Click();
    QCOMPARE(form.outputText(), QString());
    QVERIFY(form.Frame1->isHidden());
    QCOMPARE(clipboard()->text(), QStringLiteral("untouched"));
}

void TestForm2::clearAll()
{
    testing::TempProgram program;
    Form2 form(program.settingsFile());
    clipboard()->setText(QStringLiteral("untouched"));
    form.Command4_Click();
    // Timer1_Timer runs the timer's handler at once instead of waiting for the timer, before
    // Command7 clears both boxes.
    form.Timer1_Timer();
    form.Command7_Click();
    QCOMPARE(form.Text1->toPlainText(), QString());
    QCOMPARE(form.Text2->toPlainText(), QString());
    QVERIFY(form.Frame1->isHidden());
    // Clearing leaves the clipboard alone.
    QCOMPARE(clipboard()->text(), QStringLiteral("untouched"));
}

void TestForm2::copyTakesEditedOutput()
{
    testing::TempProgram program;
    Form2 form(program.settingsFile());
    form.Command5_Click(); // even an empty output is copied
    QCOMPARE(clipboard()->text(), QString());
    form.Text1->setPlainText(QStringLiteral("x"));
    form.Command4_Click();
    form.Text2->setPlainText(QStringLiteral("edited\nby hand"));
    // Marking the document modified makes Command5 copy the hand-edited box, not the last
    // conversion.
    form.Text2->document()->setModified(true);
    form.Command5_Click();
    QCOMPARE(clipboard()->text(), QStringLiteral("edited\nby hand"));
    QCOMPARE(form.Label2->text(), QStringLiteral("已复制转换后的代码"));
    // The tip sits inside its box.
    QVERIFY(QRect(QPoint(0, 0), form.Frame1->size()).contains(form.Label2->geometry()));
}

void TestForm2::settingsStoredAndReadOnReopen()
{
    testing::TempProgram program;
    {
        Form2 form(program.settingsFile());
        // Check2 is clicked twice, so it ends off; the inner scope destroys the form before the
        // settings are read.
        QTest::mouseClick(form.Check1, Qt::LeftButton);
        QTest::mouseClick(form.Check2, Qt::LeftButton);
        QTest::mouseClick(form.Check2, Qt::LeftButton);
    }
    QCOMPARE(program.setting(QStringLiteral("Check1")), QStringLiteral("1"));
    QCOMPARE(program.setting(QStringLiteral("Check2")), QStringLiteral("0"));
    // A form built later on the same settings file restores both boxes from the stored "1" and
    // "0".
    Form2 reopened(program.settingsFile());
    QVERIFY(reopened.Check1->isChecked());
    QVERIFY(!reopened.Check2->isChecked());
}

void TestForm2::tipHidesAfterItsTimer()
{
    testing::TempProgram program;
    Form2 form(program.settingsFile());
    // The form is shown so that isVisible() can become true for the tip.
    form.show();
    form.Command5_Click();
    QVERIFY(form.Frame1->isVisible());
    // The tip must hide by itself within three seconds, and the timer must then be stopped.
    QTRY_VERIFY_WITH_TIMEOUT(form.Frame1->isHidden(), 3000);
    QVERIFY(!form.Timer1.isActive());
}

void TestForm2::onlyOneHelperWindow()
{
    testing::TempProgram program;
    Form1 main(program.folder());
    main.panels().Command25_Click();
    // A QPointer becomes null once the helper is deleted, which is how the test sees it unload.
    QPointer<Form2> first = main.panels().helper();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    // The helper is a top-level window without a parent widget.
    QVERIFY(!first->parentWidget());
    main.panels().Command25_Click();
    // A second click reuses the open helper instead of making another one.
    QCOMPARE(main.panels().helper(), first.data());
    first->Command8_Click(); // closing unloads it
    // QTRY_VERIFY keeps processing events, so a deferred deletion also passes.
    QTRY_VERIFY(!first);
    main.panels().Command25_Click();
    QVERIFY(main.panels().helper());
    // A helper made after the unload starts again from the sample source.
    QVERIFY(main.panels().helper()->sourceText().startsWith(QStringLiteral("示例代码")));
    // The helper has no parent to delete it, so the test deletes it.
    delete main.panels().helper();
}

CORVALEN_TEST_MAIN(TestForm2)
#include "tst_form2.moc"
