/*
 * Implements the fake cloud workspace that tests drive in place of a service. Both login and
 * restore end in openAccount, which marks the store open and busy, awaits onLibrary with
 * storeLibrary and, if that fails, closes the store and records a user message before rethrowing.
 * A lazy edit is held as one supplier. It is called only when push runs, whether the test calls
 * push or close, logout or flushPending does, and each push appends its library to pushed. Each
 * state change ends in notify, so observers see changed().
 */
#include "fake_cloud_workspace.h"

#include "common/errors.h"

#include <QPointer>

namespace stagora::testing {
namespace {

// A 768 by 1024 profile, reported until setProfile replaces it.
DeviceProfile firstPreviewDevice()
{
    DeviceProfile::Fields fields;
    fields.width = 768;
    fields.height = 1024;
    return DeviceProfile(fields);
}

Json emptyLibrary()
{
    // With no library set by the test, an opened account hands onLibrary this schema-3 library
    // with empty lists.
    return Json{{"schemaVersion", 3}, {"songs", Json::array()}, {"sets", Json::array()}, {"groups", Json::array()}};
}

} // namespace

FakeCloudWorkspace::FakeCloudWorkspace(QString directory)
    : CloudWorkspace(std::move(directory)), storeLibrary(emptyLibrary()), profile_(firstPreviewDevice())
{
}

QCoro::Task<void> FakeCloudWorkspace::login(QString email, QString password)
{
    Q_UNUSED(email)
    Q_UNUSED(password)
    note(QStringLiteral("login"));
    // Busy is set and the old error cleared before the failure check, so even a failing login
    // first notifies a busy state.
    busy_ = true;
    lastError_.reset();
    notify();
    if (loginError) {
        busy_ = false;
        // std::exchange consumes loginError, so only the next login fails and a second one goes
        // through.
        lastError_ = std::exchange(loginError, std::nullopt);
        notify();
        // Thrown before storedSession is set, so a failed login leaves no session for restore to
        // reopen.
        throw CloudLoginError(*lastError_);
    }
    storedSession = true;
    co_await openAccount();
}

QCoro::Task<void> FakeCloudWorkspace::restore()
{
    note(QStringLiteral("restore"));
    // The call is recorded even when it does nothing: without a directory, with a store open,
    // while busy, or without a stored session.
    if (directory().isEmpty() || backend_ || busy_ || !storedSession)
        co_return;
    if (restoreError) {
        notify();
        // The error is consumed like loginError. Busy and lastError are left as they were.
        throw StateError(*std::exchange(restoreError, std::nullopt));
    }
    co_await openAccount();
}

QCoro::Task<void> FakeCloudWorkspace::openAccount()
{
    // The QPointer tells whether the workspace was destroyed while the hook was awaited; if so, no
    // member is touched afterwards and no error is rethrown.
    QPointer<FakeCloudWorkspace> self(this);
    busy_ = true;
    backend_ = true;
    notify();
    std::exception_ptr failure;
    try {
        // The hook's error is caught so that busy can be cleared and observers notified before it
        // is rethrown.
        if (const LibraryHook &hook = onLibrary())
            co_await hook(storeLibrary);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // A failed opening closes the half-opened store.
        backend_ = false;
        lastError_ = QStringLiteral("Couldn't open the cloud workspace.");
    }
    busy_ = false;
    notify();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> FakeCloudWorkspace::close()
{
    note(QStringLiteral("close"));
    // The pending edit is pushed before the supplier is dropped, so an edit made just before
    // closing still lands in pushed.
    push();
    pendingSupplier_ = nullptr;
    backend_ = false;
    notify();
    co_return;
}

QCoro::Task<void> FakeCloudWorkspace::logout()
{
    note(QStringLiteral("logout"));
    // Pushes only while a store is open. Clearing storedSession makes a later restore do nothing.
    if (backend_)
        push();
    pendingSupplier_ = nullptr;
    storedSession = false;
    backend_ = false;
    mediaUsage_.reset();
    notify();
    co_return;
}

void FakeCloudWorkspace::submitLazy(LibrarySupplier supplier)
{
    // Edits made outside an open store are dropped without being recorded in calls.
    if (!backend_)
        return;
    note(QStringLiteral("submitLazy"));
    // Only the change from nothing pending to pending notifies. Two submitLazy calls give one
    // notification, and a push then calls only the second supplier.
    const bool wasPending = pending();
    pendingSupplier_ = std::move(supplier);
    if (!wasPending)
        notify();
}

QCoro::Task<void> FakeCloudWorkspace::flushPending()
{
    note(QStringLiteral("flushPending"));
    if (!pending())
        co_return;
    push();
}

QCoro::Task<void> FakeCloudWorkspace::syncMedia()
{
    if (!mediaStore() || !mediaIds() || !backend_)
        co_return;
    note(QStringLiteral("syncMedia"));
    // Records the ids the supplier gives at the time of the run.
    mediaRuns.push_back(mediaIds()());
}

void FakeCloudWorkspace::setQuotaFull(bool full)
{
    quotaFull_ = full;
    notify();
}

void FakeCloudWorkspace::setMediaUsage(std::optional<CloudMediaUsage> usage)
{
    mediaUsage_ = std::move(usage);
    notify();
}

void FakeCloudWorkspace::setProfile(DeviceProfile profile)
{
    profile_ = std::move(profile);
    notify();
}

QCoro::Task<void> FakeCloudWorkspace::deliverLibrary(Json library)
{
    // storeLibrary is updated first, so a later reopen hands the same library. Unlike in
    // openAccount, a hook error reaches the caller unchanged.
    storeLibrary = library;
    if (const LibraryHook &hook = onLibrary())
        co_await hook(std::move(library));
}

void FakeCloudWorkspace::push()
{
    if (!pendingSupplier_)
        return;
    ++supplierCalls;
    // std::exchange clears the supplier before calling it, so pending() is already false while it
    // runs.
    pushed.push_back(std::exchange(pendingSupplier_, nullptr)());
    lastError_.reset();
    notify();
}

void FakeCloudWorkspace::setBusy(bool busy)
{
    busy_ = busy;
    notify();
}

} // namespace stagora::testing
