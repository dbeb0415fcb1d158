#pragma once

#include <QString>

class WindowState;

// Locating Varnoa: the two path choosers, the confirm button of the path panel,
// release detection, the board list and starting Varnoa.
class HostLocation
{
public:
    explicit HostLocation(WindowState& form) : m_form(form) {}

    void Command16_Click(); // pick the path from the tool panel
    void Command5_Click();  // pick the path in the path panel
    void Command7_Click();  // confirm the path in the path panel
    void Command17_Click(); // run Varnoa
    void DetectHostRelease();
    void LoadBoardList();
    // The saved board is the current one again after the board list is filled: show its
    // installed libraries at once rather than an empty list until it is picked again.
    // (Command16 runs the board choice itself, with its message for no board.)
    void listSavedBoard();

    // The current host path: the text of the host path box.
    QString hostPath() const;
    // The host path with every separator + "Varnoa.exe" replaced by the components.
    QString derived(const QStringList& components) const;
    bool hasValidPath() const;
    // The error box of a rejected host path.
    void showPathError() const;

private:
    void setToolControlsEnabled(bool enabled);
    void acceptPath();
    // The path panel's acceptance of a valid path (the confirm button also hides it).
    void acceptInPathPanel(bool hidePanel);

    WindowState& m_form;
};
