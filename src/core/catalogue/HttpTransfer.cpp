/*
 * Runs one GET through a QNetworkAccessManager, either into memory (result().body) or into a part
 * file that replaces the target only when it is complete and passes the verify check. The control
 * path is start(), then openPart() for file downloads, then attempt(). After that, onHeaders()
 * notes validators and checks range answers, onReadyRead() takes the body in pieces under a size
 * cap, and onFinished() classifies the outcome and either schedules a retry or completes the file
 * and emits finished. A part file tied to an ETag or Last-Modified in its .meta file is continued
 * with Range and If-Range. m_result.code keeps the first failure. The free functions turn the
 * codes into text: positive codes are HTTP statuses and negative ones are negated QNetworkReply
 * errors.
 */
#include "catalogue/HttpTransfer.h"

#include <QEventLoop>
#include <QFileInfo>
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
    // The reply is disconnected before it is aborted, so the reply's finished signal cannot run
    // onFinished on a transfer that is being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

namespace {

QString metaPath(const QString& part)
{
    return part + QStringLiteral(".meta");
}

// "bytes 100-199/200" -> 100; -1 when unreadable.
qint64 rangeStart(const QByteArray& contentRange)
{
    const QByteArray value = contentRange.trimmed();
    if (!value.startsWith("bytes "))
        return -1;
    bool ok = false;
    const qint64 start = value.mid(6, value.indexOf('-') - 6).toLongLong(&ok);
    return ok ? start : -1;
}

} // namespace

void Transfer::start()
{
    // A folder server hands out regular files only: a pipe or a device would never end.
    if (m_url.isLocalFile()) {
        const QFileInfo local(m_url.toLocalFile());
        // A path that does not exist is left to the request, which reports its own error.
        if (local.exists() && !local.isFile()) {
            fail(kNotAFile, local.filePath());
            finishLater();
            return;
        }
    }
    if (!m_filePath.isEmpty())
        openPart();
    // This is set when openPart could not open the part file. Failures found here are reported
    // through a queued finish, so the caller has connected before the signal arrives.
    if (m_result.code != 0) {
        finishLater();
        return;
    }
    attempt();
}

// Continues the part a broken or cancelled download left, when it belongs to this
// address and was tied to a validator; otherwise starts it afresh.
void Transfer::openPart()
{
    // The .meta file holds the encoded URL on line one and the validator on line two, and at most
    // 4096 bytes of it are read.
    const QString part = partPath(m_filePath);
    QFile meta(metaPath(part));
    QByteArray url, validator;
    if (QFileInfo(meta.fileName()).isFile() && meta.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = meta.read(4096).split('\n');
        url = lines.value(0);
        validator = lines.value(1);
    }
    // A part is continued only when it is not a local file, was written for this same URL, and has
    // a validator. Any other part is truncated.
    const bool resumable = !m_url.isLocalFile() && url == m_url.toEncoded() && !validator.isEmpty();
    m_part = std::make_unique<QFile>(part);
    if (!m_part->open(resumable ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(kWriteError, m_part->errorString());
        m_part.reset();
        return;
    }
    // The existing size becomes the offset that attempt() asks for with Range.
    m_offset = resumable ? m_part->size() : 0;
    m_validator = resumable ? validator : QByteArray();
}

void Transfer::restartPart()
{
    // The part is emptied and its .meta file is removed, so the next attempt asks for the whole
    // file and writes a new .meta.
    m_part->resize(0);
    m_part->seek(0);
    m_offset = 0;
    m_validator.clear();
    QFile::remove(metaPath(m_part->fileName()));
}

void Transfer::attempt()
{
    // m_received counts only this attempt's bytes, and endedEarly() compares it against
    // Content-Length.
    m_received = 0;
    m_restart = false;
    QNetworkRequest request(m_url);
    request.setTransferTimeout(m_options.timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // The redirect policy refuses redirects from HTTPS to HTTP, and at most 10 redirects are
    // followed.
    request.setMaximumRedirectsAllowed(10);
    for (const auto& [name, value] : m_options.headers)
        request.setRawHeader(name, value);
    if (m_part && m_offset > 0) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_offset) + '-');
        // With If-Range the server sends 206 only while the validator still matches. Otherwise it
        // sends the whole file with 200, and onHeaders then starts the part over.
        request.setRawHeader("If-Range", m_validator);
    }
    m_reply = m_manager.get(request);
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &Transfer::onHeaders);
    connect(m_reply, &QNetworkReply::readyRead, this, &Transfer::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 got, qint64 total) {
        // The offset is added so progress covers the resumed part. With an offset of 100 and 50 of
        // 100 bytes received, it reports 150 of 200.
        emit progress(m_offset + got, total > 0 ? m_offset + total : -1);
    });
    connect(m_reply, &QNetworkReply::finished, this, &Transfer::onFinished);
}

