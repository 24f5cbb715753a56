#pragma once

#include "common/errors.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

namespace stagora {

// A failure of the system keychain (locked, missing, refused).
class SecretStoreError : public Error {
public:
    using Error::Error;
};

// Small secret texts (the trusted-phone list, the cloud session) kept under keys bound to a folder.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Replaces any earlier value.
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removing a missing key is no error.
    virtual QCoro::Task<void> remove(QString key) = 0;

    // The process-wide store: in memory when STAGORA_MEMORY_SECRETS=1, else the system keychain.
    static SecretStore &instance();
    // "stagora." + name + "." + FNV-1a 32 of the UTF-16 units of the folder's absolute path, in
    // lower-case hexadecimal without leading zeros.
    static QString keyFor(const QString &name, const QString &folder);
};

// The Secret Service through QtKeychain, service name "Stagora". Its plain-file fallback stays off:
// a secret is never written to a plain file.
class SystemSecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
};

// Secrets for this run only.
class MemorySecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QHash<QString, QString> values_;
};

} // namespace stagora
