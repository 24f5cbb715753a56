/*
 * Implements the fake link server, in which the test acts as the phone and the controller calls
 * the DesktopLinkServer overrides. A session's library moves through four stages: a lazy supplier,
 * materialized into desired, sent into in-flight, then acknowledged into base. Both stop and
 * endSession clear all session state. Before it does, stop saves the newest unsent library as a
 * draft through onSaveDraft. flushOutbox turns pending edits into an outbox for the session phone,
 * and media requests and sends need a connected session on protocol 5 or later with a well-formed
 * id.
 */
#include "fake_link_server.h"

#include "common/clock.h"
#include "common/errors.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace stagora::testing {
namespace {

bool looksLikeMediaId(const QString &id)
{
    // The id must be 64 lowercase hex characters, a dot, then one to five lowercase letters or
    // digits; uppercase hex fails.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}\\.[a-z0-9]{1,5}$"));
    return pattern.match(id).hasMatch();
}

} // namespace

FakeLinkServer::FakeLinkServer()
{
    // A fresh identity, as a real server makes one at construction.
    QByteArray token(32, Qt::Uninitialized);
    // Fills eight 32-bit words for 32 bytes, which give a 43-character base64url id without
    // padding.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(token.data()), token.size() / 4);
    desktopId_ = QString::fromLatin1(token.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QCoro::Task<void> FakeLinkServer::start()
{
    note(QStringLiteral("start"));
    // A second start while listening is recorded but changes nothing and leaves any queued start
    // failure in place.
    if (server_)
        co_return;
    if (startFailure_)
        throw StateError(*std::exchange(startFailure_, std::nullopt));
    // Starting clears an issue kept by an earlier stop(keepError).
    issue_.reset();
    server_ = true;
    status_ = LinkStatus::waiting;
    notify();
}

QCoro::Task<void> FakeLinkServer::stop(bool keepError)
{
    note(keepError ? QStringLiteral("stop(keepError)") : QStringLiteral("stop"));
    // The supplier is called here, so an edit that was never materialized is still saved as a
    // draft.
    if (lazy_)
        materialize();
    // desired is newer than in-flight, so it wins when both exist.
    const std::optional<Json> unsent = desired_ ? desired_ : inFlight_;
    if (unsent) {
        savedDrafts.push_back(*unsent);
        if (const LibraryHook &hook = onSaveDraft())
            co_await hook(*unsent);
        // closedDraftKept is set only with keepError, only when a draft was saved, and never over
        // an existing issue.
        if (keepError && !issue_)
            issue_ = LinkIssue(LinkIssueCode::closedDraftKept);
    }
    base_.reset();
    desired_.reset();
    inFlight_.reset();
    lazy_ = nullptr;
    profile_.reset();
    connected_ = false;
    away_ = false;
    protocol_.reset();
    sessionPhoneId_.reset();
    requestedThisSession_.clear();
    server_ = false;
    status_ = LinkStatus::idle;
    if (!keepError)
        issue_.reset();
    notify();
}

void FakeLinkServer::submitLazy(LibrarySupplier supplier)
{
    // Edits need a base library and a session that is connected or away; otherwise they are
    // dropped without being recorded.
    if (!base_ || !(connected_ || away_))
        return;
    note(QStringLiteral("submitLazy"));
    const bool wasPending = editsPending();
    lazy_ = std::move(supplier);
    if (!wasPending)
        notify();
}

QCoro::Task<void> FakeLinkServer::flushOutbox()
{
    note(QStringLiteral("flushOutbox"));
    // Needs pending edits, a session phone and a base; otherwise only the call is recorded.
    if (!editsPending() || !sessionPhoneId_ || !base_)
        co_return;
    if (lazy_)
        materialize();
    // The real server encodes the change list from the base to the pending library; one change
    // stands for it here.
    Json changes = Json::array();
    changes.push_back(Json{{"t", "songs"}, {"k", "pending"}, {"v", nullptr}});
    // Replaces the previous outbox, stamped with the clock's current local time.
    outbox_ = LinkOutbox(*sessionPhoneId_, changes, Clock::instance().now().toLocal());
    savedOutboxes.push_back(outbox_);
    if (const SaveOutboxHook &hook = onSaveOutbox())
        co_await hook(outbox_);
}

std::optional<TrustedPhone> FakeLinkServer::sessionPhone() const
{
    if (!sessionPhoneId_)
        return std::nullopt;
    // A session phone that is not among the trusted phones gives nullopt.
    for (const TrustedPhone &phone : phones_) {
        if (phone.id() == *sessionPhoneId_)
            return phone;
    }
    return std::nullopt;
}

void FakeLinkServer::requestMedia(const QString &id)
{
    // A missing protocol counts as 0. Each id is requested at most once per session, because stop
    // and endSession clear requestedThisSession_ while requestedMedia keeps every request.
    if (!connected_ || protocol_.value_or(0) < 5 || !looksLikeMediaId(id) || requestedThisSession_.contains(id))
        return;
    requestedThisSession_.insert(id);
    requestedMedia << id;
}

QCoro::Task<void> FakeLinkServer::sendMedia(QString id)
{
    if (!connected_ || protocol_.value_or(0) < 5 || !looksLikeMediaId(id))
        co_return;
    // Without a readMedia hook, or when it yields no bytes, nothing is recorded as sent.
    if (const ReadMediaHook &read = readMedia()) {
        const std::optional<QByteArray> bytes = co_await read(id);
        if (bytes)
            sentMedia << id;
    }
}

void FakeLinkServer::connectPhone(const QString &phoneId, int protocol)
{
    // Nothing checks that the server is listening. Connecting also clears a manual stop.
    connected_ = true;
    away_ = false;
    manualStop_ = false;
    protocol_ = protocol;
    sessionPhoneId_ = phoneId;
    status_ = LinkStatus::connected;
    notify();
}

void FakeLinkServer::reportProfile(DeviceProfile profile)
{
    profile_ = std::move(profile);
    notify();
}

QCoro::Task<void> FakeLinkServer::deliverLibrary(Json library)
{
    base_ = library;
    if (const LibraryHook &hook = onReceiveLibrary())
        co_await hook(std::move(library));
}

void FakeLinkServer::goAway()
{
    connected_ = false;
    away_ = true;
    // The status depends on whether edits are pending at the moment the connection drops.
    status_ = editsPending() ? LinkStatus::awayWithEdits : LinkStatus::away;
    notify();
}

void FakeLinkServer::comeBack()
{
    connected_ = true;
    away_ = false;
    status_ = LinkStatus::connected;
    notify();
}

void FakeLinkServer::endSession()
{
    connected_ = false;
    away_ = false;
    base_.reset();
    desired_.reset();
    inFlight_.reset();
    lazy_ = nullptr;
    profile_.reset();
    protocol_.reset();
    sessionPhoneId_.reset();
    requestedThisSession_.clear();
    // The status returns to waiting if the server still listens.
    status_ = server_ ? LinkStatus::waiting : LinkStatus::idle;
    notify();
}

void FakeLinkServer::materialize()
{
    if (!lazy_)
        return;
    ++supplierCalls;
    // The supplier is cleared before it is called and counted.
    desired_ = std::exchange(lazy_, nullptr)();
}

void FakeLinkServer::send()
{
    materialize();
    // If nothing is desired, the current in-flight library stays, but observers are still
    // notified.
    if (desired_)
        inFlight_ = std::exchange(desired_, std::nullopt);
    notify();
}

void FakeLinkServer::acknowledge()
{
    if (inFlight_)
        base_ = std::exchange(inFlight_, std::nullopt);
    notify();
}

} // namespace stagora::testing
