/*
 * Fills the information box for the library WindowState has selected and decides which of its
 * buttons to show. ShowLibraryInfo gathers several things: the in-memory catalogue row, the readme
 * values from the board's third-party folder, the board status of each dependency and of the
 * library itself, a kept copy to go back to, the server's versions and the hold. It then resizes
 * the text box to make room for the extra rows. The constructor re-runs it when a library is
 * chosen or when the catalogue or the board's libraries change, and toggleHold re-runs it after
 * writing a hold. Without a third-party folder, every part that depends on the board stays empty
 * or hidden.
 */
#include "gui/catalogue/LibraryInfoPanel.h"

#include "core/install/Dependencies.h"
#include "core/catalogue/LibraryInfo.h"
#include "core/catalogue/LibraryOps.h"
#include "core/catalogue/Limits.h"
#include "core/archive/SafeName.h"
#include "core/host/HostPath.h"
#include "core/locallibs/KeptCopies.h"
#include "gui/state/WindowState.h"
#include "gui/platform/WindowLayout.h"
#include "core/settings/ProfileFile.h"

#include "core/catalogue/Versions.h"
#include "core/host/Holds.h"
#include "gui/platform/MessageBox.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Reads at most limit bytes, so a longer readme is cut off. A file that cannot be opened gives an
// empty array.
QByteArray readAll(const QString& path, qint64 limit)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(limit) : QByteArray();
}

} // namespace

LibraryInfoPanel::LibraryInfoPanel(WindowState& state, const Controls& controls)
    : m_state(state), m_controls(controls)
{
    QWidget* panel = m_controls.Frame7;
    // Frame7 is the context object of each connection, so the connections end when that group box
    // is destroyed.
    QObject::connect(&m_state, &WindowState::libraryChosen, panel,
                     [this](WindowState::ChosenIn list) {
                         m_controls.Frame7->setTitle(list == WindowState::ChosenIn::Network
                                                         ? QStringLiteral("网络库信息")
                                                         : QStringLiteral("本地库信息"));
                         ShowLibraryInfo();
                     });
    QObject::connect(&m_state, &WindowState::libraryInfoWanted, panel,
                     [this] { ShowLibraryInfo(); });
    // A fresh catalogue or a changed board: the panel shown follows (installed version,
    // 安装库/更新库, 卸载).
    const auto follow = [this] {
        // Only a panel already shown follows these changes; a hidden one stays hidden until a
        // library is chosen.
        if (isShown() && !m_state.selectedLibrary().isEmpty())
            ShowLibraryInfo();
    };
    QObject::connect(&m_state, &WindowState::catalogueChanged, panel, follow);
    QObject::connect(&m_state, &WindowState::boardLibrariesChanged, panel, follow);
}

bool LibraryInfoPanel::isShown() const
{
    // Text11's visibility stands for the whole panel: hide() hides it and ShowLibraryInfo shows
    // it.
    return !m_controls.Text11->isHidden();
}

void LibraryInfoPanel::hide()
{
    m_controls.Text11->hide();
    for (QPushButton* button :
         {m_controls.Command13, m_controls.Command6, m_controls.Command101, m_controls.Command102,
          m_controls.Command200, m_controls.Command201, m_controls.Command202, m_controls.Command19,
          m_controls.Uninstall, m_controls.Rollback, m_controls.Hold})
        button->hide();
    m_controls.VersionLabel->hide();
    m_controls.VersionChoice->hide();
}

