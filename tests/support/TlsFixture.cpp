/*
 * Creates a throwaway certificate authority and a server certificate signed by it by running the
 * openssl command-line tool in the authority's temporary folder, then loads the results into Qt
 * types. HttpsServer takes the certificate and key of a valid TestAuthority and listens on a
 * loopback port the system chooses. It answers each request on its own socket: the catalogue path
 * gets the body and anything else gets a 404. A client that trusts authority() can verify the
 * server under the names given to TestAuthority.
 */
#include "support/TlsFixture.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>

namespace testing {
namespace {

// Runs the tool in `folder` so that its relative file names land there. It is true only when the
// tool exits normally with code 0 within 60 seconds, so a missing tool or a failed step reads as
// false.
bool openssl(const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// An unreadable file yields an empty array, which then loads as a null certificate or key and so
// clears m_valid below.
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TestAuthority::TestAuthority(const QStringList& hostNames)
{
    const QString d = m_dir.path();
    QFile extensions(m_dir.filePath(QStringLiteral("san.ext")));
    if (!extensions.open(QIODevice::WriteOnly))
        return;
    extensions.write("subjectAltName=" + hostNames.join(QLatin1Char(',')).toLatin1() + "\n");
    extensions.close();
    // The three steps must run in this order, and && stops at the first failure: make the
    // self-signed CA, then the server key and request, then sign that request with the CA and the
    // extension file.
    m_valid =
        openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out",
                 "ca.pem", "-subj", "/CN=Corvalen Test CA", "-days", "2"},
                d) &&
        openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out",
                 "server.csr", "-subj", "/CN=test server"},
                d) &&
        openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                 "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "san.ext"},
                d);
    if (!m_valid)
        return;
    m_authority = QSslCertificate(read(m_dir.filePath(QStringLiteral("ca.pem"))));
    m_certificate = QSslCertificate(read(m_dir.filePath(QStringLiteral("server.pem"))));
    m_key = QSslKey(read(m_dir.filePath(QStringLiteral("server.key"))), QSsl::Rsa);
    // Valid only when all three files loaded into non-null objects, not merely when every tool run
    // succeeded.
    m_valid = !m_authority.isNull() && !m_certificate.isNull() && !m_key.isNull();
}

HttpsServer::HttpsServer(const TestAuthority& authority, QByteArray body) : m_body(std::move(body))
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(authority.certificate());
    configuration.setPrivateKey(authority.key());
    // The server asks clients for no certificate; only the client side checks the server.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
    // Port 0 lets the system pick a free port, and base() reports whichever one was chosen.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                const QByteArray request = socket->readAll();
                // Only a read that holds the blank line ending the headers gets an answer.
                if (!request.contains("\r\n\r\n"))
                    return;
                // The trailing space requires the path to be exactly /KU.txt, so /KU.txt.bak or
                // /KU.txt?x get the 404.
                const bool catalogue = request.startsWith("GET /KU.txt ");
                const QByteArray body = catalogue ? m_body : QByteArray("not found");
                socket->write(QByteArray(catalogue ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                              "\r\nContent-Length: " + QByteArray::number(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body);
                // Closing after each answer matches the Connection: close header; the disconnected
                // signal then deletes the socket.
                socket->disconnectFromHost();
            });
        }
    });
}

QString HttpsServer::base() const
{
    return QStringLiteral("https://127.0.0.1:%1/").arg(m_server.serverPort());
}

} // namespace testing
