#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace stagora {

// Streaming SHA-256 (OpenSSL).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(const char *data, qsizetype size);
    void add(const QByteArray &bytes) { add(bytes.constData(), bytes.size()); }
    QByteArray digest(); // 32 bytes; the object is spent afterwards

    static QByteArray hash(const QByteArray &bytes);
    // Lower-case hexadecimal of the digest, 64 digits.
    static QString hexOf(const QByteArray &bytes);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

} // namespace stagora