void LibraryInfoPanel::ShowLibraryInfo()
{
    const QString library = m_state.selectedLibrary();
    m_controls.Text11->show();
    // The catalogue this run accepted, in memory: the cache on disk may be another run's.
    const catalogue::Catalogue& catalogue = m_state.catalogue();
    const QStringList listed = catalogue.values(library);
    const QString board = m_state.board();
    const QString thirdParty = m_state.thirdPartyFolder();
    // What the chosen board has installed; nothing without a board or a Varnoa path.
    const QString readme = thirdParty.isEmpty()
                               ? QString()
                               : QDir(thirdParty).filePath(library + QStringLiteral("/readme.txt"));
    const QStringList installed =
        readme.isEmpty() ? QStringList()
                         : profile::readValues(readAll(readme, limits::kMaxReadmeBytes), library,
                                               libinfo::readmeKeys());
    // Each library it needs, with its status in the chosen board (one look at the folder).
    const QStringList needs =
        deps::split(listed.value(catalogue::Catalogue::keys().indexOf(deps::key())));
    const QList<libraryops::Entry> states =
        thirdParty.isEmpty()
            ? QList<libraryops::Entry>()
            : libraryops::entries(needs, catalogue.column(QStringLiteral("库版本")),
                                  libraryops::Installed::read(thirdParty, needs));
    // states is empty without a third-party folder. Each dependency is then listed with an empty
    // status rather than read past the list.
    QList<QPair<QString, QString>> needed;
    for (int i = 0; i < needs.size(); ++i)
        needed.append(
            {needs[i], i < states.size() ? libraryops::statusText(states[i].status) : QString()});

    const libinfo::Panel panel =
        libinfo::compose(library, listed, installed, libinfo::dependencyLine(needed));
    // The library's own state in the board: held, or its version withdrawn.
    const QList<libraryops::Entry> own =
        thirdParty.isEmpty() || installed.value(0).isEmpty()
            ? QList<libraryops::Entry>()
            : libraryops::entries(catalogue, {library},
                                  libraryops::Installed::read(thirdParty, {library}));
    const libraryops::Entry state = own.value(0);
    QString text = panel.text;
    // Only held and withdrawn add a status line, after a CRLF line break.
    if (state.status == libraryops::Status::Held || state.status == libraryops::Status::Withdrawn)
        text += QStringLiteral("\r\n状态：") + libraryops::statusText(state);
    m_controls.Text11->setPlainText(text);
    m_controls.Command13->setVisible(panel.install);
    m_controls.Command19->setVisible(panel.update);
    m_controls.Command6->setVisible(panel.reinstall);
    for (QPushButton* opener : {m_controls.Command101, m_controls.Command102, m_controls.Command200,
                                m_controls.Command201, m_controls.Command202})
        opener->setVisible(panel.openers);
    // 卸载: only for a library the chosen board has.
    m_controls.Uninstall->setVisible(!thirdParty.isEmpty() && isSafeLibraryName(library) &&
                                     QFileInfo(QDir(thirdParty).filePath(library)).isDir());
    // 回退到 X: a version an update replaced is kept for this board; the text makes room.
    const std::optional<keptcopies::Copy> back =
        thirdParty.isEmpty() ? std::nullopt
                             : keptcopies::wayBack({m_state.paths(), thirdParty, board}, library);
    if (back) {
        // After a rollback the way back leads to the newer version: 恢复到.
        const auto order = libraryops::compareVersions(back->version, installed.value(1));
        const QString caption = (order && *order > 0 ? QStringLiteral("恢复到 %1")
                                                     : QStringLiteral("回退到 %1"))
                                    .arg(back->version);
        m_controls.Rollback->setText(caption);
        m_controls.Rollback->setAccessibleName(caption);
    }
    // With no kept copy the button is hidden and its old caption is left unseen.
    m_controls.Rollback->setVisible(back.has_value());
    const bool choice = showVersions(catalogue, library);
    // 锁定此版本 / 解除锁定: for a library the board has at a known version.
    const bool holdable = !state.localVersion.isEmpty() && isSafeLibraryName(library);
    if (holdable) {
        const QString caption = state.heldVersion.isEmpty() ? QStringLiteral("锁定此版本")
                                                            : QStringLiteral("解除锁定");
        m_controls.Hold->setText(caption);
        m_controls.Hold->setAccessibleName(caption);
    }
    m_controls.Hold->setVisible(holdable);
    // The text box takes the shorter height 2235 when the rollback, version or hold row shows, and
    // 2775 otherwise.
    place(m_controls.Text11, 120, 360, 5055, back || choice || holdable ? 2235 : 2775);
}

// The versions the server holds of a listed library, current first, withdrawn ones marked;
// shown when there is more than one. False when hidden.
bool LibraryInfoPanel::showVersions(const catalogue::Catalogue& catalogue, const QString& library)
{
    QComboBox* choice = m_controls.VersionChoice;
    // A library without a section in the catalogue gets an empty Offer, so fewer than two versions
    // and no choice.
    const versions::Offer offer = catalogue.hasSection(library)
                                      ? versions::offer(catalogue, library)
                                      : versions::Offer();
    const QStringList all = offer.all();
    const bool shown = all.size() > 1;
    // Cleared every time, so a previous library's versions never linger, even when the box ends up
    // hidden.
    choice->clear();
    if (shown) {
        for (const QString& version : all) {
            QString text = version;
            // Withdrawn is tested first, so a version that is both withdrawn and current is marked
            // only 已撤回.
            if (offer.isWithdrawn(version))
                text += QStringLiteral("（已撤回）");
            else if (version == offer.current)
                text += QStringLiteral("（最新）");
            choice->addItem(text, version);
        }
        // The state's chosen version is kept when the box lists it, otherwise the first entry is
        // used. Writing it back makes the state match what the box shows. When the box is hidden,
        // the state's choice is left untouched.
        const int chosen = choice->findData(m_state.chosenVersion());
        choice->setCurrentIndex(chosen >= 0 ? chosen : 0);
        m_state.setChosenVersion(choice->currentData().toString());
    }
    m_controls.VersionLabel->setVisible(shown);
    choice->setVisible(shown);
    return shown;
}

// Stores the item's data, which is the bare version, not its marked text.
void LibraryInfoPanel::versionChosen()
{
    m_state.setChosenVersion(m_controls.VersionChoice->currentData().toString());
}

void LibraryInfoPanel::toggleHold()
{
    // Does nothing without a folder, with an unsafe name, or when no installed version is found.
    const QString library = m_state.selectedLibrary();
    const QString thirdParty = m_state.thirdPartyFolder();
    if (thirdParty.isEmpty() || !isSafeLibraryName(library))
        return;
    const std::optional<QString> version = libraryops::installedVersion(thirdParty, library);
    if (!version || version->isEmpty())
        return;
    // A recorded hold is lifted by setting an empty version; otherwise the installed version
    // becomes the held one.
    const bool held = !holds::heldVersion(holds::read(thirdParty), library).isEmpty();
    QString problem;
    if (!holds::set(thirdParty, library, held ? QString() : *version, &problem)) {
        // On failure the problem text is shown, and the lists and panel are left as they were.
        platform::notify(m_state.window(), problem, platform::MsgIcon::Error);
        return;
    }
    // Both lists and the count follow the board's libraries, the panel with them.
    m_state.refreshInstalledList();
    ShowLibraryInfo();
}
