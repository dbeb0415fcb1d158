#pragma once

#include <QPointer>

#include <array>

class WindowState;
class Form2;
class QGroupBox;
class QWidget;

// The five pop-up panels over the main window (at most one shown at a time) and the
// button that opens the library-making helper.
class Panels
{
public:
    explicit Panels(WindowState& form) : m_form(form) {}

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

    WindowState& m_form;
    QPointer<Form2> m_helper;
    QPointer<QWidget> m_opener; // had the focus when the shown panel opened
};
