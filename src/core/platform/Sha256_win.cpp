/*
 * CNG build: one algorithm provider, opened on first use and never closed, serves every hash
 * object. State owns one hash handle, which is replaced after each digest so the object can hash
 * again.
 */
#include "core/platform/Sha256.h"

#include <windows.h>

#include <bcrypt.h>

#include <stdexcept>

namespace platform {
namespace {

// One provider for the program's life, opened when first needed.
BCRYPT_ALG_HANDLE provider()
{
    // The static local is set up once, even across threads; if opening throws, the next call tries
    // again.
    static const BCRYPT_ALG_HANDLE handle = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        if (BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0)
            throw std::runtime_error("SHA-256 is not available");
        return opened;
    }();
    return handle;
}

} // namespace

struct Sha256::State
{
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~State()
    {
        if (hash)
            BCryptDestroyHash(hash);
    }
    void start()
    {
        // The finished handle is destroyed before a new one is made, so restarting after hex does
        // not leak it.
        if (hash)
            BCryptDestroyHash(hash);
        hash = nullptr;
        if (BCryptCreateHash(provider(), &hash, nullptr, 0, nullptr, 0, 0) < 0)
            throw std::runtime_error("SHA-256 is not available");
    }
};

Sha256::Sha256() : m(std::make_unique<State>())
{
    m->start();
}

Sha256::~Sha256() = default;

void Sha256::add(const char* data, qint64 size)
{
    // CNG takes at most 4 GiB at once.
    constexpr qint64 kStep = qint64(1) << 30;
    while (size > 0) {
        // Each chunk fits a ULONG: 3 GiB of input goes in as three 1 GiB calls.
        const ULONG now = ULONG(qMin(size, kStep));
        BCryptHashData(m->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data)), now, 0);
        data += now;
        size -= now;
    }
}

QByteArray Sha256::hex()
{
    unsigned char digest[32];
    BCryptFinishHash(m->hash, digest, sizeof digest, 0);
    m->start();
    return QByteArray(reinterpret_cast<const char*>(digest), int(sizeof digest)).toHex();
}

} // namespace platform
