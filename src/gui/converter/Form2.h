#pragma once

#include <QTimer>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The library-making helper: turns pasted Arduino code into generator string literals.
// A window of its own, without owner; the main window keeps at most one.
class Form2 : public QWidget
{
    Q_OBJECT
public:
    explicit Form2(QString settingsFile, QWidget* parent = nullptr);

    void Command4_Click(); // line conversion
    void Command9_Click(); // value wrapping
    void Command5_Click(); // copy the output
    void Command7_Click(); // clear all
    void Command8_Click(); // close
    void Check1_Click();
    void Check2_Click();
    void Timer1_Timer();

    // The source as the converter sees it: the source box's lines joined with CR LF.
    QString sourceText() const;
    // The output as it goes to the clipboard: exactly the last result unless the user
    // has edited the box since.
    QString outputText() const;

    QGroupBox* Frame2 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QPlainTextEdit* Text2 = nullptr;
    QGroupBox* Frame4 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command9 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command8 = nullptr;
    QCheckBox* Check2 = nullptr;
    QCheckBox* Check1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label2 = nullptr;
    QTimer Timer1;

private:
    void buildLayout();
    void loadSettings();
    // Auto paste: the clipboard text becomes the source. Returns the source to use.
    QString takeSource();
    void showOutput(const QString& output);
    void setTip(const QString& text, bool centre);
    void copyOutput();
    void showTip();

    QString m_settingsFile;
    QString m_source; // exact text last pasted, while the box still shows it unchanged
    QString m_output; // exact text last produced
};
