/*
 * Manages the five pop-up panels over the main window and the library-making helper window. toggle
 * shows one panel after hiding the rest. It remembers which widget had the focus when the first
 * panel of a run opened, and close hands the focus back to it. The about panel's newest-version
 * labels follow catalogue changes. Every connection takes Frame8 as its context and its slot
 * captures this, so the connection ends with that panel and Panels must outlive it.
 */
#include "gui/mainwindow/Panels.h"

#include "gui/converter/Form2.h"
#include "gui/state/WindowState.h"
#include "gui/platform/ClickableLabel.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

Panels::Panels(WindowState& state, const Controls& controls) : m_state(state), m_controls(controls)
{
    QObject::connect(&m_state, &WindowState::shownPanelCloseWanted, m_controls.Frame8,
                     [this] { closeShownPanel(); });
    // The about panel names the newest version the catalogue knows.
    QObject::connect(&m_state, &WindowState::catalogueChanged, m_controls.Frame8, [this] {
        for (const catalogue::Event& event : m_state.catalogue().notices()) {
            if (event.kind == catalogue::Event::Kind::Version)
                m_controls.Label51->setText(QStringLiteral("最新版本：V") + event.text +
                                            QStringLiteral("版"));
            else if (event.kind == catalogue::Event::Kind::ProgramDate)
                m_controls.Label52->setText(QStringLiteral("更新日期：") + event.text);
        }
    });
}

std::array<QGroupBox*, 5> Panels::all() const
{
    return {m_controls.Frame11, m_controls.Frame13, m_controls.Frame15, m_controls.Frame14,
            m_controls.Frame8};
}

void Panels::HidePopupPanels()
{
    // Hides all five without moving the focus. Unlike close, it leaves m_opener as it is.
    for (QGroupBox* panel : all())
        panel->hide();
}

void Panels::toggle(QGroupBox* panel)
{
    // A shown panel is closed instead, so one control can both open and close it.
    if (!panel->isHidden()) {
        close(panel);
        return;
    }
    const auto shown = all();
    // When another panel is already up, the run goes on and m_opener keeps the widget from before
    // the first panel. For example, open About, then Skins, then close Skins: the focus returns to
    // what had it before About.
    const bool another =
        std::any_of(shown.begin(), shown.end(), [](QGroupBox* p) { return !p->isHidden(); });
    if (!another) // from one panel to the next, the first opener stays the one to return to
        m_opener = m_state.window()->focusWidget();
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
    // The opener is used only while it still exists, is visible and is not inside the closing
    // panel. Otherwise the panel's own button is used, or nothing. The focus is set again after
    // hiding, so it ends on that widget whatever the hide did with it.
    if (back)
        back->setFocus(Qt::OtherFocusReason);
    panel->hide();
    if (back)
        back->setFocus(Qt::OtherFocusReason);
    // Cleared so that the next panel opened from no panel records a fresh opener.
    m_opener.clear();
}

QWidget* Panels::openingButton(QGroupBox* panel) const
{
    if (panel == m_controls.Frame13)
        return m_controls.Command28;
    if (panel == m_controls.Frame14)
        return m_controls.Command29;
    return nullptr; // opened from a menu or a link: no button of its own
}

void Panels::closeShownPanel()
{
    // Closes every panel that is shown. Normally at most one is, since toggle hides the others
    // first.
    for (QGroupBox* panel : all()) {
        if (!panel->isHidden())
            close(panel);
    }
}

void Panels::connectControls()
{
    // toggler returns a slot bound to one panel. Openers and close buttons both call toggle, so a
    // close button clicked on its shown panel hides it.
    const auto toggler = [this](QGroupBox* panel) { return [this, panel] { toggle(panel); }; };
    QObject::connect(m_controls.pifu, &QAction::triggered, m_controls.Frame8,
                     toggler(m_controls.Frame11));
    QObject::connect(m_controls.Command24, &QPushButton::clicked, m_controls.Frame8,
                     toggler(m_controls.Frame11));
    QObject::connect(m_controls.Command28, &QPushButton::clicked, m_controls.Frame8,
                     toggler(m_controls.Frame13));
    QObject::connect(m_controls.Command26, &QPushButton::clicked, m_controls.Frame8,
                     toggler(m_controls.Frame13));
    QObject::connect(m_controls.Label7, &ClickableLabel::clicked, m_controls.Frame8,
                     toggler(m_controls.Frame15));
    QObject::connect(m_controls.Command31, &QPushButton::clicked, m_controls.Frame8,
                     toggler(m_controls.Frame15));
    QObject::connect(m_controls.guanyu, &QAction::triggered, m_controls.Frame8,
                     toggler(m_controls.Frame8));
    QObject::connect(m_controls.Command4, &QPushButton::clicked, m_controls.Frame8,
                     toggler(m_controls.Frame8));
    // The example button goes through Command29_Click for its extra step. The panel's close button
    // toggles directly and never reports an opening.
    QObject::connect(m_controls.Command29, &QPushButton::clicked, m_controls.Frame8,
                     [this] { Command29_Click(); });
    QObject::connect(m_controls.Command25, &QPushButton::clicked, m_controls.Frame8,
                     [this] { Command25_Click(); });
    QObject::connect(m_controls.Command27, &QPushButton::clicked, m_controls.Frame8,
                     [this] { toggle(m_controls.Frame14); });
    // Escape closes the shown panel; the shortcut is a child of the main window.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_state.window());
    QObject::connect(escape, &QShortcut::activated, m_controls.Frame8,
                     [this] { closeShownPanel(); });
}

void Panels::Command25_Click()
{
    // Built on first use, and again after the QPointer has been nulled by the helper's
    // destruction. An existing helper is only brought forward and keeps its place.
    if (!m_helper) {
        m_helper = new Form2(m_state.paths().settingsFile()); // no owner: a window of its own
        // It opens over the main window, not wherever the system puts a new window.
        if (const QWidget* window = m_state.window()) {
            // Centred once, at creation: the helper's frame rectangle is moved so its centre
            // matches the main window's.
            QRect frame = m_helper->frameGeometry();
            frame.moveCenter(window->frameGeometry().center());
            m_helper->move(frame.topLeft());
        }
    }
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
    // Reported only when this click opened the panel, not when it closed it.
    toggle(m_controls.Frame14);
    if (!m_controls.Frame14->isHidden())
        m_state.examplePanelOpened();
}
