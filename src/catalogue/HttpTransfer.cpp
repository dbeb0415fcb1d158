/*
 * Runs one HTTP GET through a shared QNetworkAccessManager and collects the body in memory, or
 * streams it into a QSaveFile when a file path is given. Errors go through fail, which keeps only
 * the first cause: positive codes are HTTP statuses, negative ones are negated QNetworkReply
 * errors, and the k constants cover writing, size and cancellation. Each end, including a file
 * that cannot be opened, passes through finish, which marks the transfer finished and emits
 * finished; runBlocking reads the result only after that.
 */
#include "catalogue/HttpTransfer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace http {

Transfer::Transfer(QNetworkAccessManager& manager, QUrl url, Options options, QObject* parent)
    : QObject(parent), m_manager(manager), m_url(std::move(url)), m_options(options)
{
}

Transfer::Transfer(QNetworkAccessManager& manager, QUrl url, QString filePath, Options options,
                   QObject* parent)
    : QObject(parent), m_manager(manager), m_url(std::move(url)), m_filePath(std::move(filePath)),
      m_options(options)
{
}

Transfer::~Transfer()
{
    // Disconnecting first keeps the aborted reply's signals from reaching this object while it is
    // destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void Transfer::start()
{
    if (!m_filePath.isEmpty()) {
        m_file = std::make_unique<QSaveFile>(m_filePath);
        // Without the direct-write fallback the target is replaced only by commit, never written
        // in place.
        m_file->setDirectWriteFallback(false);
        if (!m_file->open(QIODevice::WriteOnly)) {
            fail(kWriteError, m_file->errorString());
            m_file.reset();
            // finished is emitted inside start here, which is why runBlocking checks isFinished
            // before entering its loop.
            finish();
            return;
        }
    }
    QNetworkRequest request(m_url);
    request.setTransferTimeout(m_options.timeoutMs);
    // Redirects that go from HTTPS to HTTP are refused, and at most ten are followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    m_reply = m_manager.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &Transfer::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &Transfer::progress);
    connect(m_reply, &QNetworkReply::finished, this, &Transfer::onFinished);
}

void Transfer::abort()
{
    if (m_reply && !m_finished) {
        // Recording kCancelled before aborting makes it the kept cause rather than the
        // OperationCanceledError the abort produces.
        fail(kCancelled, QStringLiteral("已取消"));
        m_reply->abort(); // finishes with OperationCanceledError
    }
}

void Transfer::onReadyRead()
{
    if (!m_reply || m_result.code != 0)
        return;
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    // The count covers bytes bound for the file too, so the cap holds for both targets; the chunk
    // that crosses it is dropped.
    if (m_received > m_options.maxBodyBytes) {
        fail(kTooLargeError, QStringLiteral("响应过大"));
        m_reply->abort();
        return;
    }
    if (m_file) {
        if (m_file->write(chunk) != chunk.size()) {
            fail(kWriteError, m_file->errorString());
            m_reply->abort();
        }
        return;
    }
    m_result.body += chunk;
}

void Transfer::fail(int code, const QString& text)
{
    if (m_result.code != 0)
        return; // keep the first cause
    m_result.ok = false;
    m_result.code = code;
    m_result.errorText = text;
}

void Transfer::onFinished()
{
    // Drains data that arrived with the end of the reply before the status is judged.
    onReadyRead();
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int httpStatus = status.isValid() ? status.toInt() : 0;
    if (m_result.code == 0) {
        // Example: a 404 page becomes code 404, a refused connection a negative code, and a reply
        // without a status code the negated ProtocolFailure.
        if (httpStatus >= 400)
            fail(httpStatus, m_reply->errorString());
        else if (m_reply->error() != QNetworkReply::NoError)
            fail(-static_cast<int>(m_reply->error()), m_reply->errorString());
        else if (httpStatus < 200 || httpStatus >= 300)
            fail(httpStatus > 0 ? httpStatus : -static_cast<int>(QNetworkReply::ProtocolFailure),
                 QStringLiteral("HTTP %1").arg(httpStatus));
    }
    m_result.ok = m_result.code == 0;
    if (m_file) {
        // On failure cancelWriting discards the partial download instead of committing it.
        if (m_result.ok && !m_file->commit())
            fail(kWriteError, m_file->errorString());
        else if (!m_result.ok)
            m_file->cancelWriting();
        m_file.reset();
    }
    if (!m_result.ok)
        m_result.body.clear();
    m_reply->deleteLater();
    m_reply = nullptr;
    finish();
}

void Transfer::finish()
{
    m_finished = true;
    emit finished();
}

QString certificateProblem(const Result& result)
{
    if (result.code != -static_cast<int>(QNetworkReply::SslHandshakeFailedError))
        return {};
    return QStringLiteral("无法验证库服务器的证书（%1），连接已中止。").arg(result.errorText);
}

Result runBlocking(Transfer& transfer)
{
    QEventLoop loop;
    QObject::connect(&transfer, &Transfer::finished, &loop, &QEventLoop::quit);
    transfer.start();
    if (!transfer.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return transfer.result();
}

} // namespace http
