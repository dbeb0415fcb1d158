#include "core/net/HttpTransfer.h"

#include "core/verify/Checksums.h"
#include "core/net/GzipStream.h"
#include "core/locallibs/FolderTree.h"
#include "core/platform/FileSystem.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimeZone>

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

// "bytes */200" (the answer to a range past the end) -> 200; -1 when unreadable.
qint64 rangeTotal(const QByteArray& contentRange)
{
    const QByteArray value = contentRange.trimmed();
    const qsizetype slash = value.indexOf('/');
    if (!value.startsWith("bytes ") || slash < 0)
        return -1;
    bool ok = false;
    const qint64 total = value.mid(slash + 1).toLongLong(&ok);
    return ok ? total : -1;
}

// A header value that can be written back into a request and a file of lines.
QByteArray usableValidator(const QByteArray& value)
{
    for (const char c : value) {
        if (c == '\r' || c == '\n' || c == '\0')
            return {};
    }
    return value.trimmed();
}

QDateTime httpDate(const QByteArray& value)
{
    QDateTime date = QLocale::c().toDateTime(QString::fromLatin1(value.trimmed()),
                                             QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    date.setTimeZone(QTimeZone::utc());
    return date;
}

bool hasHeader(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name)
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

void Transfer::start()
{
    // A folder server hands out regular files only: a pipe or a device would never end.
    if (m_url.isLocalFile()) {
        const QFileInfo local(m_url.toLocalFile());
        if (local.exists() && !local.isFile()) {
            fail(kNotAFile, local.filePath());
            finishLater();
            return;
        }
    }
    if (!m_filePath.isEmpty())
        openPart();
    if (m_result.code != 0) {
        finishLater();
        return;
    }
    attempt();
}

// Continues the part a broken or cancelled download left, when it belongs to this
// address and was tied to a validator; otherwise starts it afresh. A part another running
// program is writing is left to it: this run writes a part of its own.
void Transfer::openPart()
{
    QString part = partPath(m_filePath);
    // The program's own folder for downloads, made again when someone deleted it.
    QDir().mkpath(QFileInfo(part).path());
    auto lock = std::make_unique<QLockFile>(part + QStringLiteral(".lock"));
    // A part that is a link or no regular file is never written through or waited on.
    if (foldertree::isLink(part))
        QFile::remove(part);
    const bool plain = !QFileInfo::exists(part) || QFileInfo(part).isFile();
    if (plain && foldertree::takeLock(*lock)) {
        m_partLock = std::move(lock);
    } else {
        m_privatePart = true;
        part = m_filePath + QLatin1Char('.') +
               QString::number(QRandomGenerator::global()->generate(), 16) +
               QStringLiteral(".part");
    }
    QFile meta(metaPath(part));
    QByteArray url, validator;
    if (!m_privatePart && !foldertree::isLink(meta.fileName()) &&
        QFileInfo(meta.fileName()).isFile() && meta.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = meta.read(4096).split('\n');
        url = lines.value(0);
        validator = usableValidator(lines.value(1));
    }
    if (foldertree::isLink(meta.fileName()))
        QFile::remove(meta.fileName());
    const bool resumable = !m_privatePart && !m_url.isLocalFile() && url == m_url.toEncoded() &&
                           !validator.isEmpty();
    m_part = std::make_unique<QFile>(part);
    if (!m_part->open(resumable ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(kWriteError, QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(part),
                                                      m_part->errorString()));
        m_part.reset();
        return;
    }
    m_offset = resumable ? m_part->size() : 0;
    m_validator = resumable ? validator : QByteArray();
    // The bytes an earlier run left are hashed once here; the rest as they arrive.
    m_hash = std::make_unique<platform::Sha256>();
    QFile earlier(part);
    if (m_offset > 0 &&
        (!earlier.open(QIODevice::ReadOnly) || !checksums::addFromDevice(*m_hash, earlier, m_offset)))
        restartPart(); // unreadable: start it over rather than trust it
}

void Transfer::restartPart()
{
    m_part->resize(0);
    m_part->seek(0);
    m_hash = std::make_unique<platform::Sha256>();
    m_offset = 0;
    m_validator.clear();
    QFile::remove(metaPath(m_part->fileName()));
}

// A server whose answer does not continue the part (a 206 without or with another range,
// a range past the end): the part starts over once, as one more attempt; a second time
// the download fails with the reason.
void Transfer::restartOnce(const QString& why)
{
    if (m_restarted) {
        fail(-static_cast<int>(QNetworkReply::ProtocolFailure), why);
        return;
    }
    m_restarted = true;
    ++m_result.retries;
    restartPart();
    attempt();
}

void Transfer::attempt()
{
    m_received = 0;
    m_decoded = 0;
    m_decoder.reset();
    m_restart = false;
    QNetworkRequest request(m_url);
    const qint64 left = m_options.deadline.remainingTime(); // -1: none
    request.setTransferTimeout(
        left < 0 ? m_options.timeoutMs : int(qMax<qint64>(1, qMin<qint64>(m_options.timeoutMs, left))));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    for (const auto& [name, value] : m_options.headers)
        request.setRawHeader(name, value);
    // The program decodes compressed answers itself, so that one cut short is told from a
    // whole one. A file is asked for as it is: its ranges then mean its own bytes.
    if (!hasHeader(m_options.headers, "Accept-Encoding"))
        request.setRawHeader("Accept-Encoding", m_part ? "identity" : "gzip, deflate");
    if (m_part && m_offset > 0) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_offset) + '-');
        request.setRawHeader("If-Range", m_validator);
    }
    m_reply = m_manager.get(request);
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &Transfer::onHeaders);
    connect(m_reply, &QNetworkReply::readyRead, this, &Transfer::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 got, qint64 total) {
        emit progress(m_offset + got, total > 0 ? m_offset + total : -1);
    });
    connect(m_reply, &QNetworkReply::finished, this, &Transfer::onFinished);
}

