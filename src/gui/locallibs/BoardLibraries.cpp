/*
 * Keeps the chosen board's installed-library list in step with the shared WindowState. The
 * constructor subscribes the list to four WindowState signals. A refresh goes through
 * refreshInstalledList: it reads the board's ThirdParty folder once, fills the list's names,
 * colours them through showStatuses, and stores the result back in WindowState. A later catalogue
 * change re-runs only showStatuses on that stored result, so the folder is not read again.
 */
#include "gui/locallibs/BoardLibraries.h"

#include "gui/catalogue/LibraryListModel.h"
#include "core/host/HostPath.h"
#include "core/locallibs/FolderTree.h"
#include "gui/state/WindowState.h"
#include "gui/platform/MessageBox.h"

#include <QFileInfo>

BoardLibraries::BoardLibraries(WindowState& state, LibraryListView* List3)
    : m_state(state), m_list(List3)
{
    // Each connection uses the list as its context object, so it ends when the list is destroyed.
    QObject::connect(&m_state, &WindowState::installedListWanted, m_list,
                     [this] { refreshInstalledList(); });
    QObject::connect(&m_state, &WindowState::catalogueChanged, m_list,
                     [this] { showStatuses(m_state.boardLibraries()); });
    QObject::connect(&m_state, &WindowState::statusColoursChanged, m_list, [this] {
        m_list->libraries().setColours(m_state.statusInstalled(), m_state.statusUpdatable());
    });
    // A change that is not marked `all` leaves the list's enabled state as it was.
    QObject::connect(&m_state, &WindowState::toolsEnabledChanged, m_list,
                     [this](bool enabled, bool all) {
                         if (all)
                             m_list->setEnabled(enabled);
                     });
}

void BoardLibraries::refreshInstalledList()
{
    const QString board = m_state.board();
    // An empty board stops before anything is saved or read, so the saved board keeps its earlier
    // value.
    if (board.isEmpty()) {
        platform::notify(m_state.window(), QStringLiteral("板卡为必选项！请选择对应板卡！"),
                         platform::MsgIcon::Error);
        return;
    }
    // The board is saved before its folder is read, so it is stored even when nothing is found
    // there.
    m_state.settings().write(keys::kKuliebiao, board);
    const QString folder = m_state.derived(hostpath::thirdPartyFolder(board));
    // Whatever an install killed earlier left here is finished first.
    if (QFileInfo(folder).isDir())
        foldertree::recoverInterrupted(folder);
    const libraryops::Installed installed = libraryops::Installed::read(folder);
    // Names are set before the statuses because showStatuses reads them back from the list's
    // model.
    m_list->libraries().setNames(installed.folders);
    showStatuses(installed);
    // What this board has of the network list, and the information panel, follow.
    m_state.setBoardLibraries(installed);
}

void BoardLibraries::showStatuses(const libraryops::Installed& installed)
{
    // A library the catalogue does not list is simply installed.
    const QStringList& names = m_list->libraries().names();
    if (names.isEmpty() || installed.versions.isEmpty()) {
        // Nothing listed (at start, before the folder is read) or nothing installed: no
        // version to compare, none read.
        m_list->libraries().setDetails(libraryops::entries(names, {}, installed), {});
        return;
    }
    const catalogue::Catalogue& catalogue = m_state.catalogue();
    QList<libraryops::Entry> entries = libraryops::entries(catalogue, names, installed);
    for (libraryops::Entry& entry : entries) {
        // Entries already NotInstalled keep that status whether or not the catalogue knows them.
        if (entry.status != libraryops::Status::NotInstalled && !catalogue.hasSection(entry.name))
            entry.status = libraryops::Status::Installed;
    }
    // The listings carry only each name; every other field is left empty.
    QList<libraryfilter::Listing> listings;
    for (const QString& name : names)
        listings << libraryfilter::Listing{name, {}, {}, {}};
    // The colours are set again before the details, so the new rows use the current skin's
    // colours.
    m_list->libraries().setColours(m_state.statusInstalled(), m_state.statusUpdatable());
    m_list->libraries().setDetails(std::move(entries), std::move(listings));
}

void BoardLibraries::List3_Click()
{
    // With no current row an empty name is passed on.
    m_state.chooseLibrary(m_list->currentName().value_or(QString()),
                          WindowState::ChosenIn::Installed);
}
