#include "secret_store.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>

#include <qt6keychain/keychain.h>

namespace stagora {

namespace {
const QString kService = QStringLiteral("Stagora");

// Jobs finish from inside their own signal emission, so they are deleted later.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};
template <typename J>
using JobPtr = std::unique_ptr<J, DeleteLater>;

template <typename J>
JobPtr<J> makeJob(const QString &key)
{
    JobPtr<J> job(new J(kService));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Runs a keychain job to its end and returns its error code (NoError when it succeeded).
QCoro::Task<QKeychain::Error> runJob(QKeychain::Job *job)
{
    // A job without a usable backend may finish inside start(); note that before waiting.
    bool finished = false;
    const auto connection = QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    job->start();
    if (!finished)
        co_await qCoro(job, &QKeychain::Job::finished);
    QObject::disconnect(connection);
    co_return job->error();
}

[[noreturn]] void raise(const char *what, const QString &detail)
{
    throw SecretStoreError(QStringLiteral("Keychain %1 failed: %2").arg(QLatin1String(what), detail));
}
} // namespace

SecretStore &SecretStore::instance()
{
    static const bool memory = qEnvironmentVariable("STAGORA_MEMORY_SECRETS") == u"1";
    if (memory) {
        static MemorySecretStore store;
        return store;
    }
    static SystemSecretStore store;
    return store;
}

QString SecretStore::keyFor(const QString &name, const QString &folder)
{
    const QString path = QDir::isAbsolutePath(folder) ? folder : QFileInfo(folder).absoluteFilePath();
    quint32 hash = 0x811c9dc5u;
    for (const QChar unit : path) {
        hash ^= unit.unicode();
        hash *= 16777619u;
    }
    return QStringLiteral("stagora.%1.%2").arg(name, QString::number(hash, 16));
}

QCoro::Task<std::optional<QString>> SystemSecretStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    const auto error = co_await runJob(job.get());
    if (error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (error != QKeychain::NoError)
        raise("read", job->errorString());
    co_return job->textData();
}

QCoro::Task<void> SystemSecretStore::write(QString key, QString value)
{
    // One write replaces the stored item in place; deleting first would lose the old secret when
    // the write then fails.
    auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    if (co_await runJob(job.get()) != QKeychain::NoError)
        raise("write", job->errorString());
}

QCoro::Task<void> SystemSecretStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    const auto error = co_await runJob(job.get());
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        raise("delete", job->errorString());
}

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    const auto it = values_.constFind(key);
    co_return it == values_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<void> MemorySecretStore::write(QString key, QString value)
{
    values_.insert(key, value);
    co_return;
}

QCoro::Task<void> MemorySecretStore::remove(QString key)
{
    values_.remove(key);
    co_return;
}

} // namespace stagora
