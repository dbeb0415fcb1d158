#pragma once

#include <QPointer>

class Form1;
class Form2;
class QGroupBox;

// The five pop-up panels over the main window (at most one shown at a time) and the
// button that opens the library-making helper.
class Panels
{
public:
    explicit Panels(Form1& form) : m_form(form) {}

    void HidePopupPanels();
    // Hides the panel when it is shown; otherwise hides all five and shows it.
    void toggle(QGroupBox* panel);
    void connectControls();

    void Command29_Click(); // example panel; makes sure the examples folder exists

    // Opens the library-making helper, or brings the open one forward.
    void Command25_Click();
    Form2* helper() const;

private:
    Form1& m_form;
    QPointer<Form2> m_helper;
};
