/*
 * Fetches KU.txt, then its checksum file, then the signature when a public key is set, one
 * http::Transfer at a time, each step started from the previous transfer's finished signal. Files
 * cached from the same address are asked for conditionally, and a 304 is answered from the cache.
 * done() checks KU.txt against the sums and retries once without validators when cached bytes
 * fail. It moves to the next fallback address while this one is unusable.
 */
#include "core/catalogue/CatalogueFetch.h"

#include "core/catalogue/CatalogueParser.h"
#include "core/verify/Minisign.h"

#include <QNetworkReply>

CatalogueFetch::CatalogueFetch(QNetworkAccessManager& manager, QUrl catalogueUrl, QString publicKey,
                               http::Options options, QObject* parent, QList<QUrl> fallbacks)
    : QObject(parent), m_manager(manager), m_url(std::move(catalogueUrl)),
      m_fallbacks(std::move(fallbacks)), m_publicKey(std::move(publicKey)), m_options(options)
{
}

CatalogueFetch::~CatalogueFetch() = default;

void CatalogueFetch::start()
{
    m_result = Result{};
    m_result.url = m_url;
    m_result.publicKey = m_publicKey;
    m_usedCache = false;
    if (m_budgetMs > 0) {
        // The overall budget is set on the first call only, so the retry and every fallback share
        // it. With 30,000 ms left and two fallbacks, this address gets 10,000 ms, and the last
        // address gets whatever remains.
        if (!m_overallStarted)
            m_overall.setRemainingTime(m_budgetMs);
        m_overallStarted = true;
        // What is left goes in equal shares to this address and those still to ask.
        m_addressDeadline.setRemainingTime(qMax<qint64>(1, m_overall.remainingTime()) /
                                           (1 + m_fallbacks.size()));
    }
    get(QString(), &CatalogueFetch::catalogueArrived);
}

void CatalogueFetch::abort()
{
    if (m_transfer)
        m_transfer->abort();
}

void CatalogueFetch::get(const QString& file, void (CatalogueFetch::*next)())
{
    if (m_transfer)
        m_transfer.release()->deleteLater(); // we may be inside its signal
    const QUrl url = file.isEmpty() ? m_url : m_url.resolved(QUrl(file));
    const QString name = file.isEmpty() ? QStringLiteral("KU.txt") : file;
    http::Options options = m_options;
    // Validators are sent only for a file cached from the address now being asked.
    if (m_conditional.cached.contains(name) && m_conditional.from == m_url) {
        const auto [etag, lastModified] = m_conditional.validators.value(name);
        if (!etag.isEmpty())
            options.headers.append({"If-None-Match", etag});
        if (!lastModified.isEmpty())
            options.headers.append({"If-Modified-Since", lastModified});
    }
    options.deadline = m_addressDeadline;
    m_transfer = std::make_unique<http::Transfer>(m_manager, url, options);
    connect(m_transfer.get(), &http::Transfer::finished, this, next);
    connect(m_transfer.get(), &http::Transfer::retrying, this,
            [this](int retry, int of, int waitMs, int code) {
                emit retrying(http::retryText(retry, of, waitMs, code));
            });
    m_transfer->start();
}

http::Result CatalogueFetch::arrived(const QString& file)
{
    http::Result result = m_transfer->result();
    // A 304 counts as success: the body comes from the cache reader (empty when there is none),
    // and the stored validators are carried over, so they are saved again unchanged.
    if (result.ok && result.notModified) {
        m_usedCache = true;
        result.body = m_conditional.read ? m_conditional.read(file) : QByteArray();
        const auto old = m_conditional.validators.value(file);
        result.etag = old.first;
        result.lastModified = old.second;
    }
    if (result.ok)
        m_result.validators.insert(file, {result.etag, result.lastModified});
    return result;
}

void CatalogueFetch::catalogueArrived()
{
    m_result.catalogue = arrived(QStringLiteral("KU.txt"));
    m_result.notModified = m_result.catalogue.notModified;
    if (!m_result.catalogue.ok)
        return done();
    get(checksums::kFileName, &CatalogueFetch::sumsArrived);
}

