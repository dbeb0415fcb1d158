/*
 * Makes a fresh Ed25519 key pair and a random 8-byte key id with libsodium, then writes
 * minisign-style public keys and signature files. The public key and each signature are an
 * algorithm tag, the key id and key or signature bytes, encoded in base64. sign() signs the
 * message or its BLAKE2b hash, then signs that signature together with the trusted comment.
 */
#include "support/TestSigner.h"

#include <sodium.h>

namespace testing {

TestSigner::TestSigner()
{
    // libsodium must be initialised before the key generation and random calls below.
    if (sodium_init() < 0)
        qFatal("libsodium cannot start");
    m_public.resize(crypto_sign_PUBLICKEYBYTES);
    m_secret.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(m_public.data()),
                        reinterpret_cast<unsigned char*>(m_secret.data()));
    m_keyId.resize(8);
    randombytes_buf(m_keyId.data(), static_cast<size_t>(m_keyId.size()));
}

QString TestSigner::publicKey() const
{
    // This is "Ed" (2 bytes), the key id (8) and the public key (32): 42 bytes before base64.
    return QString::fromLatin1((QByteArray("Ed") + m_keyId + m_public).toBase64());
}

QByteArray TestSigner::sign(const QByteArray& message, bool prehashed,
                            const QByteArray& trustedComment) const
{
    const auto detached = [this](const QByteArray& bytes) {
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(bytes.constData()),
                             static_cast<unsigned long long>(bytes.size()),
                             reinterpret_cast<const unsigned char*>(m_secret.constData()));
        return signature;
    };
    QByteArray signedBytes = message;
    if (prehashed) {
        // The prehash is an unkeyed BLAKE2b digest of crypto_generichash_BYTES_MAX (64) bytes.
        signedBytes = QByteArray(crypto_generichash_BYTES_MAX, '\0');
        crypto_generichash(reinterpret_cast<unsigned char*>(signedBytes.data()),
                           static_cast<size_t>(signedBytes.size()),
                           reinterpret_cast<const unsigned char*>(message.constData()),
                           static_cast<unsigned long long>(message.size()), nullptr, 0);
    }
    const QByteArray signature = detached(signedBytes);
    // The global signature covers the signature plus the trusted comment, so changing the comment
    // breaks verification.
    const QByteArray global = detached(signature + trustedComment);
    return "untrusted comment: signature from a test key\n" +
           (QByteArray(prehashed ? "ED" : "Ed") + m_keyId + signature).toBase64() +
           "\ntrusted comment: " + trustedComment + "\n" + global.toBase64() + "\n";
}

} // namespace testing
