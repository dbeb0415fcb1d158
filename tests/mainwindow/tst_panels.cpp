/*
 * Tests the main window's panels with Qt Test. They check that opener and closer controls leave
 * exactly the expected one of five group-box panels visible, and that closing a panel hands
 * keyboard focus back to the control that had it. They also check that link controls pass the
 * expected address to a recording launcher, and that captions, accessible names, message-box
 * titles, button fonts and the search hint match or fit. Each test builds its own Form1 over a
 * fresh temporary program folder, so cases share no window state. The two helpers in the anonymous
 * namespace turn the string names used in data rows into the form's members.
 */
#include "gui/catalogue/LibraryListModel.h"
#include "gui/mainwindow/Form1.h"
#include "gui/mainwindow/Links.h"
#include "gui/mainwindow/Panels.h"
#include "gui/platform/ClickableLabel.h"
#include "gui/platform/MessageBox.h"
#include "gui/skins/SkinLayer.h"
#include "gui/skins/Skins.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

// Turns a panel name from a data row into the form's member. "none" maps to nullptr so callers
// test the result before showing it, and an unknown name makes at() throw std::out_of_range rather
// than yielding a null panel by mistake.
QGroupBox* panelNamed(Form1& f, const QString& name)
{
    const std::map<QString, QGroupBox*> panels = {{"skin", f.Frame11},     {"sites", f.Frame13},
                                                  {"donation", f.Frame15}, {"examples", f.Frame14},
                                                  {"about", f.Frame8},     {"none", nullptr}};
    return panels.at(name);
}

// Clicks a control as the user would.
void activate(Form1& f, const QString& control)
{
    // Every lambda captures the form by reference, so the map is only usable inside this call.
    // Actions are triggered, buttons clicked and the label's clicked signal emitted directly; none
    // of these needs the form to be shown.
    const std::map<QString, std::function<void()>> controls = {
        {"pifu", [&] { f.pifu->trigger(); }},          {"Command24", [&] { f.Command24->click(); }},
        {"Command28", [&] { f.Command28->click(); }},  {"Command26", [&] { f.Command26->click(); }},
        {"Label7", [&] { emit f.Label7->clicked(); }}, {"Command31", [&] { f.Command31->click(); }},
        {"Command29", [&] { f.Command29->click(); }},  {"Command27", [&] { f.Command27->click(); }},
        {"guanyu", [&] { f.guanyu->trigger(); }},      {"Command4", [&] { f.Command4->click(); }}};
    controls.at(control)();
}

} // namespace

// Qt Test runs each private slot as a test function, and a slot ending in _data supplies the rows
// for the test of the same name.
class TestPanels : public QObject
{
    Q_OBJECT
private slots:
    void searchPlaceholderFits();
    void toggle_data();
    void toggle();
    void closingExamplesFocusesTheirButton();
    void closingGivesTheFocusBack_data();
    void closingGivesTheFocusBack();
    void links_data();
    void links();
    void accessibleNamesCarryTheCaption();
    void shortMessagesKeepTheirTitle();
    void buttonsShareTheFontAndFitTheirCaption();
};

// Each opener is tried in three rows: from no panel, from its own panel (where it toggles the
// panel off) and from the donation panel (where it replaces donation). Each closer is tried only
// on its own panel, giving 5 × 3 + 5 = 20 rows. Example: Command28 yields "none + Command28" →
// sites, "sites + Command28 again" → none and "donation + Command28" → sites.
void TestPanels::toggle_data()
{
    QTest::addColumn<QString>("shown"); // panel shown before the click
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("after"); // panel shown after it
    const std::pair<const char*, const char*> openers[] = {{"pifu", "skin"},
                                                           {"Command28", "sites"},
                                                           {"Label7", "donation"},
                                                           {"Command29", "examples"},
                                                           {"guanyu", "about"}};
    const std::pair<const char*, const char*> closers[] = {{"Command24", "skin"},
                                                           {"Command26", "sites"},
                                                           {"Command31", "donation"},
                                                           {"Command27", "examples"},
                                                           {"Command4", "about"}};
    for (const auto& [control, panel] : openers) {
        QTest::addRow("none + %s", control) << "none" << control << panel;
        QTest::addRow("%s + %s again", panel, control) << panel << control << "none";
        // On the donation panel the donation opener itself is the toggle case, so its expected
        // result is none rather than donation.
        QTest::addRow("donation + %s", control)
            << "donation" << control << (QString::fromLatin1(panel) == "donation" ? "none" : panel);
    }
    for (const auto& [control, panel] : closers)
        QTest::addRow("%s closed by %s", panel, control) << panel << control << "none";
}

