#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

// A small HTTP server on 127.0.0.1 for tests. Each path answers as configured; it can
// also misbehave: stall, close in the middle of the body, or redirect.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    struct Response
    {
        enum class Behaviour
        {
            Normal,
            Stall,
            Hold, // waits for release(), then answers as the route says by then
            CloseMidBody,
            Redirect
        };
        int status = 200;
        QByteArray body;
        Behaviour behaviour = Behaviour::Normal;
        QByteArray location; // for Redirect
        // Resumable files: an ETag, "Range" honoured (206) while "If-Range" matches it.
        QByteArray etag;
        bool ranges = false;
        // The first `cuts` answers close the connection after `cutAfter` body bytes.
        int cuts = 0;
        qint64 cutAfter = 0;
        // The first `failures` answers are this status instead (with Retry-After when set).
        int failures = 0;
        int failureStatus = 503;
        QByteArray retryAfter;
        bool gzip = false;        // the body is sent gzip-compressed when the client accepts it
        bool conditional = false; // 304 when If-None-Match names the ETag
        // Answers that lie, as servers seen in the field do.
        enum class Lie
        {
            None,
            PartialWithoutRange,   // 206 to every request, without Content-Range
            PartialWrongRange,     // 206 to a ranged request, with the range of the whole
            GzipCutShort,          // half of the compressed body, then the end of the answer
            NotModifiedUnasked,    // 304 to every request
            EtagWithCarriageReturn // an ETag holding a CR
        };
        Lie lie = Lie::None;
    };

    HttpServer();
    QString base() const; // "http://127.0.0.1:<port>/"
    quint16 port() const { return m_server.serverPort(); }
    void route(const QString& path, const Response& response) { m_routes.insert(path, response); }
    // Answers the held requests with their routes as they are now.
    void release();
    int held() const { return static_cast<int>(m_held.size()); }
    void serve(const QString& path, const QByteArray& body)
    {
        route(path, Response{200, body, {}, {}});
    }
    int hits(const QString& path) const { return m_hits.value(path); }
    // Body bytes written for the path, all answers together.
    qint64 bytesSent(const QString& path) const { return m_sent.value(path); }
    // The request headers of the last request for the path, lower-case names.
    QHash<QByteArray, QByteArray> lastHeaders(const QString& path) const
    {
        return m_headers.value(path);
    }
    QStringList requested() const { return m_requested; }
    // The most connections that were open at the same time.
    int mostOpenAtOnce() const { return m_mostOpen; }

private:
    void onConnection();
    void answer(class QTcpSocket* socket, const QByteArray& request, bool count = true);

    QTcpServer m_server;
    QHash<QString, Response> m_routes;
    QHash<QString, int> m_hits;
    QHash<QString, qint64> m_sent;
    QHash<QString, QHash<QByteArray, QByteArray>> m_headers;
    QStringList m_requested;
    int m_open = 0;
    int m_mostOpen = 0;
    QList<QPair<QPointer<class QTcpSocket>, QByteArray>> m_held;
};

// An address on 127.0.0.1 where nothing listens.
QString refusedBase();
Q_DECLARE_METATYPE(HttpServer::Response)
