/*
 * Builds the converter window and runs its conversions. Each convert button takes the source (from
 * the clipboard when auto paste is ticked), writes the result to the output box, copies it when
 * asked, and shows a tip box for one second. m_source and m_output hold the exact text last pasted
 * or produced. The boxes' modified flags decide whether that text is used or the boxes' own text
 * with CR LF line ends. The two check boxes are read from the settings file at start and written
 * back on each click.
 */
#include "gui/converter/Form2.h"

#include "core/converter/ClipboardText.h"
#include "core/converter/CodeConversion.h"
#include "core/converter/SampleSketch.h"
#include "gui/platform/WindowLayout.h"
#include "core/settings/Settings.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The boxes hold LF line ends, so CR LF becomes LF before display. sourceText and outputText turn
// LF back into CR LF.
QString toBox(const QString& text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

Form2::Form2(QString settingsFile, QWidget* parent)
    : QWidget(parent), m_settingsFile(std::move(settingsFile))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("制库小助手 - Corvalen"));
    setFixedSize(tw(16530), tw(9375));
    buildLayout();
    // Comes after buildLayout, which creates the check boxes these settings tick.
    loadSettings();
    // Single shot at 1000 ms: the tip hides one second after the last showTip, and a new showTip
    // restarts the count.
    Timer1.setSingleShot(true);
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &Form2::Timer1_Timer);
    connect(Command4, &QPushButton::clicked, this, &Form2::Command4_Click);
    connect(Command9, &QPushButton::clicked, this, &Form2::Command9_Click);
    connect(Command5, &QPushButton::clicked, this, &Form2::Command5_Click);
    connect(Command7, &QPushButton::clicked, this, &Form2::Command7_Click);
    connect(Command8, &QPushButton::clicked, this, &Form2::Command8_Click);
    connect(Check1, &QCheckBox::clicked, this, &Form2::Check1_Click);
    connect(Check2, &QCheckBox::clicked, this, &Form2::Check2_Click);
}

void Form2::buildLayout()
{
    setFont(interfaceFont());

    Frame2 = new QGroupBox(QStringLiteral("原代码"), this);
    place(Frame2, 120, 120, 8055, 7695);
    Text1 = new QPlainTextEdit(Frame2);
    place(Text1, 120, 300, 7815, 7275);
    Text1->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #E0E0E0; color: black; }"));
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // m_source is still null here, so sourceText reads this sample from the box.
    Text1->setPlainText(toBox(sampleSketch()));

    Frame3 = new QGroupBox(QStringLiteral("转换后的代码"), this);
    place(Frame3, 8400, 120, 8055, 7695);
    Text2 = new QPlainTextEdit(Frame3);
    place(Text2, 120, 300, 7815, 7275);
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text2->setLineWrapMode(QPlainTextEdit::NoWrap);

    Frame4 = new QGroupBox(this);
    place(Frame4, 2400, 8040, 12015, 1215);
    const QStringList captions = {QStringLiteral("清空所有"), QStringLiteral("单多行处理"),
                                  QStringLiteral("单行value值处理"),
                                  QStringLiteral("复制转换后的代码"), QStringLiteral("关闭")};
    // Pointers to the member pointers let one loop create all five buttons, with captions[i] going
    // to buttons[i], so both lists must keep the same order. Each button sits 2340 further right:
    // x is 240, 2580, 4920, 7260, 9600.
    QPushButton** buttons[] = {&Command7, &Command4, &Command9, &Command5, &Command8};
    for (int i = 0; i < 5; ++i) {
        *buttons[i] = new QPushButton(captions[i], Frame4);
        place(*buttons[i], 240 + i * 2340, 300, 2100, 735);
    }

    Check2 = new QCheckBox(QStringLiteral("自动粘贴"), this);
    place(Check2, 360, 8160, 1935, 375);
    Check1 = new QCheckBox(QStringLiteral("转换后复制"), this);
    place(Check1, 360, 8640, 1935, 375);

    Frame1 = new QGroupBox(QStringLiteral("温馨提示"), this);
    place(Frame1, 6600, 2640, 3255, 2055);
    // The tip box fills its own background so it hides what lies beneath it. It stays hidden until
    // showTip.
    Frame1->setAutoFillBackground(true);
    Label2 = new QLabel(QStringLiteral("已复制转换后的代码"), Frame1);
    Label2->setFont(interfaceFont(12));
    Label2->adjustSize();
    Frame1->hide();
}

