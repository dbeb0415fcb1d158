#include "core/catalogue/LibrarySession.h"

#include "core/net/ServerAddress.h"
#include "config/Addresses.h"
#include "core/settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

LibrarySession::LibrarySession(QNetworkAccessManager& network, const DataPaths& paths,
                               QObject* parent)
    : QObject(parent), m_network(network), m_paths(paths)
{
}

// A fetch still running is aborted with the session, before the network it uses goes:
// nothing is written, and nothing is reported.
LibrarySession::~LibrarySession()
{
    if (m_fetch) {
        m_fetch->disconnect(this);
        delete m_fetch;
    }
}

QStringList LibrarySession::serverBases() const
{
    if (!m_givenBases.isEmpty())
        return m_givenBases;
    return server::baseAddresses(Settings(m_paths.settingsFile()).read(keys::kKuDizhi),
                                 QString::fromUtf8(config::kLibraryServer));
}

QString LibrarySession::publicKey() const
{
    return server::publicKey(Settings(m_paths.settingsFile()).read(keys::kKuGongyao),
                             QString::fromUtf8(config::kPublicKey));
}

libraryops::Place LibrarySession::place() const
{
    QStringList bases = serverBases();
    const QString from = m_activeBase.isEmpty() ? bases.first() : m_activeBase;
    bases.removeAll(from);
    libraryops::Place place{m_paths, from, publicKey(), libraryops::Place::downloadOptions(),
                            bases};
    place.options.timeoutMs = transferTimeoutMs;
    place.options.maxBodyBytes = maxDownloadBytes;
    return place;
}

void LibrarySession::setAccepted(const acceptance::Accepted& accepted)
{
    m_accepted = accepted;
    m_statuses.reset();
    m_kitArchives.reset();
    emit catalogueChanged();
}

void LibrarySession::readBoard(const QString& thirdPartyFolder)
{
    setBoardLibraries(thirdPartyFolder.isEmpty() ? libraryops::Installed{}
                                                 : libraryops::Installed::read(thirdPartyFolder));
}

void LibrarySession::setBoardLibraries(const libraryops::Installed& installed)
{
    m_board = installed;
    m_statuses.reset();
    emit boardLibrariesChanged();
}

const QList<libraryops::Entry>& LibrarySession::statuses() const
{
    if (!m_statuses) {
        const catalogue::Catalogue& read = catalogue();
        m_statuses = libraryops::entries(read, read.libraries(), m_board);
        markNotInKit(*m_statuses);
    }
    return *m_statuses;
}

// Windows finds "led.zip" for "Led": so does the mark there.
static QString archiveKey(const QString& file)
{
#ifdef Q_OS_WIN
    return file.toLower();
#else
    return file;
#endif
}

void LibrarySession::markNotInKit(QList<libraryops::Entry>& entries) const
{
    if (!m_kitArchives) {
        // A kit copies the whole catalogue but may hold only some of its archives: its
        // folder is read once per catalogue.
        m_kitArchives.emplace();
        const QUrl kit = server::fileUrl(place().serverBase, QStringLiteral("KU.txt"));
        m_kitArchives->isKit = kit.isLocalFile();
        if (m_kitArchives->isKit) {
            for (const QString& file : QDir(QFileInfo(kit.toLocalFile()).path())
                                           .entryList({QStringLiteral("*.zip")}, QDir::Files))
                m_kitArchives->archives.insert(archiveKey(file));
        }
    }
    if (!m_kitArchives->isKit)
        return;
    for (libraryops::Entry& entry : entries)
        entry.notInKit = !m_kitArchives->archives.contains(archiveKey(entry.name + QStringLiteral(".zip")));
}

int LibrarySession::updatableCount() const
{
    const QList<libraryops::Entry>& all = statuses();
    return int(std::count_if(all.begin(), all.end(), [](const libraryops::Entry& entry) {
        return libraryops::isToBeUpdated(entry.status);
    }));
}

acceptance::Accepted LibrarySession::readCache(QString* problem) const
{
    return acceptance::fromCache(m_paths, !publicKey().isEmpty(), problem);
}

