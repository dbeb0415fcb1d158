#pragma once

#include <QString>

class WindowState;

// Skins: the saved one is applied at start, the skin panel lists every file of the skin
// folder and a click applies and stores one.
class Skins
{
public:
    explicit Skins(WindowState& form) : m_form(form) {}

    void ApplySavedSkin();
    void LoadSkinList();
    void List4_Click();

    const QString& currentSkin() const { return m_currentSkin; }

private:
    // The window's status colours and lists follow the skin just applied.
    void followSkin();

    WindowState& m_form;
    QString m_currentSkin;
};
