/*
 * Tests the skin feature of Form1. It lists style sheet files from the program's Halvik/SkinH
 * folder into List4, applies a chosen one as the application style sheet, stores the choice as the
 * pifu setting and applies it again on the next start. Each test builds a throwaway program folder
 * with testing::TempProgram and scripts message boxes, and cleanup calls skin::SkinH_Attach so one
 * test's sheet does not carry into the next. The shipped skins are checked statically, by parsing
 * their rules and measuring text contrast by relative luminance. They are also checked live, by
 * applying each to a window and checking fonts, label widths and label contrast.
 */
#include "gui/mainwindow/Form1.h"
#include "gui/skins/SkinLayer.h"
#include "gui/skins/Skins.h"
#include "support/HttpServer.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

namespace {

// Two distinct one-rule sheets, so a test can tell which one the application currently has.
const QByteArray kBlue = "QWidget { background-color: #1f78c8; }";
const QByteArray kRed = "QWidget { background-color: #c81f1f; }";

} // namespace

class TestSkins : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function, so each starts from what skin::SkinH_Attach sets rather than
    // from the previous test's skin.
    void cleanup() { skin::SkinH_Attach(); }
    void listsEveryFileSortedWithoutRegardToCase();
    void missingFolderIsReported();
    void choiceIsStoredAndAppliedAtNextStart();
    void unusableSkinLeavesTheLook_data();
    void unusableSkinLeavesTheLook();
    void shippedSkinsParse();
    void switchingKeepsFontAndReadableText_data();
    void switchingKeepsFontAndReadableText();
    void gbkSkinFileIsRead();
    void shippedSkinsReadWell_data();
    void shippedSkinsReadWell();
    void skinListWorksFromTheKeyboard();
};

void TestSkins::listsEveryFileSortedWithoutRegardToCase()
{
    testing::TempProgram program;
    const QString folder = program.folder() + QStringLiteral("/Halvik/SkinH/");
    // Every file is listed whatever its extension, while the sub folder created below is not.
    for (const char* name : {"b.qss", "A.qss", "SkinH.dll", "c.txt"})
        testing::writeFile(folder + QString::fromLatin1(name), kBlue);
    QDir().mkpath(folder + QStringLiteral("sub"));
    testing::ScriptedMessages boxes;
    Form1 form(program.folder());
    form.skins().LoadSkinList();
    // Sorted ignoring case: A before b, and c.txt before SkinH.dll.
    QCOMPARE(testing::items(form.List4), QStringList({"A.qss", "b.qss", "c.txt", "SkinH.dll"}));
    QVERIFY(boxes.texts().isEmpty());
}

void TestSkins::missingFolderIsReported()
{
    testing::TempProgram program;
    // The folder that TempProgram provides is removed to reach the error path.
    QDir(program.folder() + QStringLiteral("/Halvik/SkinH")).removeRecursively();
    testing::ScriptedMessages boxes;
    Form1 form(program.folder());
    // A stale entry shows the list is cleared even when loading fails.
    form.List4->addItem(QStringLiteral("stale"));
    form.skins().LoadSkinList();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("指定的文件夹不存在，请检查路径！")});
    // The box is shown with no icon.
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
        // The catalogue is waited for before anything is checked, and no skin is applied on this
        // first start.
        testing::waitForCatalogue(form);
        QCOMPARE(qApp->styleSheet(), QString());
        form.Frame11->show();
        form.List4->setCurrentRow(testing::items(form.List4).indexOf(QStringLiteral("蓝色.qss")));
        // List4_Click applies the selected file, hides Frame11 and stores the file name as pifu.
        form.skins().List4_Click();
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kBlue));
        QVERIFY(form.Frame11->isHidden());
        QCOMPARE(program.setting(QStringLiteral("pifu")), QStringLiteral("蓝色.qss"));
    }
    // Resets the skin, so kBlue on the application afterwards can only come from the second form's
    // start reading pifu.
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
    // Empty content means no file is written, and the last row clicks an empty name, which
    // resolves to the folder itself.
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
    // kRed is set first so that any change to the application sheet would show.
    qApp->setStyleSheet(QString::fromUtf8(kRed));
    testing::ScriptedMessages boxes;
    Form1 form(program.folder());
    form.List4->addItem(name);
    form.List4->setCurrentRow(0);
    form.skins().List4_Click();
    // An unusable skin leaves the red sheet in place rather than clearing it.
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kRed));
    QCOMPARE(program.setting(QStringLiteral("pifu")), name); // stored all the same
    // The failure is silent: no message box appears.
    QVERIFY(boxes.texts().isEmpty());
}