// About half a minute in all, every address and retry included, when a catalogue is
// already there to fall back on.
constexpr int kFetchBudgetWithCacheMs = 30000;

void LibrarySession::fetchCatalogue(const QUrl& first)
{
    if (isFetching())
        return;
    http::Options options;
    options.timeoutMs = transferTimeoutMs;
    options.maxBodyBytes = maxCatalogueBytes;
    QList<QUrl> urls;
    if (!first.isEmpty())
        urls << first;
    for (const QString& base : serverBases()) {
        const QUrl url = server::fileUrl(base, QStringLiteral("KU.txt"));
        if (!urls.contains(url))
            urls << url;
    }
    const QString key = publicKey();
    m_fetch = new CatalogueFetch(m_network, urls.first(), key, options, this, urls.mid(1));
    // Unchanged files are not fetched again (304); they are checked all the same.
    m_fetch->setConditional(acceptance::conditional(m_paths));
    // With a catalogue to show meanwhile, a silent server is not waited for minutes.
    if (!m_accepted.catalogue.isEmpty() || QFileInfo(m_paths.catalogueCache()).size() > 0)
        m_fetch->setTimeBudget(kFetchBudgetWithCacheMs);
    const DataPaths paths = m_paths;
    const bool keyed = !key.isEmpty();
    m_fetch->setJudge([paths, keyed](const CatalogueFetch::Result& result) {
        return acceptance::judge(paths, result, keyed).reason;
    });
    connect(m_fetch.data(), &CatalogueFetch::retrying, this, &LibrarySession::retrying);
    connect(m_fetch.data(), &CatalogueFetch::addressFailed, this, &LibrarySession::addressFailed);
    connect(m_fetch.data(), &CatalogueFetch::finished, this, &LibrarySession::fetched);
    m_fetch->start();
}

void LibrarySession::cancelFetch()
{
    if (m_fetch)
        m_fetch->abort(); // finishes as cancelled
}

void LibrarySession::fetched()
{
    const CatalogueFetch::Result result = m_fetch->result();
    m_fetch->deleteLater(); // we are inside its signal
    m_fetch.clear();
    m_last = Fetched{};
    m_last.transfer = result.catalogue;
    m_last.url = result.url;
    const http::Result& transfer = result.catalogue;
    if (transfer.cancelled()) {
        m_last.outcome = Outcome::Cancelled;
    } else if (!transfer.ok && !server::missingInFolder(result.url).isEmpty()) {
        m_last.outcome = Outcome::MissingInFolder;
        m_last.reason = server::missingInFolder(result.url);
    } else if (!transfer.ok) {
        m_last.outcome = transfer.code < 0 ? Outcome::NoAnswer : Outcome::HttpError;
    } else {
        acceptance::Accepted accepted;
        const acceptance::Verdict verdict =
            acceptance::accept(m_paths, result, !publicKey().isEmpty(), accepted);
        m_last.refusal = verdict.refusal;
        switch (verdict.refusal) {
        case acceptance::Refusal::None:
        case acceptance::Refusal::NotStored:
            // A catalogue that passed every check is used even when it cannot be kept
            // (a data folder this account cannot write): the user is told, and the next
            // start shows the catalogue kept before.
            m_last.outcome = Outcome::Accepted;
            if (verdict.refusal == acceptance::Refusal::NotStored)
                m_last.notStored = verdict.reason;
            m_activeBase = result.url.resolved(QUrl(QStringLiteral("."))).toString();
            setAccepted(accepted);
            break;
        case acceptance::Refusal::NotCatalogue:
            m_last.outcome = Outcome::NotCatalogue;
            m_last.reason = verdict.reason;
            break;
        case acceptance::Refusal::TooLarge:
        case acceptance::Refusal::Unverified:
        case acceptance::Refusal::Replayed:
            m_last.outcome = Outcome::Refused;
            m_last.reason = verdict.reason;
            break;
        }
    }
    emit fetchFinished();
}
