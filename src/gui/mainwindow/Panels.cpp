#include "mainwindow/Panels.h"

#include "converter/Form2.h"
#include "mainwindow/WindowState.h"
#include "platform/ClickableLabel.h"

#include <QAction>
#include <QGroupBox>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

std::array<QGroupBox*, 5> Panels::all() const
{
    return {m_form.Frame11, m_form.Frame13, m_form.Frame15, m_form.Frame14, m_form.Frame8};
}

void Panels::HidePopupPanels()
{
    for (QGroupBox* panel : all())
        panel->hide();
}

void Panels::toggle(QGroupBox* panel)
{
    if (!panel->isHidden()) {
        close(panel);
        return;
    }
    const auto shown = all();
    const bool another =
        std::any_of(shown.begin(), shown.end(), [](QGroupBox* p) { return !p->isHidden(); });
    if (!another) // from one panel to the next, the first opener stays the one to return to
        m_opener = m_form.focusWidget();
    HidePopupPanels();
    panel->show();
    panel->raise();
}

void Panels::close(QGroupBox* panel)
{
    // Moved away first: a focused control that disappears would hand the focus to the
    // next in the chain (the path box, with its text selected).
    QWidget* back = m_opener && m_opener->isVisible() && !panel->isAncestorOf(m_opener)
                        ? m_opener.data()
                        : openingButton(panel);
    if (back)
        back->setFocus(Qt::OtherFocusReason);
    panel->hide();
    if (back)
        back->setFocus(Qt::OtherFocusReason);
    m_opener.clear();
}

QWidget* Panels::openingButton(QGroupBox* panel) const
{
    if (panel == m_form.Frame13)
        return m_form.Command28;
    if (panel == m_form.Frame14)
        return m_form.Command29;
    return nullptr; // opened from a menu or a link: no button of its own
}

void Panels::closeShownPanel()
{
    for (QGroupBox* panel : all()) {
        if (!panel->isHidden())
            close(panel);
    }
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
    QObject::connect(m_form.Command27, &QPushButton::clicked, &m_form,
                     [this] { toggle(m_form.Frame14); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &m_form);
    QObject::connect(escape, &QShortcut::activated, &m_form, [this] { closeShownPanel(); });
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
        m_form.prepareExamplesFolder();
}
