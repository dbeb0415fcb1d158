#pragma once

class WindowState;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QLabel;
class QComboBox;
namespace catalogue {
class Catalogue;
}

// The information panel: the library chosen in either list, with the buttons that fit
// it (install, update, reinstall, the folder openers, 卸载, 回退到, the version choice
// and the hold). It shows what the buttons may do; what they do belongs to the handlers
// Form1 connects them to.
class LibraryInfoPanel
{
public:
    struct Controls
    {
        QGroupBox* Frame7 = nullptr;
        QPlainTextEdit* Text11 = nullptr;
        QPushButton* Command13 = nullptr; // 安装库
        QPushButton* Command19 = nullptr; // 更新库
        QPushButton* Command6 = nullptr;  // 重新安装
        QPushButton* Command101 = nullptr;
        QPushButton* Command102 = nullptr;
        QPushButton* Command200 = nullptr;
        QPushButton* Command201 = nullptr;
        QPushButton* Command202 = nullptr;
        QPushButton* Uninstall = nullptr; // 卸载
        QPushButton* Rollback = nullptr;  // 回退到 <version>, when a replaced version is kept
        QLabel* VersionLabel = nullptr;     // 版本：
        QComboBox* VersionChoice = nullptr; // the server's versions, current first
        QPushButton* Hold = nullptr;        // 锁定此版本 / 解除锁定
    };
    LibraryInfoPanel(WindowState& state, const Controls& controls);

    void ShowLibraryInfo();
    // Hides the information box and its buttons.
    void hide();
    bool isShown() const;
    // The version choice changed: 安装库 installs that version.
    void versionChosen();
    // Holds the installed version of the library shown, or lifts its hold.
    void toggleHold();

private:
    bool showVersions(const catalogue::Catalogue& catalogue, const QString& library);

    WindowState& m_state;
    Controls m_controls;
};
