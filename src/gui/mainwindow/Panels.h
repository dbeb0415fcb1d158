#pragma once

#include <QPointer>

#include <array>

class WindowState;
class Form2;
class QAction;
class QGroupBox;
class QLabel;
class QPushButton;
class ClickableLabel;
class QWidget;

// The five pop-up panels over the main window (at most one shown at a time) and the
// button that opens the library-making helper.
class Panels
{
public:
    struct Controls
    {
        QGroupBox* Frame11 = nullptr; // skins
        QGroupBox* Frame13 = nullptr; // recommended sites
        QGroupBox* Frame15 = nullptr; // donation
        QGroupBox* Frame14 = nullptr; // shared examples
        QGroupBox* Frame8 = nullptr;  // about
        QLabel* Label51 = nullptr;    // about: the newest version
        QLabel* Label52 = nullptr;    // about: its date
        QAction* pifu = nullptr;
        QAction* guanyu = nullptr;
        QPushButton* Command24 = nullptr;
        QPushButton* Command25 = nullptr; // the library-making helper
        QPushButton* Command26 = nullptr;
        QPushButton* Command27 = nullptr;
        QPushButton* Command28 = nullptr;
        QPushButton* Command29 = nullptr;
        QPushButton* Command31 = nullptr;
        QPushButton* Command4 = nullptr;
        ClickableLabel* Label7 = nullptr;
    };
    Panels(WindowState& state, const Controls& controls);

    void HidePopupPanels();
    // Hides the panel when it is shown; otherwise hides all five and shows it. Closing a
    // panel gives the focus back to the control that had it when the panel opened.
    void toggle(QGroupBox* panel);
    // Esc: closes the panel that is shown, if any.
    void closeShownPanel();
    void connectControls();

    void Command29_Click(); // example panel; makes sure the examples folder exists

    // Opens the library-making helper, or brings the open one forward.
    void Command25_Click();
    Form2* helper() const;

private:
    void close(QGroupBox* panel);
    std::array<QGroupBox*, 5> all() const;
    // Where the focus goes when nothing else had it before the panel opened.
    QWidget* openingButton(QGroupBox* panel) const;

    WindowState& m_state;
    Controls m_controls;
    QPointer<Form2> m_helper;
    QPointer<QWidget> m_opener; // had the focus when the shown panel opened
};
