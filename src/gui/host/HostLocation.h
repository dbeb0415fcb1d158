#pragma once

#include <QString>

class WindowState;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// Locating Varnoa: the two path choosers, the confirm button of the path panel,
// release detection, the board list and starting Varnoa. The path and the board it
// hands to WindowState as they change.
class HostLocation
{
public:
    struct Controls
    {
        QLineEdit* Text8 = nullptr;       // the path in the tool panel
        QGroupBox* Frame4 = nullptr;      // the tool panel, titled with the Varnoa release
        QComboBox* Combo2 = nullptr;      // the boards
        QPushButton* Command17 = nullptr; // 运行Varnoa
        QGroupBox* Frame9 = nullptr;      // the path panel
        QLineEdit* Text1 = nullptr;       // its path box
    };
    HostLocation(WindowState& state, const Controls& controls);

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
    // Start-up: the saved path and release; whether Varnoa can be run.
    void showSavedPath(const QString& path, const QString& release);

private:
    void setToolControlsEnabled(bool enabled);
    void setHostButtonsEnabled(bool enabled);
    void acceptPath();
    // The path panel's acceptance of a valid path (the confirm button also hides it).
    void acceptInPathPanel(bool hidePanel);

    WindowState& m_state;
    Controls m_controls;
};
