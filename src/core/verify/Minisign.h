#pragma once

#include <QByteArray>
#include <QString>

// Signatures in the format of the minisign tool (Ed25519, optionally over the BLAKE2b-512
// hash of the file), so operators sign with a standard tool and anyone can check with
// "minisign -V". The cryptography is libsodium's.
namespace minisign {

struct Verdict
{
    bool ok = false;
    QString error; // why the signature was refused
};

// True when `key` is a usable public key: the base64 line of a minisign public key file
// ("RW..."), or the whole file.
bool isPublicKey(const QString& key);

// Checks `signatureFile` (the content of a .minisig file) for `message` against `publicKey`,
// including the signature over its trusted comment.
Verdict verify(const QByteArray& message, const QByteArray& signatureFile,
               const QString& publicKey);

} // namespace minisign
