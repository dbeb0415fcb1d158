/*
 * Builds the main window and wires it to its handlers. The constructor builds the menus and
 * layout, then makes the handlers, which receive pointers to the widgets they drive and share
 * WindowState, then connects each control's signal to its handler. makeHandlers must follow
 * buildLayout, because the Controls structs copy widget pointers at that moment. Work given to
 * afterFirstFrame runs once: showEvent installs an event filter on the native window, and the
 * first real expose posts the work to run after that event.
 */
#include "gui/mainwindow/Form1.h"

#include "gui/catalogue/LibraryListModel.h"
#include "gui/catalogue/LibraryManager.h"
#include "gui/catalogue/OfflineKit.h"
#include "gui/classset/ClassSetActions.h"
#include "gui/catalogue/ServerAddressDialog.h"

#include "core/net/ServerAddress.h"

#include "gui/catalogue/CatalogueActions.h"
#include "gui/catalogue/LibraryInfoPanel.h"
#include "gui/catalogue/NetworkInstall.h"
#include "config/Addresses.h"
#include "gui/examples/Examples.h"
#include "gui/host/HostLocation.h"
#include "gui/locallibs/BoardLibraries.h"
#include "gui/locallibs/LocalInstall.h"
#include "gui/locallibs/Openers.h"
#include "gui/mainwindow/Links.h"
#include "gui/mainwindow/Panels.h"
#include "gui/mainwindow/Startup.h"
#include "gui/platform/ClickableLabel.h"
#include "gui/skins/Skins.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWindow>

#include <utility>

Form1::Form1(const QString& programFolder, QWidget* parent)
    : QMainWindow(parent), m_state(programFolder, this)
{
    setWindowTitle(QStringLiteral("Corvalen"));
    // Application-wide, so a skin applied later keeps it on every widget.
    QApplication::setFont(interfaceFont());
    // The window's own font is set as well as the application font.
    setFont(interfaceFont());
    buildMenus();
    buildLayout();
    makeHandlers();
    connectHandlers();
    // The information panel starts hidden once its handler exists.
    m_libraryInfo->hide();
    // SetFixedSize makes the window take its layout's size hint, so the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

Form1::~Form1() = default;

// Each handler gets its own controls and the shared state.
void Form1::makeHandlers()
{
    // Controls copies the widget pointers now; a widget replaced later would not reach the
    // handler.
    m_host = std::make_unique<HostLocation>(
        m_state, HostLocation::Controls{Text8, Frame4, Combo2, Command17, Frame9, Text1});
    m_catalogue = std::make_unique<CatalogueActions>(
        m_state, CatalogueActions::Controls{Frame12, Label18, &Timer1, Label1, Label2, Label20,
                                            FetchState, FetchCancel, UpdatableCount->x()});
    m_libraryInfo = std::make_unique<LibraryInfoPanel>(
        m_state, LibraryInfoPanel::Controls{Frame7, Text11, Command13, Command19, Command6,
                                            Command101, Command102, Command200, Command201,
                                            Command202, Uninstall, Rollback, VersionLabel,
                                            VersionChoice, Hold});
    m_networkInstall = std::make_unique<NetworkInstall>(m_state);
    m_boardLibraries = std::make_unique<BoardLibraries>(m_state, List3);
    m_localInstall = std::make_unique<LocalInstall>(m_state, Command14);
    m_openers = std::make_unique<Openers>(m_state, Command21);
    m_panels = std::make_unique<Panels>(
        m_state, Panels::Controls{Frame11, Frame13, Frame15, Frame14, Frame8, Label51, Label52,
                                  pifu, guanyu, Command24, Command25, Command26, Command27,
                                  Command28, Command29, Command31, Command4, Label7});
    m_links = std::make_unique<Links>(Links::Controls{bangzhu, Command20, Label14, Label21, Label19,
                                                      Label11, Label17, Label9, Label5});
    m_skins = std::make_unique<Skins>(m_state, List4);
    m_examples = std::make_unique<Examples>(m_state, List5, List6);
    m_libraryManager = std::make_unique<LibraryManager>(
        m_state,
        LibraryManager::Controls{List2, SearchBox, OnlyUpdatable, NoMatch, UpdatableCount, Frame6});
    m_offlineKit = std::make_unique<OfflineKit>(m_state);
    m_classSets = std::make_unique<ClassSetActions>(m_state);
}

void Form1::load(startup::BoardListing listing)
{
    // The listing defaults to AtOnce when the caller gives none.
    startup::run(*this, listing);
}

void Form1::afterFirstFrame(std::function<void()> work)
{
    // Replaces any work not yet run. The filter is installed only in showEvent, so work set after
    // the window is shown waits for the next show.
    m_afterFirstFrame = std::move(work);
}

// The first expose of the window: it is drawn while the event is handled; the work
// waiting for it runs right after.
bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    // isExposed is checked because an Expose event is also sent when the window stops being
    // visible.
    if (watched == windowHandle() && event->type() == QEvent::Expose && m_afterFirstFrame &&
        windowHandle()->isExposed()) {
        // The filter is removed at once so that later exposes post nothing.
        windowHandle()->removeEventFilter(this);
        // A zero-delay timer runs after the current event is handled, so after the frame is drawn.
        // std::exchange empties the member before the call, so the work runs once, and work stored
        // from inside it is kept for a later show.
        QTimer::singleShot(0, this, [this] {
            if (const auto work = std::exchange(m_afterFirstFrame, nullptr))
                work();
        });
    }
    // The event is always passed on; the filter never consumes it.
    return QMainWindow::eventFilter(watched, event);
}

// The marquee follows whether the window can be seen.
void Form1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // WindowStateChange covers minimising and restoring, which change whether the marquee can be
    // seen.
    if (event->type() == QEvent::WindowStateChange)
        m_catalogue->updateMarquee();
}

