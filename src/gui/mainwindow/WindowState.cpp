/*
 * Turns the settings file's server entries into the base addresses and signing key used for
 * downloads, each falling back to the value configured into the build, and hides the library
 * information panel's controls. Each call reads the settings again, so a changed setting takes
 * effect at the next download.
 */
#include "mainwindow/WindowState.h"

#include "catalogue/ServerAddress.h"
#include "config/Addresses.h"

#include <QPlainTextEdit>
#include <QPushButton>

WindowState::WindowState(const QString& programFolder, QWidget* parent)
    : QMainWindow(parent), m_paths(programFolder)
{
}

WindowState::~WindowState() = default;

QString WindowState::libraryServerBase() const
{
    return libraryServerBases().first();
}

QStringList WindowState::libraryServerBases() const
{
    return server::baseAddresses(settings().read(keys::kKuDizhi),
                                 QString::fromUtf8(config::kLibraryServer));
}

libraryops::Place WindowState::serverPlace() const
{
    // The address the accepted catalogue came from first, the others after it.
    QStringList bases = libraryServerBases();
    const QString from = activeServerBase.isEmpty() ? bases.first() : activeServerBase;
    // removeAll drops every copy of the chosen base. With bases A;B;C and activeServerBase B, the
    // place gets B first and A and C as fallbacks.
    bases.removeAll(from);
    libraryops::Place place{m_paths, from, publicKey(), libraryops::Place::downloadOptions(),
                            bases};
    // The place's own download options are overridden with this window's limits.
    place.options.timeoutMs = transferTimeoutMs;
    place.options.maxBodyBytes = maxDownloadBytes;
    return place;
}

QString WindowState::publicKey() const
{
    return server::publicKey(settings().read(keys::kKuGongyao),
                             QString::fromUtf8(config::kPublicKey));
}

void WindowState::hideLibraryInformation()
{
    Text11->hide();
    for (QPushButton* button : {Command13, Command6, Command101, Command102, Command200, Command201,
                                Command202, Command19, Uninstall, Rollback})
        button->hide();
}