bool Transfer::endedEarly() const
{
    if (m_url.isLocalFile())
        return false;
    if (m_decoder && !m_decoder->finished())
        return true; // the compressed stream never reached its end
    bool ok = false;
    const qint64 announced = m_reply->rawHeader("Content-Length").toLongLong(&ok);
    return ok && m_received < announced;
}

// The validators of a good answer, for a later conditional request or a continued part:
// only what can be sent back unchanged, and a Last-Modified only when it is strong (the
// answer's Date at least a second later: a file changed within the same second as it was
// served would otherwise look unchanged).
void Transfer::keepValidators()
{
    m_result.etag = usableValidator(m_reply->rawHeader("ETag"));
    m_result.lastModified = usableValidator(m_reply->rawHeader("Last-Modified"));
    if (!m_result.lastModified.isEmpty()) {
        const QDateTime modified = httpDate(m_result.lastModified);
        const QDateTime date = httpDate(m_reply->rawHeader("Date"));
        if (!modified.isValid() || (date.isValid() && modified.secsTo(date) < 1))
            m_result.lastModified.clear();
    }
}

void Transfer::onHeaders()
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_discardBody = m_part && !m_url.isLocalFile() && (status < 200 || status >= 300);
    if (status >= 200 && status < 300)
        keepValidators();
    const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (status >= 200 && status < 300 && !encoding.isEmpty() && encoding != "identity") {
        if (encoding != "gzip" && encoding != "x-gzip" && encoding != "deflate") {
            fail(-static_cast<int>(QNetworkReply::ProtocolFailure),
                 QStringLiteral("服务器使用了不支持的压缩方式：%1").arg(QString::fromLatin1(encoding)));
            m_reply->abort();
            return;
        }
        m_decoder = std::make_unique<GzipStream>();
    }
    if (!m_part || status < 200 || status >= 300)
        return;
    if (status == 206 &&
        (m_decoder || rangeStart(m_reply->rawHeader("Content-Range")) != m_offset)) {
        m_restart = true; // not the continuation of this part
        m_reply->abort();
        return;
    }
    if (status != 206 && m_offset > 0)
        restartPart(); // the whole file again (a changed file, or no ranges): start over
    if (m_offset == 0 && !m_privatePart && !m_decoder) {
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
    fail(kCancelled, QStringLiteral("已取消"));
    if (m_reply) {
        m_reply->abort(); // finishes with OperationCanceledError
    } else if (m_wait) {  // between attempts: the part stays for the next try
        m_wait->stop();
        if (m_part)
            completeFile();
        finishLater();
    }
}

