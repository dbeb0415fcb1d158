#pragma once

#include "core/verify/Checksums.h"
#include "core/net/HttpTransfer.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// Fetches the catalogue and, when the server has them, its checksums and their signature:
// KU.txt, then KU.sha256, then (when a public key is configured) KU.sha256.minisig. The
// catalogue is accepted only when everything present agrees; with a key, the checksums
// and a valid signature must be present. A server without the extra files works as
// before when no key is configured.
class CatalogueFetch : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        http::Result catalogue;              // the KU.txt transfer
        std::optional<checksums::List> sums; // verified checksums, when the server has them
        QByteArray sumsText;                 // their file, to cache beside the catalogue
        QString refused;                     // not empty: why the catalogue was refused
        QUrl url;                            // the KU.txt this result is of
        QByteArray signatureText;            // KU.sha256.minisig, when fetched
        // ETag and Last-Modified of each file, for the next conditional fetch.
        QHash<QString, QPair<QByteArray, QByteArray>> validators;
        bool notModified = false; // the server said the catalogue is unchanged (304)
        QString publicKey;        // the key the checksums were checked with (empty: none)
    };

    // What the last accepted fetch left: the files kept and their validators. A file the
    // server answers 304 for is read then (not before: a catalogue can be large) and
    // checked as if it had arrived.
    struct Conditional
    {
        QUrl from; // the KU.txt the validators belong to: no other server is sent them
        QSet<QString> cached;
        std::function<QByteArray(const QString& file)> read;
        QHash<QString, QPair<QByteArray, QByteArray>> validators;
    };
    void setConditional(Conditional conditional) { m_conditional = std::move(conditional); }

    // Further rules a catalogue must pass before no other server is asked (budgets, the
    // replay rule): the reason it fails them, or empty.
    using Judge = std::function<QString(const Result&)>;
    void setJudge(Judge judge) { m_judge = std::move(judge); }

    // `catalogueUrl` names KU.txt; the other files are its siblings. `fallbacks` name
    // KU.txt on further servers, tried in order when one cannot be fetched, is no
    // catalogue, or is refused; result().url says which one was taken.
    CatalogueFetch(QNetworkAccessManager& manager, QUrl catalogueUrl, QString publicKey,
                   http::Options options, QObject* parent = nullptr, QList<QUrl> fallbacks = {});
    ~CatalogueFetch() override;

    // Bounds the whole fetch, every address and retry included (with a cached catalogue to
    // fall back on: a silent server must not keep the window waiting for minutes). Each
    // address gets its share, so a silent first one hands over to the next in time.
    void setTimeBudget(int milliseconds) { m_budgetMs = milliseconds; }

    void start();
    void abort();
    const Result& result() const { return m_result; }

signals:
    void finished();
    // A try of the current address failed and another follows (text: http::retryText).
    void retrying(const QString& text);
    // `url` would not do (`reason`); the next address is asked.
    void addressFailed(const QUrl& url, const QString& reason);

private:
    void get(const QString& file, void (CatalogueFetch::*next)());
    // The transfer's result, a 304 completed from the cache, its validators noted.
    http::Result arrived(const QString& file);
    void catalogueArrived();
    void sumsArrived();
    void signatureArrived();
    void done(const QString& refused = {});

    QNetworkAccessManager& m_manager;
    QUrl m_url;
    QList<QUrl> m_fallbacks;
    Conditional m_conditional;
    Judge m_judge;
    QString m_publicKey;
    http::Options m_options;
    std::unique_ptr<http::Transfer> m_transfer;
    Result m_result;
    bool m_usedCache = false;       // a file of this try came from the cache after a 304
    int m_budgetMs = 0;             // 0: no bound
    QDeadlineTimer m_overall{QDeadlineTimer::Forever};
    bool m_overallStarted = false;
    QDeadlineTimer m_addressDeadline{QDeadlineTimer::Forever};
    bool m_askedUnconditionally = false;
};
