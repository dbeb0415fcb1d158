#pragma once

#include "mainwindow/WindowState.h"

#include <memory>

class Form2;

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

// The main window: the hub of the program. It makes the controls and the handlers, connects
// them, and provides the services of WindowState by calling the handler that does each;
// the behaviour behind each control lives with its subsystem (host/, catalogue/,
// locallibs/, skins/, examples/, and the panels and links beside this file). Control
// names are those users of the program's earlier versions and its documentation know.
class Form1 : public WindowState
{
    Q_OBJECT
    // The colours of the library statuses in the lists; each skin sets its own
    // ("Form1 { qproperty-statusInstalled: #1b7a35; }") so they read on its background.
    Q_PROPERTY(QColor statusInstalled MEMBER statusInstalled)
    Q_PROPERTY(QColor statusUpdatable MEMBER statusUpdatable)
public:
    explicit Form1(const QString& programFolder, QWidget* parent = nullptr);
    ~Form1() override;

    // Runs the start-up sequence. The caller shows the window afterwards.
    void load();

    // Services (see WindowState).
    HostLocation& host() override { return *m_host; }
    void refreshInstalledList() override;
    void showLibraryInfo() override;
    void refreshStatuses() override;
    void closeShownPanel() override;
    void prepareExamplesFolder() override;
    void completeInstall() override;
    bool downloadArchive(const QString& name) override;
    bool unzipWithProgress(const QString& zipFile, const QString& extractPath) override;
    void openHelpPage() override;

    // 制作离线库包…, for the chosen board when there is one.
    void lixianbao_Click();

    // The outer size of the window in twips (frame, title bar and menu bar included).
    QSize outerSizeTwips() const;

    // Subsystems.
    CatalogueActions& catalogue() { return *m_catalogue; }
    LibraryInfoPanel& libraryInfo() { return *m_libraryInfo; }
    NetworkInstall& networkInstall() { return *m_networkInstall; }
    BoardLibraries& boardLibraries() { return *m_boardLibraries; }
    LocalInstall& localInstall() { return *m_localInstall; }
    Openers& openers() { return *m_openers; }
    Panels& panels() { return *m_panels; }
    Links& links() { return *m_links; }
    Skins& skins() { return *m_skins; }
    Examples& examples() { return *m_examples; }
    LibraryManager& libraryManager() { return *m_libraryManager; }
    OfflineKit& offlineKit() { return *m_offlineKit; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildLayout();
    void buildMenus();
    void connectHandlers();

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
};