void TestSkins::shippedSkinsParse()
{
    const QDir shipped(QStringLiteral(CORVALEN_SKIN_SOURCE));
    const QStringList files = shipped.entryList(QDir::Files);
    // At least five shipped files, each of which skin::isStyleSheet must accept when read as
    // UTF-8.
    QVERIFY(files.size() >= 5);
    for (const QString& file : files) {
        QFile f(shipped.filePath(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(skin::isStyleSheet(QString::fromUtf8(f.readAll())), qPrintable(file));
    }
}

namespace {

// Relative luminance of an sRGB colour: each channel is linearised (values up to 0.03928 are
// divided by 12.92, higher ones are raised to 2.4) and weighted 0.2126, 0.7152 and 0.0722. White
// gives 1.0 and black 0.
double luminance(const QColor& c)
{
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// Contrast ratio from 1:1 to 21:1; white on black is (1 + 0.05) / (0 + 0.05) = 21.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a label is drawn on: the first ancestor (or itself) with an opaque background.
QColor background(const QWidget* widget)
{
    // The widget itself counts only if it paints its own background; a parent counts whenever its
    // window colour is fully opaque.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QColor c = w->palette().color(QPalette::Window);
        if (c.alpha() == 255 &&
            (w != widget || w->autoFillBackground() || w->testAttribute(Qt::WA_StyledBackground)))
            return c;
    }
    // If nothing along the chain qualifies, the widget's own window colour is used.
    return widget->palette().color(QPalette::Window);
}

} // namespace

void TestSkins::switchingKeepsFontAndReadableText_data()
{
    QTest::addColumn<QString>("file");
    // One row per file in the shipped skin folder, named after that file.
    for (const QString& file : QDir(QStringLiteral(CORVALEN_SKIN_SOURCE)).entryList(QDir::Files))
        QTest::newRow(qPrintable(file)) << file;
}

void TestSkins::switchingKeepsFontAndReadableText()
{
    QFETCH(QString, file);
    testing::TempProgram program;
    const QString folder = program.folder() + QStringLiteral("/Halvik/SkinH/");
    QVERIFY(
        QFile::copy(QStringLiteral(CORVALEN_SKIN_SOURCE) + QLatin1Char('/') + file, folder + file));
    testing::ScriptedMessages boxes;
    Form1 form(program.folder());
    // The font family before any skin is the reference that every applied skin must keep.
    const QString family = form.Label4->font().family();
    form.Label4->setText(QStringLiteral("CorvalenV1.0版"));
    // The label is sized to its text before skinning, so a skin with a wider or larger font would
    // make sizeHint exceed this fixed width.
    form.Label4->adjustSize();
    form.show();
    form.skins().LoadSkinList();
    for (int round = 0; round < 2; ++round) { // even the current skin again
        const auto found = form.List4->findItems(file, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        form.List4->setCurrentItem(found.first());
        form.skins().List4_Click();
        // Pending events are processed so the style change reaches the widgets before they are
        // measured.
        QApplication::processEvents();
        QCOMPARE(form.Label4->font().family(), family);
        QVERIFY2(form.Label4->sizeHint().width() <= form.Label4->width(),
                 qPrintable(QStringLiteral("%1 > %2")
                                .arg(form.Label4->sizeHint().width())
                                .arg(form.Label4->width())));
    }
    for (QLabel* label : form.findChildren<QLabel*>()) {
        // Labels without text, or showing a pixmap, are skipped because there is no text colour to
        // judge.
        if (label->text().isEmpty() || label->pixmap().isNull() == false)
            continue;
        // Polishing applies the style sheet to the label's palette; without it the colours read
        // would be the ones from before the skin.
        label->ensurePolished();
        const QColor text = label->palette().color(QPalette::WindowText);
        const double ratio = contrast(text, background(label));
        // 4.5:1 is the minimum ratio for normal text in the WCAG contrast guideline.
        QVERIFY2(ratio >= 4.5,
                 qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                .arg(label->text().left(12), text.name(), background(label).name())
                                .arg(ratio, 0, 'f', 2)));
    }
}

namespace {

// The rules of a style sheet: selector -> property -> value, one entry per selector of a
// selector list.
QHash<QString, QHash<QString, QString>> rules(const QString& sheet)
{
    QHash<QString, QHash<QString, QString>> result;
    QString text = sheet;
    // Comments are removed first, across lines, so braces or colons inside them cannot form rules.
    text.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"),
                                   QRegularExpression::DotMatchesEverythingOption));
    // Each match takes the text before a '{' as the selector list and everything up to the next
    // '}' as the body.
    static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
    for (auto it = rule.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        QHash<QString, QString> properties;
        for (const QString& line : match.captured(2).split(QLatin1Char(';'))) {
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            // Only declarations with a non-empty name before the colon are kept, and the value is
            // everything after the first colon, so a colon inside a value survives.
            if (colon > 0)
                properties.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }
        // Example: "QLineEdit, QComboBox { color: #fff }" gives both selectors color #fff. A
        // selector seen again in a later rule has its properties merged, with later values
        // replacing earlier ones.
        for (const QString& selector : match.captured(1).split(QLatin1Char(',')))
            result[selector.simplified()].insert(properties);
    }
    return result;
}

} // namespace

