#pragma once

#include "cloud/cloud_workspace.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace stagora::testing {

// A cloud workspace without a service: an account store that opens with a library the test sets,
// pushes that are recorded instead of planned, and switches for sign-in failures, a full file space
// and media usage. It keeps the real workspace's rules for what the controller calls (lazy edits
// only while a store is open, a notification when an edit starts pending, onLibrary awaited while
// the account opens) and emits changed() after every change.
class FakeCloudWorkspace : public CloudWorkspace {
    Q_OBJECT
public:
    explicit FakeCloudWorkspace(QString directory);

    bool hasBackend() const override { return backend_; }
    bool busy() const override { return busy_; }
    bool pending() const override { return bool(pendingSupplier_); }
    std::optional<QString> lastError() const override { return lastError_; }
    bool quotaFull() const override { return quotaFull_; }
    std::optional<CloudMediaUsage> mediaUsage() const override { return mediaUsage_; }
    QString status() const override { return statusText; }
    DeviceProfile profile() const override { return profile_; }

    QCoro::Task<void> login(QString email, QString password) override;
    QCoro::Task<void> restore() override;
    QCoro::Task<void> close() override;
    QCoro::Task<void> logout() override;
    void submitLazy(LibrarySupplier supplier) override;
    QCoro::Task<void> flushPending() override;
    QCoro::Task<void> syncMedia() override;

    // ---- the test plays the service

    // The library the account store holds; handed to onLibrary when the account opens.
    Json storeLibrary;
    // A session kept from an earlier run, which restore() reopens.
    bool storedSession = false;
    // The next login fails with this user message.
    std::optional<QString> loginError;
    // The next restore() fails with this error after notifying.
    std::optional<QString> restoreError;
    QString statusText = QStringLiteral("Cloud: not synced yet");

    // Opens the account store as a sign-in would, without one.
    QCoro::Task<void> openAccount();
    // A sync stopped by a full file space, or a later successful one.
    void setQuotaFull(bool full);
    void setMediaUsage(std::optional<CloudMediaUsage> usage);
    void setProfile(DeviceProfile profile);
    // Hands the store's library to onLibrary as a sync that changed it would.
    QCoro::Task<void> deliverLibrary(Json library);
    // Pushes the pending edit as the 250 ms timer would.
    void push();
    // Holds the workspace in its opening state (a sign-in or restore under way), or ends it.
    void setBusy(bool busy);

    // ---- what the controller did, in order: "login", "restore", "close", "logout", "submitLazy",
    // "flushPending", "syncMedia"
    QStringList calls;
    // Libraries pushed to the store (the suppliers are called only then).
    std::vector<Json> pushed;
    int supplierCalls = 0;
    // The media ids the supplier gave at each media run.
    std::vector<QStringList> mediaRuns;

    // When set, every entry of calls also goes here, prefixed "cloud.", so that a test can see the order
    // of calls across both fakes.
    std::shared_ptr<QStringList> journal;

private:
    void notify() { emit changed(); }
    void note(const QString &call)
    {
        calls << call;
        if (journal)
            *journal << QStringLiteral("cloud.") + call;
    }

    bool backend_ = false;
    bool busy_ = false;
    LibrarySupplier pendingSupplier_;
    std::optional<QString> lastError_;
    bool quotaFull_ = false;
    std::optional<CloudMediaUsage> mediaUsage_;
    DeviceProfile profile_;
};

} // namespace stagora::testing
