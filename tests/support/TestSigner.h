#pragma once

#include <QByteArray>
#include <QString>

// A minisign key pair made by the test with libsodium, writing signature files in the
// format of the minisign tool, so the verification is tested on every platform (the tool
// itself is used too where it is installed).
namespace testing {

class TestSigner
{
public:
    TestSigner();
    // The base64 line of the public key file ("RW...").
    QString publicKey() const;
    // A .minisig file for `message`; prehashed ("ED") as minisign 0.11 makes by default.
    QByteArray sign(const QByteArray& message, bool prehashed = true,
                    const QByteArray& trustedComment = "timestamp:1767268800") const;

private:
    QByteArray m_keyId;
    QByteArray m_public;
    QByteArray m_secret;
};

} // namespace testing
