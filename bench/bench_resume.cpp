// A 20 MB archive through a link that breaks every 2 MB, against one unbroken transfer:
// total bytes on the wire and time, with resumed downloads and immediate retries.
#include "BenchUtil.h"

#include "core/net/HttpTransfer.h"

#include <QCoreApplication>
#include <QHash>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Serves one file with ranges; when `cutEvery` > 0 each answer stops after that many bytes.
class CuttingServer : public QObject
{
public:
    // Listens on localhost on a port the system picks; every readyRead on a connection is passed
    // to answer, and each socket deletes itself once it disconnects.
    CuttingServer(QByteArray body, qint64 cutEvery) : m_body(std::move(body)), m_cut(cutEvery)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/Lib.zip").arg(m_server.serverPort());
    }
    // Counts only body bytes written, summed over all answers, with headers left out; main reads
    // it after each transfer.
    qint64 sent = 0;

private:
    // The start offset comes from a Range header if there is one: "Range: bytes=2097152-" gives
    // from = 2097152 and a 206 with Content-Range bytes 2097152-20971519/20971520; with no header,
    // or an offset of 0, the answer is a 200 from byte 0.
    void answer(QTcpSocket* socket)
    {
        const QByteArray request = socket->readAll();
        qint64 from = 0;
        const qsizetype at = request.indexOf("Range: bytes=");
        if (at >= 0)
            from = request.mid(at + 13, request.indexOf('-', at) - at - 13).toLongLong();
        const QByteArray part = m_body.mid(from);
        QByteArray head =
            (from > 0 ? "HTTP/1.1 206 X\r\nContent-Range: bytes " + QByteArray::number(from) + '-' +
                            QByteArray::number(m_body.size() - 1) + '/' +
                            QByteArray::number(m_body.size()) + "\r\n"
                      : QByteArray("HTTP/1.1 200 X\r\n")) +
            "ETag: \"b\"\r\nContent-Length: " + QByteArray::number(part.size()) +
            "\r\nConnection: close\r\n\r\n";
        // Content-Length always gives the full remainder, so a cut answer ends short of what it
        // announced; the ETag is the same in every answer.
        const QByteArray body = m_cut > 0 ? part.left(m_cut) : part;
        socket->write(head + body);
        sent += body.size();
        // The disconnect is delayed, by 50 ms for cut answers, after the write, and the QPointer
        // checks that the socket still exists when the timer fires.
        QPointer<QTcpSocket> later(socket);
        QTimer::singleShot(m_cut > 0 ? 50 : 0, socket, [later] {
            if (later)
                later->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QByteArray m_body;
    qint64 m_cut;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // 20 MiB of one repeated byte; with a cut every 2 MiB, the whole body needs ten answers.
    const QByteArray body(20 * 1024 * 1024, 'r');
    QTemporaryDir dir;
    QNetworkAccessManager network;
    http::Options options;
    // The body limit is set above 20 MiB so that it never stops the download.
    options.maxBodyBytes = 64LL * 1024 * 1024;
    // Twelve zero delays allow more attempts than the ten pieces need, with no wait between them.
    options.retryDelaysMs = QList<int>(12, 0); // enough retries, no waiting: the link only
    std::printf("20 MB download, resumed after breaks every 2 MB, against one unbroken transfer\n");
    qint64 sentBroken = 0, sentWhole = 0;
    // Each timed run builds its own server, so sent starts at zero, and removes the earlier file,
    // so the transfer starts from byte 0 and does not resume the last run's download.
    const double broken = bench::medianMs(3, [&] {
        CuttingServer server(body, 2 * 1024 * 1024);
        QFile::remove(dir.filePath(QStringLiteral("Lib.zip")));
        http::Transfer transfer(network, QUrl(server.url()),
                                dir.filePath(QStringLiteral("Lib.zip")), options);
        if (!http::runBlocking(transfer).ok)
            std::printf("  FAILED\n");
        // Only the count from the last of the three runs is kept.
        sentBroken = server.sent;
    });
    const double whole = bench::medianMs(3, [&] {
        CuttingServer server(body, 0);
        QFile::remove(dir.filePath(QStringLiteral("Lib.zip")));
        http::Transfer transfer(network, QUrl(server.url()),
                                dir.filePath(QStringLiteral("Lib.zip")), options);
        if (!http::runBlocking(transfer).ok)
            std::printf("  FAILED\n");
        sentWhole = server.sent;
    });
    bench::report("broken every 2 MB, resumed (10 connections)", broken);
    bench::report("one unbroken transfer", whole);
    // Compares the bytes sent with and without cuts; 1.00x means no byte was sent twice.
    std::printf("  bytes sent: %lld resumed, %lld unbroken (%.2fx)\n",
                static_cast<long long>(sentBroken), static_cast<long long>(sentWhole),
                double(sentBroken) / double(sentWhole));
    std::printf("  time: %.2fx of the unbroken transfer\n", broken / whole);
    return 0;
}