bool Transfer::endedEarly() const
{
    if (m_url.isLocalFile() || !m_reply->rawHeader("Content-Encoding").isEmpty())
        return false; // a compressed body arrives longer than its announced length
    bool ok = false;
    // When Content-Length is missing or unreadable, the body never counts as ended early.
    const qint64 announced = m_reply->rawHeader("Content-Length").toLongLong(&ok);
    return ok && m_received < announced;
}

void Transfer::onHeaders()
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Validators are taken only from a success, so an error page never becomes the ETag of the
    // file.
    if (status >= 200 && status < 300) {
        m_result.etag = m_reply->rawHeader("ETag");
        m_result.lastModified = m_reply->rawHeader("Last-Modified");
    }
    if (!m_part || status < 200 || status >= 300)
        return;
    // With a part of 100 bytes, an answer of "bytes 0-…/…" gives start 0, not 100, so the part
    // would be corrupted. The reply is aborted, and onFinished sees m_restart and asks again
    // without a range.
    if (status == 206 && rangeStart(m_reply->rawHeader("Content-Range")) != m_offset) {
        m_restart = true; // not the continuation of this part
        m_reply->abort();
        return;
    }
    // restartPart sets m_offset to 0, so the block below ties the fresh part to this answer's
    // validator.
    if (status != 206 && m_offset > 0)
        restartPart(); // the whole file again (a changed file, or no ranges): start over
    if (m_offset == 0) {
        // Tie the part to this answer, so a later attempt may continue it.
        m_validator = !m_result.etag.isEmpty() ? m_result.etag : m_result.lastModified;
        QFile meta(metaPath(m_part->fileName()));
        if (!m_validator.isEmpty() && meta.open(QIODevice::WriteOnly | QIODevice::Truncate))
            meta.write(m_url.toEncoded() + '\n' + m_validator + '\n');
    }
}

void Transfer::abort()
{
    if (m_finished)
        return;
    // Failing before aborting makes retryLater see kCancelled and not retry, and fail() keeps that
    // cause over the abort error that follows.
    fail(kCancelled, QStringLiteral("已取消"));
    if (m_reply) {
        m_reply->abort(); // finishes with OperationCanceledError
    } else if (m_wait) {  // between attempts: the part stays for the next try
        m_wait->stop();
        // completeFile keeps a cancelled part when it has a validator, so a later start can
        // continue it.
        if (m_part)
            completeFile();
        finishLater();
    }
}

void Transfer::onReadyRead()
{
    // In bounded pieces: a folder server's reply offers the whole file at once.
    while (m_reply && m_result.code == 0 && !m_restart && m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(256 * 1024);
        if (chunk.isEmpty())
            return;
        m_received += chunk.size();
        m_result.bytesFetched += chunk.size();
        // The cap counts the resumed part too. With a limit of 1000, an offset of 900 and 150
        // bytes received, 1050 exceeds it and the transfer fails.
        if (m_offset + m_received > m_options.maxBodyBytes) {
            fail(kTooLargeError, QStringLiteral("响应过大"));
            m_reply->abort();
            return;
        }
        if (!m_part) {
            m_result.body += chunk;
            continue;
        }
        if (m_part->write(chunk) != chunk.size()) {
            fail(kWriteError, m_part->errorString());
            m_reply->abort();
        }
    }
}

void Transfer::fail(int code, const QString& text)
{
    // A later failure caused by the first one, such as an abort error, does not overwrite the
    // first cause.
    if (m_result.code != 0)
        return; // keep the first cause
    m_result.ok = false;
    m_result.code = code;
    m_result.errorText = text;
}

QList<int> defaultRetryDelays()
{
    // The test suite shortens the waits for its many failing servers.
    const QByteArray configured = qgetenv("CORVALEN_RETRY_DELAYS_MS");
    // An environment variable, when set, replaces the default waits of 1, 3 and 9 seconds. It is
    // read as comma-separated milliseconds, and unreadable or negative entries are dropped.
    if (configured.isNull())
        return {1000, 3000, 9000};
    QList<int> delays;
    for (const QByteArray& part : configured.split(',')) {
        bool ok = false;
        const int ms = part.trimmed().toInt(&ok);
        if (ok && ms >= 0)
            delays << ms;
    }
    return delays;
}

