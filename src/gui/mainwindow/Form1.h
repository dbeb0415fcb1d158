#pragma once

#include "gui/mainwindow/Startup.h"
#include "gui/state/WindowState.h"
#include "gui/platform/WindowLayout.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class ClickableLabel;
class LibraryListView;

class HostLocation;
class CatalogueActions;
class LibraryInfoPanel;
class NetworkInstall;
class BoardLibraries;
class LocalInstall;
class Openers;
class Panels;
class Links;
class Skins;
class Examples;
class LibraryManager;
class OfflineKit;
class ClassSetActions;

// The main window: it makes the controls, hands each handler its own, and connects them;
// the handlers share the facts of the window through WindowState. The behaviour behind
// each control lives with its subsystem (host/, catalogue/, locallibs/, skins/,
// examples/, and the panels and links beside this file). Control names are those users
// of the program's earlier versions and its documentation know.
class Form1 : public QMainWindow
{
    Q_OBJECT
    // The colours of the library statuses in the lists; each skin sets its own
    // ("Form1 { qproperty-statusInstalled: #1b7a35; }") so they read on its background.
    Q_PROPERTY(QColor statusInstalled READ statusInstalled WRITE setStatusInstalled)
    Q_PROPERTY(QColor statusUpdatable READ statusUpdatable WRITE setStatusUpdatable)
public:
    explicit Form1(const QString& programFolder, QWidget* parent = nullptr);
    ~Form1() override;

    // Runs the start-up sequence. The caller shows the window afterwards; the program does
    // so with the board's libraries listed after the first frame.
    void load(startup::BoardListing listing = startup::BoardListing::AtOnce);
    // Runs `work` once the window has been shown and drawn for the first time.
    void afterFirstFrame(std::function<void()> work);

    WindowState& state() { return m_state; }

    QColor statusInstalled() const { return m_state.statusInstalled(); }
    QColor statusUpdatable() const { return m_state.statusUpdatable(); }
    void setStatusInstalled(const QColor& colour) { m_state.setStatusInstalled(colour); }
    void setStatusUpdatable(const QColor& colour) { m_state.setStatusUpdatable(colour); }

    // 制作离线库包…, for the chosen board when there is one.
    void lixianbao_Click();
    // 设置 → 库服务器地址…: the addresses, checked and saved; the catalogue follows them.
    void editServerAddresses();

    // The outer size of the window in twips (frame, title bar and menu bar included).
    QSize outerSizeTwips() const;

    // Handlers.
    HostLocation& host() { return *m_host; }
    CatalogueActions& catalogue() { return *m_catalogue; }
    LibraryInfoPanel& libraryInfo() { return *m_libraryInfo; }
    NetworkInstall& networkInstall() { return *m_networkInstall; }
    ClassSetActions& classSets() { return *m_classSets; }
    BoardLibraries& boardLibraries() { return *m_boardLibraries; }
    LocalInstall& localInstall() { return *m_localInstall; }
    Openers& openers() { return *m_openers; }
    Panels& panels() { return *m_panels; }
    Links& links() { return *m_links; }
    Skins& skins() { return *m_skins; }
    Examples& examples() { return *m_examples; }
    LibraryManager& libraryManager() { return *m_libraryManager; }

    // Menus.
    QMenu* shezhi = nullptr;
    QAction* pifu = nullptr;
    QAction* kuDizhi = nullptr; // "库服务器地址…"
    QMenu* gongneng = nullptr;
    QAction* bendiku = nullptr;
    QAction* wangluoku = nullptr;
    QAction* lixianbao = nullptr; // "制作离线库包…"
    QAction* daochuQingdan = nullptr;  // "导出课堂清单…"
    QAction* jianchaQingdan = nullptr; // "按课堂清单检查…"
    QAction* bangzhu = nullptr;
    QAction* guanyu = nullptr;

    // Announcement bar.
    QGroupBox* Frame12 = nullptr;
    ClickableLabel* Label18 = nullptr;

    // Tool panel.
    QGroupBox* Frame4 = nullptr;
    QLabel* Label16 = nullptr;
    QLineEdit* Text8 = nullptr;
    QLabel* Label12 = nullptr;
    QComboBox* Combo2 = nullptr;
    QPushButton* Command16 = nullptr;
    QPushButton* Command17 = nullptr;
    QPushButton* Command20 = nullptr;
    QPushButton* Command21 = nullptr;
    QPushButton* Command14 = nullptr;
    QPushButton* Command25 = nullptr;
    QPushButton* Command28 = nullptr;
    QPushButton* Command29 = nullptr;

