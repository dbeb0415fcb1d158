/*
 * Runs the main window's first steps in a fixed order, marked by the numbered comments. The steps
 * are: skin, hidden and centred pop-ups, the saved host path with the path panel if it is invalid,
 * then the skin and board lists. After that come the version captions and the cached catalogue
 * before its background fetch. Last, component files missing from system folders are copied from
 * the data folder and registered.
 */
#include "gui/mainwindow/Startup.h"

#include "gui/catalogue/CatalogueActions.h"
#include "gui/catalogue/LibraryInfoPanel.h"
#include "gui/host/HostLocation.h"
#include "gui/mainwindow/Form1.h"
#include "gui/mainwindow/Panels.h"
#include "gui/platform/Launcher.h"
#include "core/platform/SystemFolders.h"
#include "gui/skins/Skins.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace startup {
namespace {

void centrePopupPanels(Form1& form)
{
    const QSize outer = form.outerSizeTwips();
    for (QGroupBox* panel : {form.Frame15, form.Frame14, form.Frame13, form.Frame8, form.Frame11}) {
        // Pixel sizes go back to twips at 15 to a pixel, to be set against the outer size. For
        // example, a 313-pixel-wide panel is 4695 twips, so in a 10665-wide window its left edge
        // is (10665 − 4695) / 2 = 2985 twips.
        const int width = panel->width() * 15;
        const int height = panel->height() * 15;
        panel->move(tw((outer.width() - width) / 2), tw((outer.height() - height) / 2));
    }
}

void showPathPanel(Form1& form)
{
    const QSize outer = form.outerSizeTwips();
    // Starts 20 twips in and is 150 narrower and 750 shorter than the outer size. For an outer
    // size of 10665×9825 that is 10515×9075 twips, and the intersection cuts the height to the
    // client's 8955.
    const QRect wanted(tw(20), 0, tw(outer.width() - 150), tw(outer.height() - 750));
    // The outer size is an estimate of the frame: never let the panel leave the client area.
    form.Frame9->setGeometry(wanted.intersected(form.Frame9->parentWidget()->rect()));
    form.Frame9->show();
    form.Frame9->raise();
}

} // namespace

void run(Form1& form, BoardListing listing)
{
    WindowState& state = form.state();
    // One copy of the settings serves the reads in steps 4, 5 and 9.
    const Settings settings = state.settings();
    form.skins().ApplySavedSkin();                                 // 1
    form.panels().HidePopupPanels();                               // 2
    centrePopupPanels(form);                                       // 3
    form.host().showSavedPath(settings.read(keys::kVarnoa),        // 4
                              settings.read(keys::kVarnoaBanben)); // 5
    // Without a valid host the path panel covers the client, and step 8 leaves the tools disabled.
    if (!state.hostValid())                                        // 6
        showPathPanel(form);
    form.skins().LoadSkinList();                     // 7
    state.setToolsEnabled(state.hostValid(), false); // 8
    if (state.hostValid()) {
        form.host().LoadBoardList();
        // AtOnce lists the saved board now; otherwise it is listed after the first frame, so the
        // window appears first. The slot holds form by reference, so form must still exist then.
        if (listing == BoardListing::AtOnce)
            form.host().listSavedBoard();
        else
            form.afterFirstFrame([&form] { form.host().listSavedBoard(); });
    }
    state.currentVersion = settings.read(keys::kBanben); // 9
    form.Label4->setText(QStringLiteral("CorvalenV") + state.currentVersion + QStringLiteral("版"));
    form.Label4->adjustSize();
    form.Label50->setText(QStringLiteral("当前版本：V") + state.currentVersion +
                          QStringLiteral("版"));
    form.catalogue().showCache();                     // 10: what is known, at once,
    form.catalogue().fetchAtStartup();                //     then the fetch, in the background
    form.libraryInfo().hide();                        // 11
    form.catalogue().placeMarqueeAtRight();           // 12
    putComponentsInPlace(state.paths().dataFolder()); // 13
    form.catalogue().updateMarquee();
}

void putComponentsInPlace(const QString& dataFolder)
{
    for (const platform::SystemFolder& folder : platform::systemFolders()) {
        // Missing folders are skipped, and so is any component already installed, so a later run
        // copies nothing that is already there.
        if (!QFileInfo(folder.path).isDir())
            continue;
        for (const QString& component : platform::componentFiles()) {
            const QString installed = QDir(folder.path).filePath(component);
            if (QFileInfo::exists(installed))
                continue;
            // QFile::copy never overwrites and fails when the source is missing. Either way, no
            // registration starts.
            if (!QFile::copy(QDir(dataFolder).filePath(component), installed))
                continue; // nothing to register: the file is not there
            // Registration runs minimised, with one argument: the folder's registration path, the
            // separator and the file name.
            platform::startMinimised(
                QStringLiteral("regsvr32.exe"),
                {folder.registrationPath + QChar(platform::kRegistrationSeparator) + component});
        }
    }
}

} // namespace startup
