#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// Regwell's one window: registers the two ActiveX components Corvalen needs and opens
// the two system folders they belong in.
class RegwellWindow : public QWidget
{
    Q_OBJECT
public:
    // What the window does to the outside world; tests record it instead.
    struct Platform
    {
        // Starts a command line detached with a minimised window; false if it could not start.
        std::function<bool(const QString& program, const QString& argument)> start;
        std::function<void(const QString& folder)> openFolder;
        // Shows a warning centred on `owner`.
        std::function<void(QWidget* owner, const QString& text)> message;
    };
    static Platform systemPlatform();

    explicit RegwellWindow(Platform platform, QWidget* parent = nullptr);

    // The registration command lines, in the order they are started.
    static QStringList registrationLines();

    // What to say when the registration tool could not be started.
    static QString cannotStartText(bool onWindows);

    void Command1_Click(); // register
    void Command2_Click(); // open SysWOW64
    void Command3_Click(); // open system32

    QLabel* Label1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;

private:
    Platform m_platform;
};
