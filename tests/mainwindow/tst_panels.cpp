#include "mainwindow/Form1.h"
#include "mainwindow/Links.h"
#include "mainwindow/Panels.h"
#include "platform/ClickableLabel.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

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
    const std::map<QString, std::function<void()>> controls = {
        {"pifu", [&] { f.pifu->trigger(); }},          {"Command24", [&] { f.Command24->click(); }},
        {"Command28", [&] { f.Command28->click(); }},  {"Command26", [&] { f.Command26->click(); }},
        {"Label7", [&] { emit f.Label7->clicked(); }}, {"Command31", [&] { f.Command31->click(); }},
        {"Command29", [&] { f.Command29->click(); }},  {"Command27", [&] { f.Command27->click(); }},
        {"guanyu", [&] { f.guanyu->trigger(); }},      {"Command4", [&] { f.Command4->click(); }}};
    controls.at(control)();
}

} // namespace

class TestPanels : public QObject
{
    Q_OBJECT
private slots:
    void toggle_data();
    void toggle();
    void closingExamplesFocusesTheirButton();
    void links_data();
    void links();
    void accessibleNamesCarryTheCaption();
};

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
    form.Frame9->show(); // the path panel is never touched
    if (QGroupBox* panel = panelNamed(form, shown))
        panel->show();
    activate(form, control);
    for (const QString& name : QStringList{"skin", "sites", "donation", "examples", "about"})
        QCOMPARE(!panelNamed(form, name)->isHidden(), name == after);
    QVERIFY(!form.Frame9->isHidden());
}

void TestPanels::closingExamplesFocusesTheirButton()
{
    testing::TempProgram program;
    Form1 form(program.folder());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Command29->click();
    form.Command27->setFocus();
    form.Command27->click();
    QVERIFY(form.Frame14->isHidden());
    QTRY_COMPARE(QApplication::focusWidget(), form.Command29);
}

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
        if (label->isVisibleTo(&form) && label->parentWidget()->isVisibleTo(&form))
            QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
        else
            emit label->clicked(); // on a hidden panel: no mouse can reach it
    }
    QCOMPARE(launcher.opened(), QStringList{address});
    QVERIFY(Links::helpPage().endsWith(QStringLiteral("?p=333")));
    QVERIFY(Links::sharePage().endsWith(QStringLiteral("?p=343")));
}

namespace {

QString spokenName(QWidget* widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

} // namespace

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
            if (!spoken.startsWith(caption.trimmed()))
                wrong << QStringLiteral("“%1” is announced as “%2”").arg(caption, spoken);
        }
        if (panel)
            panel->hide();
    }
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

QTEST_MAIN(TestPanels)
#include "tst_panels.moc"