void TestPanels::toggle()
{
    QFETCH(QString, shown);
    QFETCH(QString, control);
    QFETCH(QString, after);
    testing::TempProgram program;
    Form1 form(program.folder());
    // Frame9 is shown first so the last check can prove that no control hides it together with the
    // other panels.
    form.Frame9->show(); // the path panel is never touched
    if (QGroupBox* panel = panelNamed(form, shown))
        panel->show();
    activate(form, control);
    // Every panel is checked, not only the expected one, so stray panels are caught; with after
    // equal to "none" all five must be hidden. isHidden is used because the form is never shown,
    // so isVisible would be false for all of them.
    for (const QString& name : QStringList{"skin", "sites", "donation", "examples", "about"})
        QCOMPARE(!panelNamed(form, name)->isHidden(), name == after);
    QVERIFY(!form.Frame9->isHidden());
}

// The window must be active before focus changes are delivered. A real mouse click gives Command29
// the focus as a user's click would; focus then moves to Command27 inside the panel, and closing
// must return it to Command29.
void TestPanels::closingExamplesFocusesTheirButton()
{
    testing::TempProgram program;
    Form1 form(program.folder());
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::mouseClick(form.Command29, Qt::LeftButton); // a click focuses the button
    form.Command27->setFocus();
    form.Command27->click();
    QVERIFY(form.Frame14->isHidden());
    // QTRY_COMPARE keeps processing events until the comparison holds or times out, so a focus
    // change delivered after the click still passes.
    QTRY_COMPARE(QApplication::focusWidget(), form.Command29);
}

// Each row gives the focused control, the opener and the way of closing: the Esc key, a named
// close button, or "skin" for choosing an entry from the skin list.
void TestPanels::closingGivesTheFocusBack_data()
{
    QTest::addColumn<QString>("before"); // the control that has the focus
    QTest::addColumn<QString>("opener"); // what opens the panel
    QTest::addColumn<QString>("closer"); // its close button, or "Esc"
    QTest::newRow("skins from the menu, Esc") << "Command21"
                                              << "pifu"
                                              << "Esc";
    QTest::newRow("sites, its close button") << "Command28"
                                             << "Command28"
                                             << "Command26";
    QTest::newRow("sites, Esc") << "Command28"
                                << "Command28"
                                << "Esc";
    QTest::newRow("skins from the menu, a skin chosen") << "Command21"
                                                        << "pifu"
                                                        << "skin";
    QTest::newRow("about from the menu, 确定") << "Command14"
                                               << "guanyu"
                                               << "Command4";
}

