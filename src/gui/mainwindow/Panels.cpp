#include "mainwindow/Panels.h"

#include "converter/Form2.h"
#include "examples/Examples.h"
#include "mainwindow/Form1.h"
#include "platform/ClickableLabel.h"

#include <QAction>
#include <QGroupBox>
#include <QPushButton>

void Panels::HidePopupPanels()
{
    for (QGroupBox* panel :
         {m_form.Frame11, m_form.Frame13, m_form.Frame15, m_form.Frame14, m_form.Frame8})
        panel->hide();
}

void Panels::toggle(QGroupBox* panel)
{
    if (!panel->isHidden()) {
        panel->hide();
        return;
    }
    HidePopupPanels();
    panel->show();
    panel->raise();
}

void Panels::connectControls()
{
    const auto toggler = [this](QGroupBox* panel) { return [this, panel] { toggle(panel); }; };
    QObject::connect(m_form.pifu, &QAction::triggered, &m_form, toggler(m_form.Frame11));
    QObject::connect(m_form.Command24, &QPushButton::clicked, &m_form, toggler(m_form.Frame11));
    QObject::connect(m_form.Command28, &QPushButton::clicked, &m_form, toggler(m_form.Frame13));
    QObject::connect(m_form.Command26, &QPushButton::clicked, &m_form, toggler(m_form.Frame13));
    QObject::connect(m_form.Label7, &ClickableLabel::clicked, &m_form, toggler(m_form.Frame15));
    QObject::connect(m_form.Command31, &QPushButton::clicked, &m_form, toggler(m_form.Frame15));
    QObject::connect(m_form.guanyu, &QAction::triggered, &m_form, toggler(m_form.Frame8));
    QObject::connect(m_form.Command4, &QPushButton::clicked, &m_form, toggler(m_form.Frame8));
    QObject::connect(m_form.Command29, &QPushButton::clicked, &m_form,
                     [this] { Command29_Click(); });
    QObject::connect(m_form.Command25, &QPushButton::clicked, &m_form,
                     [this] { Command25_Click(); });
    QObject::connect(m_form.Command27, &QPushButton::clicked, &m_form, [this] {
        toggle(m_form.Frame14);
        m_form.Command29->setFocus();
    });
}

void Panels::Command25_Click()
{
    if (!m_helper)
        m_helper = new Form2(m_form.paths().settingsFile()); // no owner: a window of its own
    m_helper->show();
    m_helper->raise();
    m_helper->activateWindow();
}

Form2* Panels::helper() const
{
    return m_helper;
}

void Panels::Command29_Click()
{
    toggle(m_form.Frame14);
    if (!m_form.Frame14->isHidden())
        m_form.examples().prepareExamplesFolder();
}