void Transfer::onReadyRead()
{
    // An error page never goes into the part: it would lie in the file, and a later
    // attempt would continue after it.
    if (m_reply && m_discardBody) {
        while (m_reply->bytesAvailable() > 0 && !m_reply->read(256 * 1024).isEmpty()) {
        }
        return;
    }
    // In bounded pieces: a folder server's reply offers the whole file at once.
    while (m_reply && m_result.code == 0 && !m_restart && m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(256 * 1024);
        if (chunk.isEmpty())
            return;
        m_received += chunk.size();
        m_result.bytesFetched += chunk.size();
        QByteArray data = chunk;
        if (m_decoder) {
            bool ok = true;
            data = m_decoder->feed(chunk, &ok);
            if (!ok) {
                fail(-static_cast<int>(QNetworkReply::ProtocolFailure),
                     QStringLiteral("服务器发来的压缩数据已损坏"));
                m_reply->abort();
                return;
            }
        }
        m_decoded += data.size();
        if (m_offset + m_decoded > m_options.maxBodyBytes) {
            fail(kTooLargeError, QStringLiteral("响应过大"));
            m_reply->abort();
            return;
        }
        if (!m_part) {
            m_result.body += data;
            continue;
        }
        if (m_part->write(data) != data.size()) {
            fail(kWriteError, m_part->errorString());
            m_reply->abort();
            return;
        }
        m_hash->add(data);
    }
}

void Transfer::fail(int code, const QString& text)
{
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

QString retryText(int retry, int of, int waitMs, int code)
{
    const QString count = QStringLiteral("（%1/%2）…").arg(retry).arg(of);
    if (code == 429 || code == 503)
        return QStringLiteral("服务器繁忙，%1 秒后重试").arg(qMax(1, (waitMs + 999) / 1000)) + count;
    switch (static_cast<QNetworkReply::NetworkError>(-code)) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("无响应，正在重试") + count;
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("服务器拒绝连接，正在重试") + count;
    default:
        return QStringLiteral("连接中断，正在重试") + count;
    }
}