void Form2::loadSettings()
{
    const QString section = keys::kSection;
    // Only the exact value 1 ticks a box; a missing key or any other value leaves it unticked.
    Check1->setChecked(MK::GetIniString(section, keys::kCheck1, m_settingsFile) ==
                       QLatin1String("1"));
    Check2->setChecked(MK::GetIniString(section, keys::kCheck2, m_settingsFile) ==
                       QLatin1String("1"));
}

QString Form2::sourceText() const
{
    // Text pasted by auto paste keeps its exact characters while the box is unchanged.
    if (!m_source.isNull() && !Text1->document()->isModified())
        return m_source;
    // Used once the box has been edited, or when nothing was pasted: each LF becomes CR LF.
    return Text1->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString Form2::outputText() const
{
    // showOutput clears the modified flag, so an unedited box gives exactly the last result, free
    // of line-end changes. After an edit, the box text wins with CR LF ends.
    if (!Text2->document()->isModified())
        return m_output;
    return Text2->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString Form2::takeSource()
{
    if (Check2->isChecked()) {
        // The raw converted clipboard text is kept in m_source. Clearing the modified flag
        // afterwards makes any later edit switch sourceText to the box.
        const QString pasted = clipboardtext::toSource(QGuiApplication::clipboard()->text());
        Text1->setPlainText(toBox(pasted));
        Text1->document()->setModified(false);
        m_source = pasted;
    }
    return sourceText();
}

void Form2::showOutput(const QString& output)
{
    m_output = output;
    Text2->setPlainText(toBox(output));
    Text2->document()->setModified(false);
}

void Form2::setTip(const QString& text, bool centre)
{
    // Always inside its box, whatever the text and the scale: as wide as the box allows,
    // wrapped when longer, in the middle of the box's height.
    constexpr int margin = 8;
    Label2->setText(text);
    Label2->setWordWrap(true);
    Label2->setAlignment(centre ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    // The width is the box width less two margins, never negative. The height is what the wrapped
    // text needs, capped at the box's inner height. For example, a box 200 high with a 40-high
    // label puts the label at y = 80.
    Label2->setFixedWidth(qMax(0, Frame1->width() - 2 * margin));
    Label2->setFixedHeight(qMin(Label2->heightForWidth(Label2->width()),
                                qMax(0, Frame1->height() - 2 * margin)));
    Label2->move(margin, (Frame1->height() - Label2->height()) / 2);
}

void Form2::copyOutput()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(clipboardtext::toClipboard(outputText()));
}

void Form2::showTip()
{
    Frame1->show();
    // raise keeps the tip above the two text boxes it overlaps.
    Frame1->raise();
    Timer1.start();
}

void Form2::Command4_Click()
{
    const QString source = takeSource();
    setTip(QStringLiteral("代码转化成功！"), true);
    // The output is emptied first, so an empty source leaves it empty. That path returns before
    // showTip, so the tip set above never appears.
    showOutput(QString());
    if (source.isEmpty())
        return; // nothing to convert: no tip, nothing copied
    showOutput(conversion::convertLines(source));
    if (Check1->isChecked()) {
        setTip(QStringLiteral("已复制转换后的代码"), false);
        copyOutput();
    }
    showTip();
}

void Form2::Command9_Click()
{
    const QString source = takeSource();
    setTip(QStringLiteral("代码转化成功！"), true);
    // Unlike Command4_Click, an empty source still goes to wrapValue, and the tip is shown.
    showOutput(conversion::wrapValue(source));
    if (Check1->isChecked()) {
        setTip(QStringLiteral("已复制转换后的代码"), false);
        copyOutput();
    }
    showTip();
}

void Form2::Command5_Click()
{
    setTip(QStringLiteral("已复制转换后的代码"), true);
    // Copies outputText, so an edited output box is copied as edited.
    copyOutput();
    showTip();
}

void Form2::Command7_Click()
{
    Text1->clear();
    // Clearing m_source makes sourceText read the box again; showOutput also empties m_output.
    m_source.clear();
    showOutput(QString());
}

void Form2::Command8_Click()
{
    close();
}

void Form2::Check1_Click()
{
    // Stored as 1 or 0, the values loadSettings compares against.
    WriteIniString(keys::kSection, keys::kCheck1,
                   Check1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), m_settingsFile);
}

void Form2::Check2_Click()
{
    WriteIniString(keys::kSection, keys::kCheck2,
                   Check2->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), m_settingsFile);
}

void Form2::Timer1_Timer()
{
    Frame1->hide();
    Timer1.stop();
}
