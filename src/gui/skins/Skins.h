#pragma once

#include <QString>

class WindowState;
class QListWidget;

// Skins: the saved one is applied at start, the skin panel lists every file of the skin
// folder and a click applies and stores one.
class Skins
{
public:
    Skins(WindowState& state, QListWidget* List4) : m_state(state), m_list(List4) {}

    void ApplySavedSkin();
    void LoadSkinList();
    void List4_Click();

    const QString& currentSkin() const { return m_currentSkin; }

private:
    // The window's status colours and lists follow the skin just applied.
    void followSkin();

    WindowState& m_state;
    QListWidget* m_list; // List4
    QString m_currentSkin;
};
