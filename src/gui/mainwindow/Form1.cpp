#include "mainwindow/Form1.h"

#include "catalogue/LibraryListModel.h"
#include "catalogue/LibraryManager.h"
#include "catalogue/OfflineKit.h"
#include "host/HostPath.h"

#include "catalogue/ServerAddress.h"

#include "catalogue/CatalogueActions.h"
#include "catalogue/LibraryInfoPanel.h"
#include "catalogue/NetworkInstall.h"
#include "config/Addresses.h"
#include "examples/Examples.h"
#include "host/HostLocation.h"
#include "locallibs/BoardLibraries.h"
#include "locallibs/LocalInstall.h"
#include "locallibs/Openers.h"
#include "mainwindow/Links.h"
#include "mainwindow/Panels.h"
#include "mainwindow/Startup.h"
#include "platform/ClickableLabel.h"
#include "skins/Skins.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

Form1::Form1(const QString& programFolder, QWidget* parent)
    : WindowState(programFolder, parent), m_host(std::make_unique<HostLocation>(*this)),
      m_catalogue(std::make_unique<CatalogueActions>(*this)),
      m_libraryInfo(std::make_unique<LibraryInfoPanel>(*this)),
      m_networkInstall(std::make_unique<NetworkInstall>(*this)),
      m_boardLibraries(std::make_unique<BoardLibraries>(*this)),
      m_localInstall(std::make_unique<LocalInstall>(*this)),
      m_openers(std::make_unique<Openers>(*this)), m_panels(std::make_unique<Panels>(*this)),
      m_links(std::make_unique<Links>(*this)), m_skins(std::make_unique<Skins>(*this)),
      m_examples(std::make_unique<Examples>(*this)),
      m_libraryManager(std::make_unique<LibraryManager>(*this)),
      m_offlineKit(std::make_unique<OfflineKit>(this, network()))
{
    setWindowTitle(QStringLiteral("Corvalen"));
    // Application-wide, so a skin applied later keeps it on every widget.
    QApplication::setFont(interfaceFont());
    setFont(interfaceFont());
    buildMenus();
    buildLayout();
    connectHandlers();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

Form1::~Form1() = default;

void Form1::load()
{
    startup::run(*this);
}

// The marquee follows whether the window can be seen.
void Form1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        m_catalogue->updateMarquee();
}

void Form1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    m_catalogue->updateMarquee();
}

void Form1::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    m_catalogue->updateMarquee();
}

void Form1::refreshInstalledList()
{
    m_boardLibraries->Combo2_Click();
}

void Form1::showLibraryInfo()
{
    m_libraryInfo->ShowLibraryInfo();
}

void Form1::refreshStatuses()
{
    m_libraryManager->refresh();
}

void Form1::closeShownPanel()
{
    m_panels->closeShownPanel();
}

void Form1::prepareExamplesFolder()
{
    m_examples->prepareExamplesFolder();
}

void Form1::completeInstall()
{
    m_networkInstall->completeInstall();
}

bool Form1::downloadArchive(const QString& name)
{
    return m_networkInstall->downloadArchive(name);
}

bool Form1::unzipWithProgress(const QString& zipFile, const QString& extractPath)
{
    return m_networkInstall->UnzipFile(zipFile, extractPath);
}

void Form1::openHelpPage()
{
    m_links->openHelpPage();
}

void Form1::lixianbao_Click()
{
    const QString board = Combo2->currentText();
    const QString thirdParty = board.isEmpty() || !host().hasValidPath()
                                   ? QString()
                                   : host().derived(hostpath::thirdPartyFolder(board));
    m_offlineKit->make(serverPlace(), accepted, board, thirdParty);
}

void Form1::connectHandlers()
{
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
    connect(wangluoku, &QAction::triggered, this, [this] { m_catalogue->wangluoku_Click(); });
    connect(lixianbao, &QAction::triggered, this, [this] { lixianbao_Click(); });
    connect(&Timer1, &QTimer::timeout, this, [this] { m_catalogue->Timer1_Timer(); });

    connect(List2, &QListView::clicked, this, [this] { m_libraryInfo->List2_Click(); });
    connect(List3, &QListWidget::itemClicked, this, [this] { m_libraryInfo->List3_Click(); });
    // A selection moved with the keyboard counts as a click.
    connect(List2->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now) {
                if (now.isValid())
                    m_libraryInfo->List2_Click();
            });
    connect(List3, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* now) {
        if (now)
            m_libraryInfo->List3_Click();
    });

    connect(Command6, &QPushButton::clicked, this, [this] { m_networkInstall->Command6_Click(); });
    connect(Command13, &QPushButton::clicked, this,
            [this] { m_networkInstall->Command13_Click(); });
    connect(Command19, &QPushButton::clicked, this,
            [this] { m_networkInstall->Command19_Click(); });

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
    connect(List4, &QListWidget::itemActivated, this, [this] { m_skins->List4_Click(); }); // Enter
    connect(List5, &QListWidget::itemDoubleClicked, this, [this] { m_examples->List5_DblClick(); });
    connect(List6, &QListWidget::itemDoubleClicked, this, [this] { m_examples->List6_DblClick(); });
    connect(Command30, &QPushButton::clicked, this, [this] { m_examples->Command30_Click(); });

    m_panels->connectControls();
    m_links->connectControls();
}