// Schedules the next attempt after a transient failure; false when none is left.
bool Transfer::retryLater(int httpStatus)
{
    if (m_result.code == kCancelled || !isTransient(m_result.code) ||
        m_result.retries >= m_options.retryDelaysMs.size())
        return false;
    // A refused connection is tried once more, soon: nothing listens there.
    const bool refused =
        m_result.code == -static_cast<int>(QNetworkReply::ConnectionRefusedError);
    if (refused && m_result.retries >= 1)
        return false;
    // Spread at random (half to one and a half times the step), so clients that failed
    // together do not come back together.
    const int step = m_options.retryDelaysMs.at(m_result.retries);
    int waitMs = step / 2 + int(QRandomGenerator::global()->bounded(qMax(1, step)));
    if (refused)
        waitMs = qMin(waitMs, 500);
    if ((httpStatus == 429 || httpStatus == 503) && m_reply) {
        bool ok = false;
        const int seconds = m_reply->rawHeader("Retry-After").trimmed().toInt(&ok);
        if (ok && seconds >= 0)
            waitMs = int(qMin<qint64>(qint64(seconds) * 1000, m_options.maxRetryAfterMs));
    }
    // No retry that would start after the transfer's time is up.
    const qint64 left = m_options.deadline.remainingTime();
    if (left >= 0 && left < waitMs + 1000)
        return false;
    const int failure = m_result.code;
    ++m_result.retries;
    if (m_part) {
        m_part->flush();
        m_offset = m_part->size();
        if (m_validator.isEmpty())
            restartPart(); // nothing ties the part to the file: it cannot be continued
    }
    m_result.code = 0;
    m_result.errorText.clear();
    m_result.body.clear();
    emit retrying(m_result.retries, int(m_options.retryDelaysMs.size()), waitMs, failure);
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
    onReadyRead();
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int httpStatus = status.isValid() ? status.toInt() : 0;
    const bool rangePastEnd = httpStatus == 416 && m_part && m_offset > 0;
    if (m_result.code == 0 && (m_restart || (rangePastEnd && !partIsComplete()))) {
        const QString why = m_restart
                                ? QStringLiteral("服务器返回的分段（Content-Range）与请求的不符")
                                : QStringLiteral("服务器拒绝了续传的范围（HTTP 416）");
        m_reply->deleteLater();
        m_reply = nullptr;
        restartOnce(why); // the whole file, without a range
        if (m_result.code == 0)
            return;
        m_result.ok = false;
        completeFile();
        finish();
        return;
    }
    if (m_result.code == 0 && rangePastEnd) {
        // The part already holds the whole file (a run killed after its last byte).
    } else if (m_result.code == 0) {
        if (httpStatus == 304 && !hasHeader(m_options.headers, "If-None-Match") &&
            !hasHeader(m_options.headers, "If-Modified-Since")) {
            fail(304, QStringLiteral("服务器回答“未修改”，但并没有被这样问过"));
        } else if (httpStatus == 304) {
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

bool Transfer::partIsComplete() const
{
    return m_reply && rangeTotal(m_reply->rawHeader("Content-Range")) == m_offset;
}

// The checked part takes the target's place in one step, so a run reading the target never
// finds it missing. Where the target cannot be replaced (another program holds it open on
// Windows), a target with the same bytes is as good.
void Transfer::replaceTarget(const QString& part)
{
    if (platform::replaceFile(part, m_filePath))
        return;
    if (QFileInfo(m_filePath).isFile() &&
        checksums::sha256OfFile(m_filePath) == checksums::sha256OfFile(part)) {
        QFile::remove(part);
        return;
    }
    fail(kWriteError, QStringLiteral("无法替换 %1（可能正被其他程序使用），请稍后重试")
                          .arg(QDir::toNativeSeparators(m_filePath)));
}

// The end of a file download: a complete part that passes the check replaces the
// target; a part broken off or cancelled stays for the next try; anything else goes.
void Transfer::completeFile()
{
    const QString part = m_part->fileName();
    const bool flushed = m_part->flush();
    if (m_result.ok && flushed) {
        m_result.sha256 = m_hash->hex();
        // The same file, renamed, is the target: the caller can tell it is still this one.
        m_result.fileIdentity = platform::fileIdentity(*m_part);
    }
    m_part->close();
    m_part.reset();
    if (!m_result.ok) {
        // Kept for the next try only when it can be continued: a break or a cancel, and a
        // validator that ties it to the file on the server; a run's own part never is.
        const bool keep = !m_privatePart &&
                          (isTransient(m_result.code) || m_result.code == kCancelled) &&
                          !m_validator.isEmpty();
        if (!keep) {
            QFile::remove(part);
            QFile::remove(metaPath(part));
        } else {
            m_result.keptBytes = QFileInfo(part).size();
        }
        m_partLock.reset();
        return;
    }
    if (!flushed) {
        fail(kWriteError, QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(part)));
    } else if (m_options.verify) {
        const QString wrong = m_options.verify(part, m_result.sha256);
        if (!wrong.isEmpty())
            fail(kVerifyError, wrong);
    }
    if (m_result.code == 0)
        replaceTarget(part);
    m_result.ok = m_result.code == 0;
    if (!m_result.ok) {
        QFile::remove(part);
        m_result.sha256.clear();
        m_result.fileIdentity.clear();
    }
    QFile::remove(metaPath(part));
    m_partLock.reset();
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
    if (result.code != -static_cast<int>(QNetworkReply::SslHandshakeFailedError))
        return {};
    return QStringLiteral("无法验证库服务器的证书（%1），连接已中止。").arg(result.errorText);
}

QString reason(int code)
{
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
    if (!transfer.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return transfer.result();
}

} // namespace http
