#pragma once

#include <QByteArray>

#include <memory>

// SHA-256 through the system's cryptography, which uses the processor's SHA instructions
// where it has them (OpenSSL's libcrypto; on Windows, CNG): an archive is hashed at the
// speed of the disk, several times faster than a portable implementation.
namespace platform {

class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const char* data, qint64 size);
    void add(const QByteArray& bytes) { add(bytes.constData(), bytes.size()); }
    // The digest of everything added, as lower-case hex; the hash starts again after it.
    QByteArray hex();

private:
    struct State;
    std::unique_ptr<State> m;
};

} // namespace platform
