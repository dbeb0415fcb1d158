#pragma once

#include "core/verify/CatalogueAcceptance.h"
#include "core/catalogue/CatalogueFetch.h"
#include "core/catalogue/LibraryOps.h"
#include "core/catalogue/Limits.h"
#include "core/settings/DataPaths.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

// The library facts the window and corvalen-cli share: where the library servers are, the
// one sequence that fetches, checks and accepts their catalogue (other addresses when one
// will not do, conditional requests, the replay rule, what is refused), and the catalogue
// accepted last with the address it came from. Work that must not change under its feet
// (an install, a kit) takes its own copy of accepted().
class LibrarySession : public QObject
{
    Q_OBJECT
public:
    // What a fetch came to.
    enum class Outcome
    {
        Accepted,        // checked and in use (notStored says when it could not be kept)
        Cancelled,       // the user stopped it; the catalogue in use stays
        MissingInFolder, // a folder server (an offline kit) without its catalogue
        NoAnswer,        // no connection, a timeout, a certificate that does not hold
        HttpError,       // the server answered with an error status
        NotCatalogue,    // an error page or an empty answer
        Refused          // too large, not vouched for, or older than one accepted before
    };
    struct Fetched
    {
        Outcome outcome = Outcome::NoAnswer;
        http::Result transfer; // the catalogue's
        QUrl url;              // the KU.txt answered last
        QString reason;        // for the user: why it was refused or is missing
        acceptance::Refusal refusal = acceptance::Refusal::None;
        // Accepted and in use, but the cache could not be written: what to tell the user
        // (the next start shows the catalogue cached before).
        QString notStored;
    };

    LibrarySession(QNetworkAccessManager& network, const DataPaths& paths,
                   QObject* parent = nullptr);
    ~LibrarySession() override;

    const DataPaths& paths() const { return m_paths; }
    QNetworkAccessManager& network() { return m_network; }

    // The library servers' base addresses in order, each ending in "/": those given to
    // useServers() (a command line's --server), otherwise the settings file's kuDizhi,
    // otherwise the one configured into the build.
    QStringList serverBases() const;
    void useServers(const QStringList& bases) { m_givenBases = bases; }
    // The key the server's checksums must be signed with; empty when none is required.
    QString publicKey() const;

    // Timeout of one silent transfer and the largest catalogue and archive accepted.
    int transferTimeoutMs = 60000;
    qint64 maxCatalogueBytes = limits::kMaxCatalogueBytes;
    qint64 maxDownloadBytes = limits::kMaxDownloadBytes;

    // Where archives come from: the address the accepted catalogue came from first, the
    // others after it.
    libraryops::Place place() const;
    // The base address the accepted catalogue came from; empty before a fetch succeeded.
    QString activeServerBase() const { return m_activeBase; }

    // The catalogue in use and its checksums: lists, statuses and downloads go by this,
    // never by the cache files, which another run may replace at any moment.
    const acceptance::Accepted& accepted() const { return m_accepted; }
    const catalogue::Catalogue& catalogue() const { return m_accepted.contents(); }
    void setAccepted(const acceptance::Accepted& accepted);
    // The cache as the catalogue in use (not set here); `problem` says why a cache over a
    // budget was not used.
    acceptance::Accepted readCache(QString* problem = nullptr) const;

    // The chosen board's library folder as last read: what the statuses go by. Read once
    // per change (another board, an install, a removal), not per question.
    const libraryops::Installed& boardLibraries() const { return m_board; }
    void readBoard(const QString& thirdPartyFolder);
    void setBoardLibraries(const libraryops::Installed& installed);
    // The catalogue's libraries in catalogue order with their status on that board, and
    // how many of them can be updated; worked out once per change of either.
    const QList<libraryops::Entry>& statuses() const;
    int updatableCount() const;
    // Marks the entries whose archive the library server lacks when it is an offline kit
    // (a folder); read once per catalogue.
    void markNotInKit(QList<libraryops::Entry>& entries) const;

    // Fetches, checks and accepts the catalogue: from `first` (a KU.txt address) when
    // given, then from the server addresses. Ends with fetchFinished(); one at a time.
    void fetchCatalogue(const QUrl& first = {});
    bool isFetching() const { return !m_fetch.isNull(); }
    void cancelFetch();
    const Fetched& lastFetch() const { return m_last; }

signals:
    void catalogueChanged();
    // The board's library folder was read again: statuses follow.
    void boardLibrariesChanged();
    // A try failed and another follows (text: http::retryText).
    void retrying(const QString& text);
    // `url` would not do (`reason`); the next address is asked.
    void addressFailed(const QUrl& url, const QString& reason);
    void fetchFinished();

private:
    void fetched();

    QNetworkAccessManager& m_network;
    DataPaths m_paths;
    QStringList m_givenBases;
    acceptance::Accepted m_accepted;
    QString m_activeBase;
    libraryops::Installed m_board;
    mutable std::optional<QList<libraryops::Entry>> m_statuses; // statuses(), once known
    struct KitArchives
    {
        bool isKit = false;
        QSet<QString> archives; // the kit's "*.zip" (lower-case on Windows)
    };
    mutable std::optional<KitArchives> m_kitArchives; // markNotInKit(), once known
    // A child: a fetch under way goes with the session, before the network it uses.
    QPointer<CatalogueFetch> m_fetch;
    Fetched m_last;
};
