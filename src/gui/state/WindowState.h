#pragma once

#include "core/verify/CatalogueAcceptance.h"
#include "core/catalogue/LibraryOps.h"
#include "core/catalogue/LibrarySession.h"
#include "gui/platform/OpenFileDialog.h"
#include "core/settings/DataPaths.h"
#include "core/settings/Settings.h"

#include <QColor>
#include <QNetworkAccessManager>
#include <QObject>

#include <optional>

namespace jobs {
class Job;
}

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
    // The version chosen in the information panel for the library shown (empty: the
    // current one); a new library starts with none.
    QString chosenVersion() const { return m_chosenVersion; }
    void setChosenVersion(const QString& version) { m_chosenVersion = version; }

    // The library session: servers, the catalogue fetch, the catalogue in use.
    LibrarySession& session() { return m_session; }
    const LibrarySession& session() const { return m_session; }
    // The session's catalogue in use and its checksums (catalogueChanged follows it).
    const acceptance::Accepted& accepted() const { return m_session.accepted(); }
    const catalogue::Catalogue& catalogue() const { return m_session.catalogue(); }
    void setAccepted(const acceptance::Accepted& accepted) { m_session.setAccepted(accepted); }

    // The job of the window under way (an install, 全部更新, an example, a kit: one at a
    // time), or null.
    jobs::Job* runningJob() const { return m_runningJob; }
    void setRunningJob(jobs::Job* job) { m_runningJob = job; }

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
    const libraryops::Installed& boardLibraries() const { return m_session.boardLibraries(); }
    void setBoardLibraries(const libraryops::Installed& installed)
    {
        m_session.setBoardLibraries(installed);
    }

    QString currentVersion; // banben, read at start-up

    const DataPaths& paths() const { return m_paths; }
    Settings settings() const { return Settings(m_paths.settingsFile()); }
    QNetworkAccessManager& network() { return m_network; }
    platform::OpenFileDialog& CommonDialog1() { return m_commonDialog; }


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
    QString m_chosenVersion;
    QColor m_statusInstalled = plainInstalled();
    QColor m_statusUpdatable = plainUpdatable();
    DataPaths m_paths;
    QNetworkAccessManager m_network;
    LibrarySession m_session{m_network, m_paths};
    jobs::Job* m_runningJob = nullptr;
    platform::OpenFileDialog m_commonDialog;
};
