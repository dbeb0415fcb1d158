#pragma once

#include "catalogue/CatalogueAcceptance.h"
#include "catalogue/LibraryOps.h"
#include "catalogue/Limits.h"
#include "platform/OpenFileDialog.h"
#include "platform/WindowLayout.h"
#include "settings/DataPaths.h"
#include "settings/Settings.h"

#include <QColor>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QTimer>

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
class HostLocation;
class LibraryListView;

// What the handlers of the main window work with: its controls, the facts of the window
// (data folder, settings, network, the catalogue in memory, the selected library) and the
// services one handler asks of another, named by what they do. The handlers know this
// class only, never the window that implements the services (Form1), so no handler
// depends on another through the window.
class WindowState : public QMainWindow
{
    Q_OBJECT
public:
    explicit WindowState(const QString& programFolder, QWidget* parent = nullptr);
    ~WindowState() override;

    // Services.
    // The Varnoa installation: its path, whether it is valid, paths derived from it.
    virtual HostLocation& host() = 0;
    // The chosen board's library list again, with the statuses and the panel after it.
    virtual void refreshInstalledList() = 0;
    // The information panel for selectedLibrary again.
    virtual void showLibraryInfo() = 0;
    // The statuses of the network list against the chosen board again.
    virtual void refreshStatuses() = 0;
    // Closes whichever pop-up panel is shown.
    virtual void closeShownPanel() = 0;
    // Makes the examples folder of the host ready for the example panel.
    virtual void prepareExamplesFolder() = 0;
    // The end of an install: "安装成功", the lists again, the offer to start Varnoa.
    virtual void completeInstall() = 0;
    // Downloads and checks one archive with progress; reports a failure itself.
    virtual bool downloadArchive(const QString& name) = 0;
    // Unpacks an archive with a cancellable progress display; reports a failure itself.
    virtual bool unzipWithProgress(const QString& zipFile, const QString& extractPath) = 0;
    // Opens the help page in the browser.
    virtual void openHelpPage() = 0;

    const DataPaths& paths() const { return m_paths; }
    Settings settings() const { return Settings(m_paths.settingsFile()); }
    QNetworkAccessManager& network() { return m_network; }
    platform::OpenFileDialog& CommonDialog1() { return m_commonDialog; }

    // The library server's base address, ending in "/": the settings key kuDizhi when
    // set, otherwise the one configured into the build.
    QString libraryServerBase() const;
    // All of them, when kuDizhi names several separated by ";".
    QStringList libraryServerBases() const;
    // The base address the accepted catalogue came from: archives come from there first.
    QString activeServerBase;
    // The key the server's checksums must be signed with; empty when none is required.
    QString publicKey() const;
    // Timeout of one silent network transfer, in milliseconds.
    int transferTimeoutMs = 60000;
    // The largest catalogue accepted; a bigger answer is not a catalogue.
    qint64 maxCatalogueBytes = limits::kMaxCatalogueBytes;
    // The largest library or example archive accepted.
    qint64 maxDownloadBytes = limits::kMaxDownloadBytes;
    // Where library and example archives come from, with the limits above.
    libraryops::Place serverPlace() const;

    // The catalogue the window shows and its checksums, as last accepted (or read from
    // the cache at start): lists, statuses and downloads go by this, never by the files
    // of the cache, which another run may replace at any moment.
    acceptance::Accepted accepted;

    // The plain look's: green and amber on white lists.
    static QColor plainInstalled() { return QColor(0x1b, 0x7a, 0x35); }
    static QColor plainUpdatable() { return QColor(0xa8, 0x48, 0x00); }
    QColor statusInstalled = plainInstalled();
    QColor statusUpdatable = plainUpdatable();

    // Window variables.
    QString currentVersion;  // banben, read at start-up
    QString latestVersion;   // from the catalogue
    QString catalogueUrl;    // base + "KU.txt"
    QString selectedLibrary; // shown in the information panel
    int marqueeLeft = 0;     // Label18's left edge, in twips

    // Menus.
    QMenu* shezhi = nullptr;
    QAction* pifu = nullptr;
    QMenu* gongneng = nullptr;
    QAction* bendiku = nullptr;
    QAction* wangluoku = nullptr;
    QAction* lixianbao = nullptr; // "制作离线库包…"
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
    QListWidget* List3 = nullptr;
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

    // Hides the information box and the eight buttons of the library information panel.
    void hideLibraryInformation();

private:
    DataPaths m_paths;
    QNetworkAccessManager m_network;
    platform::OpenFileDialog m_commonDialog;
};
