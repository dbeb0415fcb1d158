/*
 * Runs a scripted HTTP/1.1 server for tests on a loopback port chosen by the system. Each
 * connection buffers bytes until the header block ends, then answer() parses the request line and
 * headers, records them and looks up the route for the path. The route decides the reply, in this
 * order: stall, hold, a forced failure, one of the lies, a conditional 304, ranges, gzip, and then
 * a full, cut or half body. The failure and cut counters are decremented in the stored route, so
 * they apply only to the first answers. release() answers held requests later without counting
 * them a second time.
 */
#include "support/HttpServer.h"

#include "support/ZipMaker.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

HttpServer::HttpServer()
{
    // Port 0 lets the system pick a free port, and port() reads it back from the server.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::onConnection);
}

QString HttpServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(port());
}

void HttpServer::onConnection()
{
    // One newConnection signal can stand for several sockets, so the loop drains all of them.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Each socket gets its own buffer on the heap, which only the disconnected handler
        // deletes.
        auto* buffer = new QByteArray;
        // m_open counts sockets open now and m_mostOpen keeps the high mark: three overlapping
        // requests leave it at 3 even after all of them close.
        m_mostOpen = qMax(m_mostOpen, ++m_open);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, buffer] {
            --m_open;
            delete buffer;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Only the end of the headers is awaited, so any request body is ignored. The buffer
            // is cleared so that a later request on the same socket starts fresh.
            if (buffer->contains("\r\n\r\n")) {
                const QByteArray request = *buffer;
                buffer->clear();
                answer(socket, request);
            }
        });
    }
}

void HttpServer::release()
{
    // m_held is emptied before the loop, so a route that is still Hold appends to a fresh list
    // instead of the one being walked.
    const auto held = std::exchange(m_held, {});
    for (const auto& [socket, request] : held) {
        // The QPointer is null when the socket has already been deleted after its client went
        // away.
        if (socket)
            answer(socket, request, false);
    }
}

