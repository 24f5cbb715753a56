#pragma once

#include "library/library_controller.h"
#include "library/secret_store.h"

#include <QStringList>

namespace stagora {

// The private file operations of the controller that the tests of kept drafts, link state files and
// intake reach directly.
struct LibraryControllerFilesAccess {
    static QCoro::Task<void> saveDraft(LibraryController &controller, Json json)
    {
        return controller.saveDraft(std::move(json));
    }
    static QString draftFolder(const LibraryController &controller) { return controller.draftFolder(); }
    static bool differs(const Song &song, const Song *current) { return LibraryController::differs(song, current); }

    static QCoro::Task<void> loadLinkState(LibraryController &controller) { return controller.loadLinkState(); }
    static QCoro::Task<void> saveLinkTrust(LibraryController &controller) { return controller.saveLinkTrust(); }
    static QCoro::Task<void> saveLinkOutbox(LibraryController &controller, std::optional<LinkOutbox> outbox)
    {
        return controller.saveLinkOutbox(std::move(outbox));
    }
    static QCoro::Task<void> writePrivate(LibraryController &controller, QString file, QString text)
    {
        return controller.writePrivate(std::move(file), std::move(text));
    }
    static QString trustSecret(const QString &file) { return LibraryController::trustSecret(file); }
    static void useSecretStore(LibraryController &controller, SecretStore *store) { controller.secrets_ = store; }
};

namespace testing {

using FilesAccess = LibraryControllerFilesAccess;

// Secrets in memory whose reads and writes can be made to fail as a locked or missing keychain
// would; every key written is noted.
class SwitchableSecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (failReads)
            throw SecretStoreError(QStringLiteral("Keychain read failed: locked"));
        co_return co_await values_.read(std::move(key));
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        if (failWrites)
            throw SecretStoreError(QStringLiteral("Keychain write failed: locked"));
        writtenKeys << key;
        co_await values_.write(std::move(key), std::move(value));
    }
    QCoro::Task<void> remove(QString key) override { co_await values_.remove(std::move(key)); }

    bool failReads = false;
    bool failWrites = false;
    QStringList writtenKeys;

private:
    MemorySecretStore values_;
};

} // namespace testing
} // namespace stagora