void TestSkins::shippedSkinsReadWell_data()
{
    QTest::addColumn<QString>("file");
    for (const QString& file : QDir(QStringLiteral(CORVALEN_SKIN_SOURCE)).entryList(QDir::Files))
        QTest::newRow(qPrintable(file)) << file;
}

void TestSkins::shippedSkinsReadWell()
{
    QFETCH(QString, file);
    const QString sheet = QString::fromUtf8(
        testing::readFile(QStringLiteral(CORVALEN_SKIN_SOURCE) + QLatin1Char('/') + file));
    const auto all = rules(sheet);
    QStringList weak;
    // Failures are collected rather than asserted one by one, so a single run reports every weak
    // pair.
    const auto check = [&](const QString& what, const QString& fg, const QString& bg) {
        const double ratio = contrast(QColor(fg), QColor(bg));
        if (ratio < 4.5)
            weak << QStringLiteral("%1: %2 on %3 is %4:1").arg(what, fg, bg).arg(ratio, 0, 'f', 2);
    };
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QString& selector = it.key();
        // Disabled states are left out here; they are checked separately below.
        if (selector.contains(QLatin1String(":disabled")))
            continue;
        // A state without a text colour of its own keeps the one of its control.
        const QString base = selector.section(QLatin1Char(':'), 0, 0);
        // Example: QPushButton:hover without a color of its own has base QPushButton, and that
        // rule's color is used.
        const QString fg =
            it->value(QStringLiteral("color"), all.value(base).value(QStringLiteral("color")));
        const QString bg = it->value(QStringLiteral("background-color"));
        // Only hex backgrounds are measured, so other background forms are skipped; without a
        // foreground there is nothing to compare.
        if (!fg.isEmpty() && bg.startsWith(QLatin1Char('#')))
            check(selector, fg, bg);
        // selection-color is checked against the selection-background-color of the same rule.
        if (it->contains(QStringLiteral("selection-color")))
            check(selector + QStringLiteral(" selection"),
                  it->value(QStringLiteral("selection-color")),
                  it->value(QStringLiteral("selection-background-color")));
    }
    QVERIFY(all.value(QStringLiteral("QPushButton")).contains(QStringLiteral("background-color")));
    // The statuses on the lists' background.
    const QString listBackground =
        all.value(QStringLiteral("QListWidget")).value(QStringLiteral("background-color"));
    const auto form = all.value(QStringLiteral("Form1"));
    // The Form1 rule must set both status colours through qproperty- entries; they are measured
    // against QListWidget's background, on which the statuses are drawn.
    QVERIFY2(form.contains(QStringLiteral("qproperty-statusInstalled")) &&
                 form.contains(QStringLiteral("qproperty-statusUpdatable")),
             "the skin sets its status colours");
    check(QStringLiteral("已安装"), form.value(QStringLiteral("qproperty-statusInstalled")),
          listBackground);
    check(QStringLiteral("可更新"), form.value(QStringLiteral("qproperty-statusUpdatable")),
          listBackground);
    QVERIFY2(weak.isEmpty(), qPrintable(weak.join(QLatin1Char('\n'))));
    // A dark skin draws its scroll bars too: the system's light ones would glare.
    if (QColor(listBackground).lightnessF() < 0.3) {
        QVERIFY2(all.contains(QStringLiteral("QScrollBar::handle:vertical")), qPrintable(file));
        // A list background with lightness below 0.3 counts as dark, and the vertical scroll bar
        // must then be dark too.
        QVERIFY(QColor(all.value(QStringLiteral("QScrollBar:vertical"))
                           .value(QStringLiteral("background-color")))
                    .lightnessF() < 0.3);
    }
    // Disabled controls look different from enabled ones.
    for (const QString& control : {QStringLiteral("QPushButton"), QStringLiteral("QLineEdit"),
                                   QStringLiteral("QComboBox"), QStringLiteral("QCheckBox")}) {
        const auto disabled = all.value(control + QStringLiteral(":disabled"));
        QVERIFY2(!disabled.isEmpty(), qPrintable(control + QStringLiteral(":disabled is missing")));
        // Colours compare as strings; a control with no color of its own is compared through the
        // fallback "inherited".
        QVERIFY(disabled.value(QStringLiteral("color")) !=
                all.value(control).value(QStringLiteral("color"), QStringLiteral("inherited")));
    }

    // The window takes the skin's status colours, and the plain look's again without it.
    testing::TempProgram program;
    QVERIFY(QFile::copy(QStringLiteral(CORVALEN_SKIN_SOURCE) + QLatin1Char('/') + file,
                        program.folder() + QStringLiteral("/Halvik/SkinH/") + file));
    Form1 window(program.folder());
    window.skins().LoadSkinList();
    // value(0) gives null when the file is not listed, and setCurrentItem(nullptr) then clears the
    // selection.
    window.List4->setCurrentItem(window.List4->findItems(file, Qt::MatchExactly).value(0));
    window.skins().List4_Click();
    // Applying the skin sets the window's status properties to the colours the sheet names.
    QCOMPARE(window.statusInstalled(),
             QColor(form.value(QStringLiteral("qproperty-statusInstalled"))));
    QCOMPARE(window.statusUpdatable(),
             QColor(form.value(QStringLiteral("qproperty-statusUpdatable"))));
    // After SkinH_Attach and a click with nothing selected, the status colour returns to
    // WindowState::plainInstalled().
    skin::SkinH_Attach();
    window.List4->setCurrentItem(nullptr);
    window.skins().List4_Click();
    QCOMPARE(window.statusInstalled(), WindowState::plainInstalled());
}

