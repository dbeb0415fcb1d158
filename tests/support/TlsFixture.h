#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QString>
#include <QTemporaryDir>

// A certificate authority made by the test (with the openssl tool) and an HTTPS server on
// 127.0.0.1 that serves one body as KU.txt and nothing else.
namespace testing {

class TestAuthority
{
public:
    // `hostNames` go into the server certificate ("IP:127.0.0.1", "DNS:localhost").
    explicit TestAuthority(const QStringList& hostNames);
    bool isValid() const { return m_valid; }
    QSslCertificate authority() const { return m_authority; }
    QSslCertificate certificate() const { return m_certificate; }
    QSslKey key() const { return m_key; }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
    QSslCertificate m_authority;
    QSslCertificate m_certificate;
    QSslKey m_key;
};

class HttpsServer : public QObject
{
    Q_OBJECT
public:
    HttpsServer(const TestAuthority& authority, QByteArray body);
    QString base() const; // "https://127.0.0.1:<port>/"

private:
    QSslServer m_server;
    QByteArray m_body;
};

} // namespace testing