bool isTransient(int code)
{
    // Positive codes are HTTP statuses, and negative ones are QNetworkReply errors negated, as
    // onFinished stores them.
    if (code == 408 || code == 429 || (code >= 500 && code < 600))
        return true;
    switch (static_cast<QNetworkReply::NetworkError>(-code)) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the stall timeout of an attempt
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

QString retryText(int retry, int of)
{
    return QStringLiteral("连接中断，正在重试（%1/%2）…").arg(retry).arg(of);
}

// Schedules the next attempt after a transient failure; false when none is left.
bool Transfer::retryLater(int httpStatus)
{
    // Retries stop at a cancel, at a lasting failure, or once every delay has been used. With the
    // delays {1000, 3000, 9000}, the third retry waits 9000 ms and a fourth failure returns false.
    if (m_result.code == kCancelled || !isTransient(m_result.code) ||
        m_result.retries >= m_options.retryDelaysMs.size())
        return false;
    int waitMs = m_options.retryDelaysMs.at(m_result.retries);
    if ((httpStatus == 429 || httpStatus == 503) && m_reply) {
        bool ok = false;
        const int seconds = m_reply->rawHeader("Retry-After").trimmed().toInt(&ok);
        // Only a Retry-After given in seconds is read, and it is capped at maxRetryAfterMs. Any
        // other form keeps the configured delay.
        if (ok && seconds >= 0)
            waitMs = int(qMin<qint64>(qint64(seconds) * 1000, m_options.maxRetryAfterMs));
    }
    ++m_result.retries;
    if (m_part) {
        m_part->flush();
        // The next attempt continues from what was written. Without a validator, the server cannot
        // confirm that the file is unchanged, so the part is emptied.
        m_offset = m_part->size();
        if (m_validator.isEmpty())
            restartPart(); // nothing ties the part to the file: it cannot be continued
    }
    // The failure is cleared so the next attempt starts clean, while the retry count is kept.
    m_result.code = 0;
    m_result.errorText.clear();
    m_result.body.clear();
    emit retrying(m_result.retries, int(m_options.retryDelaysMs.size()), waitMs);
    // One single-shot timer is created on the first retry and reused after that. abort() checks it
    // to tell whether the transfer is waiting between attempts.
    if (!m_wait) {
        m_wait = new QTimer(this);
        m_wait->setSingleShot(true);
        connect(m_wait, &QTimer::timeout, this, &Transfer::attempt);
    }
    m_wait->start(waitMs);
    return true;
}

void Transfer::onFinished()
{
    // Bytes still buffered in the reply are taken first, so the size cap and the part file see the
    // whole body.
    onReadyRead();
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int httpStatus = status.isValid() ? status.toInt() : 0;
    // A range answer that did not match starts a fresh attempt at once and does not use up a
    // retry.
    if (m_restart && m_result.code == 0) {
        m_reply->deleteLater();
        m_reply = nullptr;
        restartPart();
        attempt(); // the whole file, without a range
        return;
    }
    // The checks run in order: 304 counts as success with notModified set. Then come HTTP errors,
    // network errors, a non-2xx answer from a non-local address, and finally a body shorter than
    // announced.
    if (m_result.code == 0) {
        if (httpStatus == 304) {
            m_result.notModified = true;
        } else if (httpStatus >= 400) {
            fail(httpStatus, m_reply->errorString());
        } else if (m_reply->error() != QNetworkReply::NoError) {
            fail(-static_cast<int>(m_reply->error()), m_reply->errorString());
        } else if (!m_url.isLocalFile() && (httpStatus < 200 || httpStatus >= 300)) {
            fail(httpStatus > 0 ? httpStatus : -static_cast<int>(QNetworkReply::ProtocolFailure),
                 QStringLiteral("HTTP %1").arg(httpStatus));
        } else if (endedEarly()) {
            // Qt reports a connection closed before the announced length as a success.
            fail(-static_cast<int>(QNetworkReply::RemoteHostClosedError),
                 QStringLiteral("连接在传完之前被关闭"));
        }
    }
    if (retryLater(httpStatus)) {
        m_reply->deleteLater();
        m_reply = nullptr;
        return;
    }
    m_result.ok = m_result.code == 0;
    if (m_part)
        completeFile();
    if (!m_result.ok)
        m_result.body.clear();
    m_reply->deleteLater();
    m_reply = nullptr;
    finish();
}

// The end of a file download: a complete part that passes the check replaces the
// target; a part broken off or cancelled stays for the next try; anything else goes.
void Transfer::completeFile()
{
    const QString part = m_part->fileName();
    const bool flushed = m_part->flush();
    m_part->close();
    m_part.reset();
    // For a failure, the part is kept only when it can be continued. Any other failed part is
    // removed together with its .meta file.
    if (!m_result.ok) {
        // Kept for the next try only when it can be continued: a break or a cancel, and a
        // validator that ties it to the file on the server.
        const bool keep =
            (isTransient(m_result.code) || m_result.code == kCancelled) && !m_validator.isEmpty();
        if (!keep) {
            QFile::remove(part);
            QFile::remove(metaPath(part));
        }
        return;
    }
    if (!flushed) {
        fail(kWriteError, QStringLiteral("无法写入 %1").arg(part));
    } else if (m_options.verify) {
        // The verify callback returns an empty string to accept the part, or the reason it is
        // rejected.
        const QString wrong = m_options.verify(part);
        if (!wrong.isEmpty())
            fail(kVerifyError, wrong);
    }
    // An existing target is removed before the rename takes its place. A failed part is deleted,
    // and the .meta file is removed in every case.
    if (m_result.code == 0 && QFileInfo::exists(m_filePath) && !QFile::remove(m_filePath))
        fail(kWriteError, QStringLiteral("无法替换 %1").arg(m_filePath));
    if (m_result.code == 0 && !QFile::rename(part, m_filePath))
        fail(kWriteError, QStringLiteral("无法写入 %1").arg(m_filePath));
    m_result.ok = m_result.code == 0;
    if (!m_result.ok)
        QFile::remove(part);
    QFile::remove(metaPath(part));
}

void Transfer::finishLater()
{
    // As a transfer that ran: whoever started it is listening by the time it ends.
    QMetaObject::invokeMethod(this, &Transfer::finish, Qt::QueuedConnection);
}

void Transfer::finish()
{
    m_finished = true;
    emit finished();
}

QString certificateProblem(const Result& result)
{
    // Only a failed TLS handshake gives text here, and every other result gives an empty string.
    if (result.code != -static_cast<int>(QNetworkReply::SslHandshakeFailedError))
        return {};
    return QStringLiteral("无法验证库服务器的证书（%1），连接已中止。").arg(result.errorText);
}

QString reason(int code)
{
    // The transfer's own codes are matched before the HTTP ranges. Any other positive value is an
    // HTTP status, and negative values are mapped back to QNetworkReply errors.
    switch (code) {
    case kCancelled:
        return QStringLiteral("已取消");
    case kWriteError:
        return QStringLiteral("无法写入文件");
    case kTooLargeError:
        return QStringLiteral("文件超过大小上限");
    case kNotAFile:
        return QStringLiteral("不是普通文件");
    case kVerifyError:
        return QStringLiteral("校验不符");
    }
    if (code >= 500)
        return QStringLiteral("服务器出错");
    if (code == 404 || code == 410)
        return QStringLiteral("服务器上没有这个文件");
    if (code == 401 || code == 403)
        return QStringLiteral("服务器拒绝访问");
    if (code > 0)
        return QStringLiteral("服务器返回 HTTP %1").arg(code);
    switch (static_cast<QNetworkReply::NetworkError>(-code)) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("服务器拒绝连接");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("连接被服务器关闭");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("无法解析服务器地址");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the stall timeout ends a transfer this way
        return QStringLiteral("连接超时");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("无法验证服务器证书");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("网络不可用");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("代理服务器出错");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("重定向次数过多");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("不安全的重定向");
    case QNetworkReply::ContentAccessDenied:
        return QStringLiteral("没有访问权限");
    case QNetworkReply::ContentNotFoundError:
        return QStringLiteral("找不到文件");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return QStringLiteral("不支持的地址");
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("服务器的回答无法识别");
    default:
        break;
    }
    return QStringLiteral("网络错误");
}

QString errorLine(const Result& result)
{
    return QStringLiteral("错误代码：%1（%2）").arg(result.code).arg(reason(result.code));
}

Result runBlocking(Transfer& transfer)
{
    QEventLoop loop;
    QObject::connect(&transfer, &Transfer::finished, &loop, &QEventLoop::quit);
    transfer.start();
    // The loop runs only if the transfer has not finished already. A failure found in start()
    // arrives through a queued finish, which this loop receives. User input is excluded while it
    // waits.
    if (!transfer.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return transfer.result();
}

} // namespace http