void TestSkins::gbkSkinFileIsRead()
{
    testing::TempProgram program;
    const QString path = program.folder() + QStringLiteral("/Halvik/SkinH/中文.qss");
    testing::writeFile(
        path, testing::toGbk(QStringLiteral("/* 深蓝色皮肤 */\n") + QString::fromUtf8(kBlue)));
    // The file is GBK-encoded, so the comment text can only reach the application sheet if the
    // file is decoded as GBK.
    skin::SkinH_AttachEx(path, QString());
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("深蓝色皮肤")));
}

void TestSkins::skinListWorksFromTheKeyboard()
{
    testing::TempProgram program;
    const QString folder = program.folder() + QStringLiteral("/Halvik/SkinH/");
    testing::writeFile(folder + QStringLiteral("a.qss"), kRed);
    testing::writeFile(folder + QStringLiteral("b.qss"), kBlue);
    Form1 form(program.folder());
    form.skins().LoadSkinList();
    form.Frame11->show();
    form.List4->setCurrentRow(1);
    // Return on the current row applies and stores the skin the same way a click does.
    QTest::keyClick(form.List4, Qt::Key_Return);
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kBlue));
    QCOMPARE(program.setting(QStringLiteral("pifu")), QStringLiteral("b.qss"));
}

CORVALEN_TEST_MAIN(TestSkins)
#include "tst_skins.moc"
