/*
 * OpenSSL build: State owns an EVP digest context, which is set up for SHA-256 on construction and
 * again after each digest, so one object can hash several inputs in turn.
 */
#include "core/platform/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace platform {

struct Sha256::State
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
    void start()
    {
        // A failed allocation leaves context null, and that or a failed init throws.
        if (!context || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1)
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
    if (size > 0)
        EVP_DigestUpdate(m->context, data, static_cast<size_t>(size));
}

QByteArray Sha256::hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m->context, digest, &length);
    m->start();
    return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
}

} // namespace platform
