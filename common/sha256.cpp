/*
 * Wraps an OpenSSL EVP context for SHA-256. The constructor creates and initialises it, add feeds
 * bytes in any number of pieces, and digest finishes it, after which it is spent. Context frees
 * the context along with the object.
 */
#include "sha256.h"

#include "errors.h"

#include <openssl/evp.h>

namespace stagora {

struct Sha256::Context {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : context_(std::make_unique<Context>())
{
    if (!context_->ctx || EVP_DigestInit_ex(context_->ctx, EVP_sha256(), nullptr) != 1)
        throw StateError(QStringLiteral("SHA256_UNAVAILABLE"));
}

Sha256::~Sha256() = default;

void Sha256::add(const char *data, qsizetype size)
{
    EVP_DigestUpdate(context_->ctx, data, size_t(size));
}

QByteArray Sha256::digest()
{
    // A SHA-256 digest is always 32 bytes.
    QByteArray out(32, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->ctx, reinterpret_cast<unsigned char *>(out.data()), &length);
    return out;
}

QByteArray Sha256::hash(const QByteArray &bytes)
{
    Sha256 h;
    h.add(bytes);
    return h.digest();
}

QString Sha256::hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(hash(bytes).toHex());
}

} // namespace stagora