void Form1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // windowHandle is null until the native window exists; without it no filter is installed.
    if (m_afterFirstFrame && windowHandle())
        windowHandle()->installEventFilter(this);
    // Marquee state is updated on every show, not only the first.
    m_catalogue->updateMarquee();
}

void Form1::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    m_catalogue->updateMarquee();
}

void Form1::lixianbao_Click()
{
    // The board may be empty here; the offline kit is handed it as it is.
    m_offlineKit->make(m_state.board(), m_state.thirdPartyFolder());
}

void Form1::editServerAddresses()
{
    auto* dialog = new ServerAddressDialog(m_state.settings(), m_state.network(), this);
    // The dialog is parented to the window and deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ServerAddressDialog::saved, this, [this] {
        // After a save, the catalogue address is rebuilt from the first server base and the
        // catalogue is fetched again.
        m_catalogue->setCatalogueUrl(m_state.session().serverBases().first() + QStringLiteral("KU.txt"));
        m_catalogue->refreshCatalogue();
    });
    dialog->open(); // window-modal, without a loop of its own
}

void Form1::connectHandlers()
{
    // Each lambda uses the window as context, so the connection ends with it; handlers are
    // dereferenced only when the signal fires.
    connect(Command16, &QPushButton::clicked, this, [this] { m_host->Command16_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { m_host->Command5_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { m_host->Command7_Click(); });
    connect(Command17, &QPushButton::clicked, this, [this] { m_host->Command17_Click(); });

    connect(Label2, &ClickableLabel::clicked, this, [this] { m_catalogue->Label2_Click(); });
    connect(FetchCancel, &QPushButton::clicked, this, [this] { m_catalogue->cancelFetch(); });
    connect(SearchBox, &QLineEdit::textChanged, this, [this] { m_libraryManager->applyFilter(); });
    connect(OnlyUpdatable, &QCheckBox::toggled, this, [this] { m_libraryManager->applyFilter(); });
    connect(UpdateAll, &QPushButton::clicked, this, [this] { m_libraryManager->updateAll(); });
    connect(Uninstall, &QPushButton::clicked, this, [this] { m_libraryManager->uninstall(); });
    connect(Rollback, &QPushButton::clicked, this, [this] { m_libraryManager->rollback(); });
    connect(Hold, &QPushButton::clicked, this, [this] { m_libraryInfo->toggleHold(); });
    // activated fires only on a user's choice, so setting the version from code does not trigger
    // versionChosen.
    connect(VersionChoice, &QComboBox::activated, this,
            [this] { m_libraryInfo->versionChosen(); });
    connect(wangluoku, &QAction::triggered, this, [this] { m_catalogue->wangluoku_Click(); });
    connect(lixianbao, &QAction::triggered, this, [this] { lixianbao_Click(); });
    connect(daochuQingdan, &QAction::triggered, this, [this] { m_classSets->exportSet(); });
    connect(jianchaQingdan, &QAction::triggered, this, [this] { m_classSets->checkSet(); });
    connect(kuDizhi, &QAction::triggered, this, [this] { editServerAddresses(); });
    connect(&Timer1, &QTimer::timeout, this, [this] { m_catalogue->Timer1_Timer(); });

    connect(List2, &QListView::clicked, this, [this] { m_libraryManager->List2_Click(); });
    connect(List3, &QListView::clicked, this, [this] { m_boardLibraries->List3_Click(); });
    // A selection moved with the keyboard counts as a click.
    connect(List2->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { m_libraryManager->List2_CurrentChanged(); });
    // An invalid current index, as when the current row is cleared, does not count as a click.
    connect(List3->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now) {
                if (now.isValid())
                    m_boardLibraries->List3_Click();
            });

    connect(Command6, &QPushButton::clicked, this, [this] { m_networkInstall->Command6_Click(); });
    connect(Command13, &QPushButton::clicked, this,
            [this] { m_networkInstall->Command13_Click(); });
    connect(Command19, &QPushButton::clicked, this,
            [this] { m_networkInstall->Command19_Click(); });

    // Only a board picked by the user refreshes the installed list; setting it from code does not.
    connect(Combo2, &QComboBox::activated, this, [this] { m_boardLibraries->Combo2_Click(); });
    connect(bendiku, &QAction::triggered, this, [this] { m_boardLibraries->bendiku_Click(); });
    connect(Command14, &QPushButton::clicked, this, [this] { m_localInstall->Command14_Click(); });

    connect(Command21, &QPushButton::clicked, this, [this] { m_openers->Command21_Click(); });
    connect(Command101, &QPushButton::clicked, this, [this] { m_openers->Command101_Click(); });
    connect(Command102, &QPushButton::clicked, this, [this] { m_openers->Command102_Click(); });
    connect(Command200, &QPushButton::clicked, this, [this] { m_openers->Command200_Click(); });
    connect(Command201, &QPushButton::clicked, this, [this] { m_openers->Command201_Click(); });
    connect(Command202, &QPushButton::clicked, this, [this] { m_openers->Command202_Click(); });

    connect(List4, &QListWidget::itemClicked, this, [this] { m_skins->List4_Click(); });
    // itemActivated also brings in the Enter key, which a click alone would miss.
    connect(List4, &QListWidget::itemActivated, this, [this] { m_skins->List4_Click(); }); // Enter
    connect(List5, &QListWidget::itemDoubleClicked, this, [this] { m_examples->List5_DblClick(); });
    connect(List6, &QListWidget::itemDoubleClicked, this, [this] { m_examples->List6_DblClick(); });
    connect(Command30, &QPushButton::clicked, this, [this] { m_examples->Command30_Click(); });

    // The panels connect their own controls, after every handler exists.
    m_panels->connectControls();
}
