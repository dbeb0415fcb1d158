#pragma once

#include "catalogue/CatalogueAcceptance.h"
#include "catalogue/LibraryOps.h"
#include "catalogue/Limits.h"
#include "platform/OpenFileDialog.h"
#include "settings/DataPaths.h"
#include "settings/Settings.h"

#include <QColor>
#include <QNetworkAccessManager>
#include <QObject>

#include <optional>

class QWidget;

// The facts of the main window that its handlers share, and the signals that say when one
// changes: the chosen board, the Varnoa path, the library shown in the information panel,
// the catalogue in memory, the status colours. Each handler owns its own controls, reads
// these facts instead of another handler's controls, and reacts to their signals; a
// handler that needs work of another asks for it here (refreshInstalledList, ...), and the
// owner does it. No handler knows another, nor the window.
class WindowState : public QObject
{
    Q_OBJECT
public:
    // `window` parents the dialogs and message boxes of every handler.
    WindowState(const QString& programFolder, QWidget* window);
    ~WindowState() override;

    QWidget* window() const { return m_window; }

    // The board chosen in the board list; empty when none.
    QString board() const { return m_board; }
    void setBoard(const QString& board);

    // The Varnoa program as the user gave it, whether it is one, and paths inside it.
    QString hostPath() const { return m_hostPath; }
    void setHostPath(const QString& path);
    bool hostValid() const;
    QString derived(const QStringList& components) const;
    // The chosen board's library folder; empty without a board or a valid Varnoa path.
    QString thirdPartyFolder() const;
    // The box that says the Varnoa path is wrong.
    void showPathError() const;

    // The library the information panel shows, and the list it was chosen in.
    enum class ChosenIn
    {
        Network,
        Installed
    };
    QString selectedLibrary() const { return m_selectedLibrary; }
    void chooseLibrary(const QString& name, ChosenIn list);
    // The current entry of the network list (what 安装库 installs), if any.
    std::optional<QString> networkChoice() const { return m_networkChoice; }
    void setNetworkChoice(const std::optional<QString>& name) { m_networkChoice = name; }

    // The catalogue the window shows and its checksums, as last accepted (or read from
    // the cache at start): lists, statuses and downloads go by this, never by the files
    // of the cache, which another run may replace at any moment. Read once.
    const acceptance::Accepted& accepted() const { return m_accepted; }
    const catalogue::Catalogue& catalogue() const { return m_accepted.contents(); }
    void setAccepted(const acceptance::Accepted& accepted);
    // The base address the accepted catalogue came from: archives come from there first.
    QString activeServerBase;

    // The colours of the library statuses: the plain look's, or the skin's.
    static QColor plainInstalled() { return QColor(0x1b, 0x7a, 0x35); }
    static QColor plainUpdatable() { return QColor(0xa8, 0x48, 0x00); }
    QColor statusInstalled() const { return m_statusInstalled; }
    QColor statusUpdatable() const { return m_statusUpdatable; }
    void setStatusInstalled(const QColor& colour);
    void setStatusUpdatable(const QColor& colour);

    // Work one handler asks of another; the owner does it (see the signals).
    void refreshInstalledList() { emit installedListWanted(); }
    void showLibraryInfo() { emit libraryInfoWanted(); }
    void closeShownPanel() { emit shownPanelCloseWanted(); }
    // Whether the controls that need a Varnoa path work: all of them, or (all = false)
    // only the buttons that open its folders.
    void setToolsEnabled(bool enabled, bool all) { emit toolsEnabledChanged(enabled, all); }
    void examplePanelOpened() { emit examplePanelShown(); }
    // The chosen board's library folder as last read (by the owner of the installed list).
    const libraryops::Installed& boardLibraries() const { return m_boardLibraries; }
    void setBoardLibraries(const libraryops::Installed& installed);

    QString currentVersion; // banben, read at start-up

    const DataPaths& paths() const { return m_paths; }
    Settings settings() const { return Settings(m_paths.settingsFile()); }
    QNetworkAccessManager& network() { return m_network; }
    platform::OpenFileDialog& CommonDialog1() { return m_commonDialog; }

    // The library server's base address, ending in "/": the settings key kuDizhi when
    // set, otherwise the one configured into the build.
    QString libraryServerBase() const;
    // All of them, when kuDizhi names several separated by ";".
    QStringList libraryServerBases() const;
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

signals:
    void boardChanged();
    void hostPathChanged();
    void libraryChosen(WindowState::ChosenIn list);
    void catalogueChanged();
    void statusColoursChanged();
    // The chosen board's library folder was read again (after a change of board, an
    // install, a removal): statuses and the information panel follow.
    void boardLibrariesChanged();

    void installedListWanted();
    void libraryInfoWanted();
    void shownPanelCloseWanted();
    void toolsEnabledChanged(bool enabled, bool all);
    void examplePanelShown();

private:
    QWidget* m_window; // owns this state
    QString m_board;
    QString m_hostPath;
    QString m_selectedLibrary;
    std::optional<QString> m_networkChoice;
    acceptance::Accepted m_accepted;
    libraryops::Installed m_boardLibraries;
    QColor m_statusInstalled = plainInstalled();
    QColor m_statusUpdatable = plainUpdatable();
    DataPaths m_paths;
    QNetworkAccessManager m_network;
    platform::OpenFileDialog m_commonDialog;
};
