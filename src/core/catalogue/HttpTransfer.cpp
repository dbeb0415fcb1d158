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
        m_file->setDirectWriteFallback(false);
        if (!m_file->open(QIODevice::WriteOnly)) {
            fail(kWriteError, m_file->errorString());
            m_file.reset();
            finishLater();
            return;
        }
    }
    // A folder server hands out regular files only: a pipe or a device would never end.
    if (m_url.isLocalFile()) {
        const QFileInfo local(m_url.toLocalFile());
        if (local.exists() && !local.isFile()) {
            fail(kNotAFile, local.filePath());
            if (m_file)
                m_file->cancelWriting();
            m_file.reset();
            finishLater();
            return;
        }
    }
    QNetworkRequest request(m_url);
    request.setTransferTimeout(m_options.timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    m_reply = m_manager.get(request);
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &Transfer::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &Transfer::progress);
    connect(m_reply, &QNetworkReply::finished, this, &Transfer::onFinished);
}

void Transfer::abort()
{
    if (m_reply && !m_finished) {
        fail(kCancelled, QStringLiteral("已取消"));
        m_reply->abort(); // finishes with OperationCanceledError
    }
}

void Transfer::onReadyRead()
{
    // In bounded pieces: a folder server's reply offers the whole file at once.
    while (m_reply && m_result.code == 0 && m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(256 * 1024);
        if (chunk.isEmpty())
            return;
        m_received += chunk.size();
        if (m_received > m_options.maxBodyBytes) {
            fail(kTooLargeError, QStringLiteral("响应过大"));
            m_reply->abort();
            return;
        }
        if (!m_file) {
            m_result.body += chunk;
            continue;
        }
        if (m_file->write(chunk) != chunk.size()) {
            fail(kWriteError, m_file->errorString());
            m_reply->abort();
        }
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

void Transfer::onFinished()
{
    onReadyRead();
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int httpStatus = status.isValid() ? status.toInt() : 0;
    if (m_result.code == 0) {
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