void CatalogueFetch::sumsArrived()
{
    const http::Result sums = arrived(checksums::kFileName);
    // A cancel is copied into the catalogue result, so done() sees a cancelled transfer and
    // neither refuses nor tries another address.
    if (sums.cancelled()) {
        m_result.catalogue = sums;
        return done();
    }
    if (!sums.ok) {
        // Only a server that says it has none (404) is an older server; anything else
        // (a timeout, an error page) cannot vouch for the catalogue.
        const bool absent =
            sums.code == 404 || sums.code == -static_cast<int>(QNetworkReply::ContentNotFoundError);
        if (!absent)
            return done(
                QStringLiteral("无法获取校验文件 KU.sha256（错误代码：%1）").arg(sums.code));
        // With a public key the sums are required; without one, a missing KU.sha256 is accepted
        // and the catalogue goes on unchecked.
        if (!m_publicKey.isEmpty())
            return done(QStringLiteral("库服务器没有签名的校验文件 KU.sha256"));
        return done();
    }
    QString error;
    m_result.sums = checksums::parse(sums.body, &error);
    m_result.sumsText = sums.body;
    if (!m_result.sums)
        return done(error);
    if (!m_publicKey.isEmpty())
        return get(checksums::kSignatureName, &CatalogueFetch::signatureArrived);
    done();
}

void CatalogueFetch::signatureArrived()
{
    const http::Result signature = arrived(checksums::kSignatureName);
    if (signature.cancelled()) {
        m_result.catalogue = signature;
        return done();
    }
    if (!signature.ok)
        return done(QStringLiteral("库服务器没有校验文件的签名 KU.sha256.minisig"));
    m_result.signatureText = signature.body;
    // The signature is checked over the exact bytes of KU.sha256 as received, not over the parsed
    // sums.
    const minisign::Verdict verdict =
        minisign::verify(m_result.sumsText, signature.body, m_publicKey);
    if (!verdict.ok)
        return done(QStringLiteral("校验文件的签名无效：") + verdict.error);
    done();
}

void CatalogueFetch::done(const QString& refused)
{
    m_result.refused = refused;
    // The catalogue is compared with the sums only when nothing was refused and sums were
    // obtained; a server without KU.sha256 and without a key skips this.
    if (refused.isEmpty() && m_result.sums) {
        const QString wrong = checksums::mismatch(*m_result.sums, QStringLiteral("KU.txt"),
                                                  checksums::sha256(m_result.catalogue.body));
        if (!wrong.isEmpty())
            m_result.refused = wrong;
    }
    // Cached bytes that fail after a 304 (a damaged cache, or a 304 for one file beside a
    // new other file): everything is fetched again once, without validators, before any
    // refusal.
    const bool cachedFailed =
        m_usedCache && (!m_result.refused.isEmpty() ||
                        (m_result.catalogue.ok &&
                         !catalogue::looksLikeCatalogue(m_result.catalogue.body)));
    // m_askedUnconditionally limits this to one retry, and clearing m_conditional means the retry
    // sends no validators.
    if (cachedFailed && !m_askedUnconditionally) {
        m_askedUnconditionally = true;
        m_conditional = {};
        start();
        return;
    }
    // A refused result carries no sums, so no caller can use checksums that came with a refused
    // catalogue.
    if (!m_result.refused.isEmpty())
        m_result.sums.reset();
    // This server would not do: the next one, unless the user cancelled.
    const bool judged = m_result.refused.isEmpty() && m_result.catalogue.ok && m_judge &&
                        !m_fallbacks.isEmpty() && !m_judge(m_result).isEmpty();
    // m_judge is asked only while another address remains, so it never rejects the last one. A
    // cancelled transfer is not unusable, and it ends the fetch.
    const bool unusable =
        judged || !m_result.refused.isEmpty() ||
        (!m_result.catalogue.ok && !m_result.catalogue.cancelled()) ||
        (m_result.catalogue.ok && !catalogue::looksLikeCatalogue(m_result.catalogue.body));
    if (unusable && !m_fallbacks.isEmpty()) {
        const QString reason =
            !m_result.refused.isEmpty() ? m_result.refused
            : judged                    ? m_judge(m_result)
            : !m_result.catalogue.ok    ? http::errorLine(m_result.catalogue)
                                        : QStringLiteral("不是库列表");
        // Each abandoned address is reported with the first reason that applies, in the order
        // above.
        emit addressFailed(m_url, reason);
        m_url = m_fallbacks.takeFirst();
        start();
        return;
    }
    // Reached on success, on a cancel, and when the last address fails.
    emit finished();
}
