#pragma once

#include "common/errors.h"
#include "common/json.h"
#include "library/media_store.h"
#include "link/link_server.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace stagora {

// A sign-in that did not succeed; the message is the text shown to the user.
class CloudLoginError : public Error {
public:
    using Error::Error;
};

// The account's file space as the last media run reported it.
class CloudMediaUsage {
public:
    CloudMediaUsage(qint64 usedBytes, qint64 quotaBytes, std::optional<qint64> textBytes, bool full)
        : usedBytes_(usedBytes), quotaBytes_(quotaBytes), textBytes_(textBytes), full_(full)
    {
    }

    qint64 usedBytes() const { return usedBytes_; }
    qint64 quotaBytes() const { return quotaBytes_; } // 0: not limited
    const std::optional<qint64> &textBytes() const { return textBytes_; }
    bool full() const { return full_; } // a file could not be uploaded for lack of space

    bool operator==(const CloudMediaUsage &) const = default;

private:
    qint64 usedBytes_;
    qint64 quotaBytes_;
    std::optional<qint64> textBytes_;
    bool full_;
};

// The cloud account as the library controller sees it: signing in and out, the account's local
// store (the cloud library is open exactly while one is), pending edits, and the hooks through
// which the workspace hands libraries and refused edits to the controller. Listeners hear
// changed() after every change of its state. Everything runs on the UI event loop.
class CloudWorkspace : public QObject {
    Q_OBJECT
public:
    using LibraryHook = std::function<QCoro::Task<void>(Json library)>;
    using MediaIdsSupplier = std::function<QStringList()>;

    // directory: the application folder; the account files lie in its folder "cloud".
    explicit CloudWorkspace(QString directory, QObject *parent = nullptr)
        : QObject(parent), directory_(std::move(directory))
    {
    }
    ~CloudWorkspace() override;

    const QString &directory() const { return directory_; }

    // An account store is open (the workspace's backend is set).
    virtual bool hasBackend() const = 0;
    // A sign-in or the opening of the account store is under way.
    virtual bool busy() const = 0;
    // An edit is being pushed, waits to be pushed, or a push is scheduled.
    virtual bool pending() const = 0;
    // The last message for the user; cleared by a successful push or sync.
    virtual std::optional<QString> lastError() const = 0;
    // The last sync stopped because the account's file space is full.
    virtual bool quotaFull() const = 0;
    virtual std::optional<CloudMediaUsage> mediaUsage() const = 0;
    // The status line: opening, not signed in, syncing, not synced yet, or synced at a time.
    virtual QString status() const = 0;
    // The chosen preview device's screen.
    virtual DeviceProfile profile() const = 0;

    // Signs in and opens the account's library; fails with CloudLoginError or the store's error.
    virtual QCoro::Task<void> login(QString email, QString password) = 0;
    // Reopens a stored session at start-up; nothing when there is none.
    virtual QCoro::Task<void> restore() = 0;
    // Pushes a pending edit and closes the store; the session stays stored.
    virtual QCoro::Task<void> close() = 0;
    // Pushes, syncs a last time, signs out and deletes the account's local data.
    virtual QCoro::Task<void> logout() = 0;
    // The newest edit; ignored while no account store is open.
    virtual void submitLazy(LibrarySupplier supplier) = 0;
    // Pushes a pending edit now, waiting at most 30 s for a running push first.
    virtual QCoro::Task<void> flushPending() = 0;
    // Exchanges media files with the cloud; one run at a time, failures swallowed.
    virtual QCoro::Task<void> syncMedia() = 0;

    // What the controller hands over.
    const std::optional<MediaStore> &mediaStore() const { return mediaStore_; }
    void setMediaStore(std::optional<MediaStore> store) { mediaStore_ = std::move(store); }
    const MediaIdsSupplier &mediaIds() const { return mediaIds_; }
    void setMediaIds(MediaIdsSupplier supplier) { mediaIds_ = std::move(supplier); }
    const LibraryHook &onLibrary() const { return onLibrary_; }
    void setOnLibrary(LibraryHook hook) { onLibrary_ = std::move(hook); }
    const LibraryHook &onDraft() const { return onDraft_; }
    void setOnDraft(LibraryHook hook) { onDraft_ = std::move(hook); }

signals:
    void changed();

private:
    QString directory_;
    std::optional<MediaStore> mediaStore_;
    MediaIdsSupplier mediaIds_;
    LibraryHook onLibrary_;
    LibraryHook onDraft_;
};

} // namespace stagora
