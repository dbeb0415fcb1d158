/*
 * Checks signatures in the minisign format using libsodium. decodeKey extracts the base64 payload
 * from a key string, and both isPublicKey and verify require that payload to be a 42-byte blob
 * tagged "Ed". verify first parses the four-line signature file, then checks the file signature
 * (over the raw bytes or their BLAKE2b hash), and last checks the global signature over the
 * trusted comment. verify starts libsodium itself through sodiumReady, so callers need no setup
 * step.
 */
#include "core/verify/Minisign.h"

#include <QList>

#include <sodium.h>

namespace minisign {
namespace {

// Keys and signatures both start with a 2-byte algorithm tag and an 8-byte key id, followed by the
// Ed25519 material. That gives 2+8+32 = 42 bytes for a public key and 2+8+64 = 74 for a signature.
constexpr int kKeyIdBytes = 8;
constexpr qsizetype kPublicKeyBytes = 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES;
constexpr qsizetype kSignatureBytes = 2 + kKeyIdBytes + crypto_sign_BYTES;

bool sodiumReady()
{
    // Being a function-local static, this runs sodium_init only once. sodium_init returns 0 or 1
    // on success and -1 on failure, which is why the test is >= 0.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The base64 payload: the key line itself, or the line after a comment in a key file.
QByteArray decodeKey(const QString& key)
{
    // Only the first line that is neither blank nor an untrusted comment gets decoded. If that
    // line is not valid base64 the result is empty, and later lines are not tried.
    for (const QString& line : key.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("untrusted comment:")))
            continue;
        const auto decoded = QByteArray::fromBase64Encoding(
            trimmed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? *decoded : QByteArray();
    }
    return {};
}

Verdict refuse(const QString& text)
{
    return Verdict{false, text};
}

} // namespace

bool isPublicKey(const QString& key)
{
    const QByteArray raw = decodeKey(key);
    return raw.size() == kPublicKeyBytes && raw.startsWith("Ed");
}

Verdict verify(const QByteArray& message, const QByteArray& signatureFile, const QString& publicKey)
{
    if (!sodiumReady())
        return refuse(QStringLiteral("无法初始化签名校验"));
    const QByteArray key = decodeKey(publicKey);
    if (key.size() != kPublicKeyBytes || !key.startsWith("Ed"))
        return refuse(QStringLiteral("配置的公钥格式不正确"));

    // The tool reads each line up to its line break (a CR before it goes too) and signs
    // the trusted comment exactly as it stands, blanks included; the base64 lines may
    // carry blanks around them.
    QList<QByteArray> lines = signatureFile.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].endsWith('\r'))
            lines[i].chop(1);
        if (i != 2)
            lines[i] = lines[i].trimmed();
    }
    // A file that ends in a newline splits into an extra empty element, so it still has four
    // lines. Fewer than four means a required line is missing.
    if (lines.size() < 4 || !lines[0].startsWith("untrusted comment:") ||
        !lines[2].startsWith("trusted comment: "))
        return refuse(QStringLiteral("签名文件格式不正确"));
    const auto signatureDecoded =
        QByteArray::fromBase64Encoding(lines[1], QByteArray::AbortOnBase64DecodingErrors);
    const auto globalDecoded =
        QByteArray::fromBase64Encoding(lines[3], QByteArray::AbortOnBase64DecodingErrors);
    if (!signatureDecoded || !globalDecoded)
        return refuse(QStringLiteral("签名文件格式不正确"));
    const QByteArray* signature = &*signatureDecoded;
    const QByteArray* global = &*globalDecoded;
    // A signature line that decodes to 73 bytes, for example, is refused here, before any offset
    // into the data is taken.
    if (signature->size() != kSignatureBytes || global->size() != crypto_sign_BYTES)
        return refuse(QStringLiteral("签名文件格式不正确"));

    const QByteArray algorithm = signature->left(2);
    // "Ed" means the file bytes themselves were signed and "ED" means their hash was; any other
    // tag is refused.
    if (algorithm != "Ed" && algorithm != "ED")
        return refuse(QStringLiteral("签名算法不受支持"));
    // Bytes 2 to 9 of both blobs are the key id. A mismatch is reported before any cryptographic
    // work is done.
    if (signature->mid(2, kKeyIdBytes) != key.mid(2, kKeyIdBytes))
        return refuse(QStringLiteral("签名不是用配置的公钥对应的私钥做的"));

    const auto* pk = reinterpret_cast<const unsigned char*>(key.constData() + 2 + kKeyIdBytes);
    const auto* sig =
        reinterpret_cast<const unsigned char*>(signature->constData() + 2 + kKeyIdBytes);
    QByteArray signedBytes = message;
    if (algorithm == "ED") { // prehashed: the signature covers BLAKE2b-512 of the file
        signedBytes = QByteArray(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
        crypto_generichash(reinterpret_cast<unsigned char*>(signedBytes.data()),
                           static_cast<size_t>(signedBytes.size()),
                           reinterpret_cast<const unsigned char*>(message.constData()),
                           static_cast<unsigned long long>(message.size()), nullptr, 0);
    }
    if (crypto_sign_verify_detached(sig,
                                    reinterpret_cast<const unsigned char*>(signedBytes.constData()),
                                    static_cast<unsigned long long>(signedBytes.size()), pk) != 0)
        return refuse(QStringLiteral("签名与内容不符"));

    // The trusted comment is signed too, together with the signature itself.
    const QByteArray comment = lines[2].mid(int(sizeof("trusted comment: ")) - 1);
    // The global signature covers the 64 raw signature bytes followed by the comment, so neither
    // can be swapped for another without failing this check.
    const QByteArray globalMessage = signature->mid(2 + kKeyIdBytes) + comment;
    if (crypto_sign_verify_detached(
            reinterpret_cast<const unsigned char*>(global->constData()),
            reinterpret_cast<const unsigned char*>(globalMessage.constData()),
            static_cast<unsigned long long>(globalMessage.size()), pk) != 0)
        return refuse(QStringLiteral("签名中的可信注释已被改动"));
    return Verdict{true, {}};
}

} // namespace minisign