    // Version bar.
    QGroupBox* Frame10 = nullptr;
    ClickableLabel* Label2 = nullptr;
    ClickableLabel* Label1 = nullptr;
    QLabel* Label20 = nullptr;
    QLabel* FetchState = nullptr;       // "正在更新库列表…" while a fetch runs
    QPushButton* FetchCancel = nullptr; // ends that fetch

    // Library panel.
    QGroupBox* Frame3 = nullptr;
    QGroupBox* Frame1 = nullptr;
    LibraryListView* List3 = nullptr; // the installed list
    QGroupBox* Frame6 = nullptr;
    LibraryListView* List2 = nullptr;   // the network list
    QLineEdit* SearchBox = nullptr;     // finds libraries in the network list
    QCheckBox* OnlyUpdatable = nullptr; // "只看可更新"
    QLabel* NoMatch = nullptr;          // "没有找到匹配的库", inside List2
    QLabel* UpdatableCount = nullptr;   // "3 个库可更新"
    QPushButton* UpdateAll = nullptr;   // "全部更新"
    QGroupBox* Frame7 = nullptr;
    QPlainTextEdit* Text11 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command19 = nullptr;
    QPushButton* Command13 = nullptr;
    QPushButton* Command101 = nullptr;
    QPushButton* Command102 = nullptr;
    QPushButton* Command200 = nullptr;
    QPushButton* Command201 = nullptr;
    QPushButton* Command202 = nullptr;
    QPushButton* Uninstall = nullptr; // "卸载"
    QPushButton* Rollback = nullptr;  // "回退到 <version>", when a replaced version is kept
    QLabel* VersionLabel = nullptr;     // "版本："
    QComboBox* VersionChoice = nullptr; // the versions the server holds, current first
    QPushButton* Hold = nullptr;        // "锁定此版本" / "解除锁定"

    // Footer.
    QGroupBox* Frame2 = nullptr;
    QLabel* Label4 = nullptr;
    ClickableLabel* Label17 = nullptr;
    ClickableLabel* Label7 = nullptr;
    ClickableLabel* Label5 = nullptr;

    // Skin panel.
    QGroupBox* Frame11 = nullptr;
    QListWidget* List4 = nullptr;
    QPushButton* Command24 = nullptr;

    // About panel.
    QGroupBox* Frame8 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label53 = nullptr;
    QLabel* Label50 = nullptr;
    QLabel* Label51 = nullptr;
    QLabel* Label52 = nullptr;
    QLabel* Label10 = nullptr;
    ClickableLabel* Label9 = nullptr;
    ClickableLabel* Label11 = nullptr;
    QPushButton* Command4 = nullptr;

    // Donation panel.
    QGroupBox* Frame15 = nullptr;
    QLabel* Label24 = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* Command31 = nullptr;

    // Example-sharing panel.
    QGroupBox* Frame14 = nullptr;
    QLabel* Label22 = nullptr;
    QListWidget* List6 = nullptr;
    QPushButton* Command30 = nullptr;
    QPushButton* Command27 = nullptr;

    // Recommended-sites panel.
    QGroupBox* Frame13 = nullptr;
    QLabel* Label23 = nullptr;
    QListWidget* List5 = nullptr;
    QPushButton* Command26 = nullptr;

    // Path panel.
    QGroupBox* Frame9 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command7 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label13 = nullptr;
    ClickableLabel* Label21 = nullptr;
    ClickableLabel* Label14 = nullptr;
    ClickableLabel* Label19 = nullptr;

    QTimer Timer1; // the announcement marquee; runs only while it moves (updateMarquee)

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildLayout();
    void buildMenus();
    void makeHandlers();
    void connectHandlers();

    WindowState m_state;
    std::function<void()> m_afterFirstFrame;
    std::unique_ptr<HostLocation> m_host;
    std::unique_ptr<CatalogueActions> m_catalogue;
    std::unique_ptr<LibraryInfoPanel> m_libraryInfo;
    std::unique_ptr<NetworkInstall> m_networkInstall;
    std::unique_ptr<BoardLibraries> m_boardLibraries;
    std::unique_ptr<LocalInstall> m_localInstall;
    std::unique_ptr<Openers> m_openers;
    std::unique_ptr<Panels> m_panels;
    std::unique_ptr<Links> m_links;
    std::unique_ptr<Skins> m_skins;
    std::unique_ptr<Examples> m_examples;
    std::unique_ptr<LibraryManager> m_libraryManager;
    std::unique_ptr<OfflineKit> m_offlineKit;
    std::unique_ptr<ClassSetActions> m_classSets;
};
