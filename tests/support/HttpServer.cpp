#include "support/HttpServer.h"

#include <QTcpSocket>
#include <QUrl>

HttpServer::HttpServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::onConnection);
}

QString HttpServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(port());
}

void HttpServer::onConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto* buffer = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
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
    const auto held = std::exchange(m_held, {});
    for (const auto& [socket, request] : held) {
        if (socket)
            answer(socket, request, false);
    }
}

void HttpServer::answer(QTcpSocket* socket, const QByteArray& request, bool count)
{
    const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = QUrl::fromPercentEncoding(first.value(1));
    if (count) {
        m_requested << path;
        m_hits[path] += 1;
    }
    const auto found = m_routes.constFind(path);
    const Response response =
        found != m_routes.constEnd() ? *found : Response{404, "not found", {}, {}};

    using Behaviour = Response::Behaviour;
    if (response.behaviour == Behaviour::Stall)
        return; // never answers; the client's timeout must end it
    if (response.behaviour == Behaviour::Hold) {
        m_held.append({socket, request});
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
    if (response.behaviour == Behaviour::Redirect)
        head += "Location: " + response.location + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) +
            "\r\nConnection: close\r\n\r\n";
    socket->write(head);
    if (response.behaviour == Behaviour::CloseMidBody) {
        socket->write(response.body.left(response.body.size() / 2));
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    socket->write(response.body);
    socket->disconnectFromHost();
}

QString refusedBase()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}