void HttpServer::answer(QTcpSocket* socket, const QByteArray& request, bool count)
{
    // "GET /a%20b HTTP/1.1" splits at spaces into three parts. The second part is decoded to "/a
    // b", and a request line without one gives an empty path.
    const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = QUrl::fromPercentEncoding(first.value(1));
    if (count) {
        m_requested << path;
        m_hits[path] += 1;
    }
    QHash<QByteArray, QByteArray> headers;
    // mid(1) skips the request line, and trimming drops the '\r' left by splitting on '\n'. Lines
    // with no name before the colon are skipped.
    for (const QByteArray& line : request.left(request.indexOf("\r\n\r\n")).split('\n').mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // Only counted requests are recorded, and each one overwrites the headers kept for its path.
    if (count)
        m_headers.insert(path, headers);
    const auto found = m_routes.find(path);
    // The route is copied, but `found` is kept so that the counters can be decremented in the
    // stored route. An unknown path gets 404 with no failures or cuts.
    Response response = found != m_routes.end() ? *found : Response{404, "not found", {}, {}};

    using Behaviour = Response::Behaviour;
    if (response.behaviour == Behaviour::Stall)
        return; // never answers; the client's timeout must end it
    if (response.behaviour == Behaviour::Hold) {
        // Nothing is sent and the socket stays open; release() answers with whatever the route
        // says by then.
        m_held.append({socket, request});
        return;
    }
    // Only body bytes are added to m_sent. Every answer sent this way closes the connection after
    // flushing.
    const auto send = [&](const QByteArray& head, const QByteArray& body) {
        socket->write(head);
        socket->write(body);
        m_sent[path] += body.size();
        socket->flush();
        socket->disconnectFromHost();
    };
    // Failures come before every other rule: with failures = 2, the first two requests get
    // failureStatus and the third is answered normally.
    if (response.failures > 0 && found != m_routes.end()) {
        --found->failures;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.failureStatus) + " X\r\n";
        if (!response.retryAfter.isEmpty())
            head += "Retry-After: " + response.retryAfter + "\r\n";
        // The four-byte body "busy" matches the Content-Length of 4.
        send(head + "Content-Length: 4\r\nConnection: close\r\n\r\n", "busy");
        return;
    }
    using Lie = Response::Lie;
    // This 304 is sent whatever the request asked, and it carries no ETag.
    if (response.lie == Lie::NotModifiedUnasked) {
        send("HTTP/1.1 304 X\r\nConnection: close\r\n\r\n", {});
        return;
    }
    int status = response.status;
    QByteArray body = response.body;
    QByteArray extra;
    // The ETag goes into `extra`, so the 304 and 206 answers below carry it too.
    if (response.lie == Lie::EtagWithCarriageReturn)
        extra += "ETag: \"a\rb\"\r\n";
    else if (!response.etag.isEmpty())
        extra += "ETag: " + response.etag + "\r\n";
    // If-None-Match is compared byte for byte with the configured ETag, quotes included.
    if (response.conditional && headers.value("if-none-match") == response.etag) {
        send("HTTP/1.1 304 X\r\n" + extra + "Connection: close\r\n\r\n", {});
        return;
    }
    // For "bytes=400-", mid(6, 10 - 6) takes "400" as the start. Any end of the range is never
    // read.
    const QByteArray range = headers.value("range");
    if (response.lie == Lie::PartialWithoutRange) {
        status = 206;
        // For a 1000-byte body and "bytes=100-", 900 bytes go out as 206 with no Content-Range.
        // With no Range header, the parsed start is 0 and the whole body goes out.
        body = response.body.mid(range.mid(6, range.indexOf('-') - 6).toLongLong());
    } else if (response.lie == Lie::PartialWrongRange && range.startsWith("bytes=")) {
        // The whole body is sent as 206, claiming "bytes 0-999/1000" for a 1000-byte body,
        // whatever range was asked.
        status = 206;
        extra += "Content-Range: bytes 0-" + QByteArray::number(response.body.size() - 1) + '/' +
                 QByteArray::number(response.body.size()) + "\r\n";
    } else if (response.ranges && range.startsWith("bytes=") &&
               headers.value("if-range") == response.etag &&
               range.mid(6, range.indexOf('-') - 6).toLongLong() >= response.body.size()) {
        // A range past the end, as web servers answer it: with an error page.
        const QByteArray page = "<html><head><title>416 Requested Range Not Satisfiable</title>"
                                "</head><body>416</body></html>\r\n";
        send("HTTP/1.1 416 X\r\n" + extra + "Content-Range: bytes */" +
                 QByteArray::number(response.body.size()) + "\r\nContent-Type: text/html\r\n" +
                 "Content-Length: " + QByteArray::number(page.size()) +
                 "\r\nConnection: close\r\n\r\n",
             page);
        return;
    } else if (response.ranges && range.startsWith("bytes=") &&
        headers.value("if-range") == response.etag) {
        // For a 1000-byte body and "bytes=400-", the answer is 206 with "bytes 400-999/1000" and
        // the last 600 bytes.
        const qint64 from = range.mid(6, range.indexOf('-') - 6).toLongLong();
        status = 206;
        extra += "Content-Range: bytes " + QByteArray::number(from) + '-' +
                 QByteArray::number(response.body.size() - 1) + '/' +
                 QByteArray::number(response.body.size()) + "\r\n";
        body = response.body.mid(from);
    }
    // Compression runs after the range is cut, so ranges count uncompressed bytes, while
    // Content-Length below counts compressed ones.
    if (response.gzip && headers.value("accept-encoding").contains("gzip")) {
        body = zipmaker::gzip(body);
        extra += "Content-Encoding: gzip\r\n";
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n" + extra;
    // The Location header is added to whatever status the route gives.
    if (response.behaviour == Behaviour::Redirect)
        head += "Location: " + response.location + "\r\n";
    // This applies only when gzip was actually used; with no length, the close tells the client
    // where the answer ends.
    if (response.lie == Lie::GzipCutShort && extra.contains("Content-Encoding")) {
        // No length: the end of the connection is the end of the answer.
        send(head + "Connection: close\r\n\r\n", body.left(body.size() / 2));
        return;
    }
    // The length is always that of the full body, so the cut and half-body answers below arrive
    // short of it.
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    // With cuts = 1 and cutAfter = 100, the first answer stops after 100 body bytes and the next
    // one is complete.
    if (response.cuts > 0 && found != m_routes.end()) {
        --found->cuts;
        // A connection that breaks after some bytes: closed a moment after they went out,
        // once the client has read them (Qt resends a request whose answer it closed
        // before reading any of the body).
        socket->write(head);
        socket->write(body.left(response.cutAfter));
        // cutAfter may exceed the body size, so the count is capped at the bytes actually written.
        m_sent[path] += qMin<qint64>(body.size(), response.cutAfter);
        socket->flush();
        // The socket may be deleted by its disconnected handler before the 150 ms pass; the
        // QPointer and the timer's socket context cover that.
        QPointer<QTcpSocket> later(socket);
        QTimer::singleShot(150, socket, [later] {
            if (later)
                later->disconnectFromHost();
        });
        return;
    }
    // Half the body is sent under the full Content-Length, then the connection closes.
    if (response.behaviour == Behaviour::CloseMidBody) {
        send(head, body.left(body.size() / 2));
        return;
    }
    send(head, body);
}

QString refusedBase()
{
    // The port comes from a listener that is closed right away, so at that moment nothing listens
    // on it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}