void TestPanels::closingGivesTheFocusBack()
{
    QFETCH(QString, before);
    QFETCH(QString, opener);
    QFETCH(QString, closer);
    testing::TempProgram program;
    Form1 form(program.folder());
    // Text8 holds text so that the final check on its selection has something that could be
    // selected.
    form.Text8->setText(QStringLiteral("/somewhere/Varnoa.exe"));
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const std::map<QString, QPushButton*> buttons = {{"Command21", form.Command21},
                                                     {"Command14", form.Command14},
                                                     {"Command28", form.Command28},
                                                     {"Command26", form.Command26},
                                                     {"Command4", form.Command4}};
    QPushButton* focused = buttons.at(before);
    // TabFocusReason makes the focus look like it came from the keyboard rather than the mouse.
    focused->setFocus(Qt::TabFocusReason);
    if (opener == QLatin1String("pifu"))
        form.pifu->trigger();
    else if (opener == QLatin1String("guanyu"))
        form.guanyu->trigger();
    else
        buttons.at(opener)->click();
    // Only Frame11, Frame13 and Frame8 are examined because the rows open only those; exactly one
    // of them must now be visible.
    QList<QGroupBox*> shown;
    for (QGroupBox* panel : {form.Frame11, form.Frame13, form.Frame8})
        if (!panel->isHidden())
            shown << panel;
    QCOMPARE(shown.size(), 1);
    // The user works inside the panel, then closes it.
    for (QWidget* w : shown.first()->findChildren<QWidget*>()) {
        if (w->focusPolicy() != Qt::NoFocus) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    // Esc goes to whichever widget holds the focus after the step above.
    if (closer == QLatin1String("Esc")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else if (closer == QLatin1String("skin")) {
        // A stylesheet file is written into the skin folder and the list reloaded, so List4 has at
        // least one entry; Return then chooses row 0 as a keyboard user would.
        testing::writeFile(program.folder() + QStringLiteral("/Halvik/SkinH/Plain.qss"),
                           "QWidget { }");
        form.skins().LoadSkinList();
        QVERIFY(form.List4->count() > 0);
        form.List4->setFocus(Qt::TabFocusReason);
        form.List4->setCurrentRow(0);
        QTest::keyClick(form.List4, Qt::Key_Return); // as a keyboard user chooses
    } else
        buttons.at(closer)->click();
    QVERIFY(shown.first()->isHidden());
    // The cast is needed because QCOMPARE requires both sides to have the same type, and
    // focusWidget returns QWidget*.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(focused));
    QVERIFY(!form.Text8->hasSelectedText());
    skin::SkinH_Attach(); // the plain look again for the next case
}

// Several controls share the help page or the chat link, so each row names its control and the
// Links address it must open.
void TestPanels::links_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("address");
    QTest::newRow("bangzhu") << "bangzhu" << Links::helpPage();
    QTest::newRow("Command20") << "Command20" << Links::sharePage();
    QTest::newRow("Label18") << "Label18" << Links::helpPage();
    QTest::newRow("Label1") << "Label1" << Links::helpPage();
    QTest::newRow("Label14") << "Label14" << Links::helpPage();
    QTest::newRow("Label21") << "Label21" << Links::videoPage();
    QTest::newRow("Label19") << "Label19" << Links::chatLink();
    QTest::newRow("Label11") << "Label11" << Links::chatLink();
    QTest::newRow("Label17") << "Label17" << Links::chatLink();
    QTest::newRow("Label9") << "Label9" << Links::homePage();
    QTest::newRow("Label5") << "Label5" << Links::homePage();
}

// opened() must equal a one-element list, so the control opens its address exactly once and
// nothing else is opened while the form is built.
void TestPanels::links()
{
    QFETCH(QString, control);
    QFETCH(QString, address);
    testing::TempProgram program;
    testing::RecordingLauncher launcher;
    Form1 form(program.folder());
    if (control == QLatin1String("bangzhu"))
        form.bangzhu->trigger();
    else if (control == QLatin1String("Command20"))
        form.Command20->click();
    const std::map<QString, ClickableLabel*> labels = {
        {"Label18", form.Label18}, {"Label1", form.Label1},   {"Label14", form.Label14},
        {"Label21", form.Label21}, {"Label19", form.Label19}, {"Label11", form.Label11},
        {"Label17", form.Label17}, {"Label9", form.Label9},   {"Label5", form.Label5}};
    if (labels.count(control)) {
        ClickableLabel* label = labels.at(control);
        // The form is never shown, so visibility is tested relative to it. A label whose parent
        // panel is visible gets a real mouse click at its centre; one on a hidden panel cannot
        // receive mouse events, so its signal is emitted instead.
        if (label->isVisibleTo(&form) && label->parentWidget()->isVisibleTo(&form))
            QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
        else
            emit label->clicked(); // on a hidden panel: no mouse can reach it
    }
    QCOMPARE(launcher.opened(), QStringList{address});
    // The query suffixes of the help and share pages are pinned here, because the comparison above
    // only checks that the launcher got whatever Links returns.
    QVERIFY(Links::helpPage().endsWith(QStringLiteral("?p=333")));
    QVERIFY(Links::sharePage().endsWith(QStringLiteral("?p=343")));
}

namespace {

// Returns the name a screen reader is given for the widget, or an empty string when Qt has no
// accessible interface for it.
QString spokenName(QWidget* widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

} // namespace

// The loaded window is shown and each panel displayed in turn, and every visible button and plain
// label must be announced starting with its caption. Ampersands are stripped from button captions
// because mnemonic markers are not spoken.
void TestPanels::accessibleNamesCarryTheCaption()
{
    testing::WindowFixture f({QStringLiteral("uno")});
    testing::writeFile(f.program.cacheFile(), testing::catalogueText({QStringLiteral("公告：x"),
                                                                      QStringLiteral("[Led] ")}));
    f.form->load();
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // Every panel once, so its controls are checked too.
    const QList<QGroupBox*> panels = {f.form->Frame11, f.form->Frame13, f.form->Frame14,
                                      f.form->Frame15, f.form->Frame8};
    QStringList wrong;
    // The leading nullptr adds one pass with only the main view, before any panel is shown.
    for (QGroupBox* panel : QList<QGroupBox*>{nullptr} + panels) {
        if (panel)
            panel->show();
        for (QWidget* w : f.form->findChildren<QWidget*>()) {
            if (!w->isVisible())
                continue;
            QString caption;
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                caption = button->text().remove(QLatin1Char('&'));
            else if (auto* label = qobject_cast<QLabel*>(w))
                caption = label->text();
            else
                continue;
            if (caption.isEmpty() || caption.contains(QLatin1Char('<')))
                continue; // a picture, or rich text read as its plain words
            const QString spoken = spokenName(w);
            // startsWith allows the accessible name to carry more after the caption; trimming
            // keeps edge spaces in a caption from causing a mismatch.
            if (!spoken.startsWith(caption.trimmed()))
                wrong << QStringLiteral("“%1” is announced as “%2”").arg(caption, spoken);
        }
        if (panel)
            panel->hide();
    }
    // A control visible in several passes would otherwise be reported once per pass.
    wrong.removeDuplicates();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    // Lists are named after their frame; the path box and the board list after their label.
    QCOMPARE(spokenName(f.form->List2), QStringLiteral("网络库"));
    QCOMPARE(spokenName(f.form->List3), QStringLiteral("本地库"));
    QCOMPARE(spokenName(f.form->List4), QStringLiteral("皮肤选择"));
    QVERIFY(spokenName(f.form->Text8).startsWith(QStringLiteral("Varnoa路径")));
    // (Qt on Linux announces a combo box by its value and names it through its label.)
    QVERIFY(f.form->Combo2->accessibleName().startsWith(QStringLiteral("板卡")));
    // A label whose text changes is read as it stands.
    QCOMPARE(spokenName(f.form->UpdatableCount), f.form->UpdatableCount->text());
}

// Two OK-only boxes are built, one with a short Chinese text and one with a two-letter Latin text.
// Each must be at least kMinimumBoxWidth wide once exposed and must keep the fixed window title.
void TestPanels::shortMessagesKeepTheirTitle()
{
    for (const QString& text : {QStringLiteral("安装成功"), QStringLiteral("OK")}) {
        const auto box = platform::buildBox(
            nullptr, platform::Message{text, platform::MsgIcon::None, platform::MsgButtons::Ok,
                                       platform::MsgAnswer::Ok});
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QVERIFY2(box->width() >= platform::kMinimumBoxWidth,
                 qPrintable(QString::number(box->width())));
        QCOMPARE(box->windowTitle(), QStringLiteral("Corvalen"));
    }
}

// Every push button must use the form's point size and be at least as wide as its caption's
// advance in its own font metrics. The failure message names the button by its text, and the
// widths are those the form has without being shown.
void TestPanels::buttonsShareTheFontAndFitTheirCaption()
{
    testing::TempProgram program;
    Form1 form(program.folder());
    const QFont font = form.font();
    for (QPushButton* button : form.findChildren<QPushButton*>()) {
        QCOMPARE(button->font().pointSizeF(), font.pointSizeF());
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) <= button->width(),
                 qPrintable(button->text()));
    }
}

// The search box's hint is read whole, not cut.
void TestPanels::searchPlaceholderFits()
{
    testing::TempProgram program;
    Form1 form(program.folder());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QLineEdit* box = form.SearchBox;
    // Example: a contents width of 200 with text margins of 4 and 4 leaves 200 − 4 − 4 − 8 = 184
    // px for the hint.
    const int room = box->contentsRect().width() - box->textMargins().left() -
                     box->textMargins().right() - 8; // the frame's own margins
    // On failure, the message reports both the hint's width and the room available, in pixels.
    QVERIFY2(box->fontMetrics().horizontalAdvance(box->placeholderText()) <= room,
             qPrintable(QStringLiteral("%1 px for %2 px")
                            .arg(box->fontMetrics().horizontalAdvance(box->placeholderText()))
                            .arg(room)));
}

// The generated moc file included next is needed because the Q_OBJECT class is declared in this
// .cpp.
CORVALEN_TEST_MAIN(TestPanels)
#include "tst_panels.moc"
