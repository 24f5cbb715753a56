#pragma once

#include "link/link_server.h"

#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

namespace stagora::testing {

// A link server without a network: it keeps the state a real one keeps and follows the same rules
// for what the controller calls (start, stop, lazy edits, outbox, media), while the test plays the
// phone (connect, report a profile, deliver libraries, go away, acknowledge edits). Every change
// emits changed(), as the real server does.
class FakeLinkServer : public DesktopLinkServer {
    Q_OBJECT
public:
    FakeLinkServer();

    bool hasServer() const override { return server_; }
    LinkStatus status() const override { return status_; }
    std::optional<LinkIssue> issue() const override { return issue_; }
    bool connected() const override { return connected_; }
    bool away() const override { return away_; }
    std::optional<int> protocol() const override { return protocol_; }
    std::optional<DeviceProfile> profile() const override { return profile_; }
    const Json *baseLibrary() const override { return base_ ? &*base_ : nullptr; }
    const LibrarySupplier &lazyDesired() const override { return lazy_; }
    const Json *desiredLibrary() const override { return desired_ ? &*desired_ : nullptr; }
    const Json *inFlightLibrary() const override { return inFlight_ ? &*inFlight_ : nullptr; }
    const QList<TrustedPhone> &phones() const override { return phones_; }
    void setPhones(QList<TrustedPhone> phones) override { phones_ = std::move(phones); }
    const QString &desktopId() const override { return desktopId_; }
    void setDesktopId(QString id) override { desktopId_ = std::move(id); }
    const QString &desktopName() const override { return desktopName_; }
    void setDesktopName(QString name) override { desktopName_ = std::move(name); }
    const std::optional<LinkOutbox> &outbox() const override { return outbox_; }
    void setOutbox(std::optional<LinkOutbox> outbox) override { outbox_ = std::move(outbox); }
    bool manualStop() const override { return manualStop_; }
    void setManualStop(bool stopped) override { manualStop_ = stopped; }

    QCoro::Task<void> start() override;
    QCoro::Task<void> stop(bool keepError = false) override;
    void submitLazy(LibrarySupplier supplier) override;
    QCoro::Task<void> flushOutbox() override;
    std::optional<TrustedPhone> sessionPhone() const override;
    void requestMedia(const QString &id) override;
    QCoro::Task<void> sendMedia(QString id) override;

    // ---- the test plays the phone

    // A session with this phone opens (the server must be listening).
    void connectPhone(const QString &phoneId, int protocol = 5);
    void reportProfile(DeviceProfile profile);
    // The phone's library becomes the agreed base and is handed to onReceiveLibrary, whose failure
    // (like a broken connection) reaches the caller.
    QCoro::Task<void> deliverLibrary(Json library);
    // The connection drops; a trusted phone's session waits to resume.
    void goAway();
    void comeBack();
    // The session ends for good without a stop (the phone left): nothing connected, nothing away.
    void endSession();
    // Preparing a send: the lazy edit becomes the desired library (the supplier is called here).
    void materialize();
    // The desired library is sent, then acknowledged: it becomes the base.
    void send();
    void acknowledge();
    // The next start() fails with this error.
    void failNextStart(QString message) { startFailure_ = std::move(message); }

    // ---- what the controller did, in order: "start", "stop", "stop(keepError)", "submitLazy",
    // "flushOutbox"
    QStringList calls;
    int supplierCalls = 0;
    QStringList requestedMedia;
    QStringList sentMedia;
    // Libraries handed to onSaveDraft by stop.
    std::vector<Json> savedDrafts;
    // Outboxes handed to onSaveOutbox (none for a deletion).
    std::vector<std::optional<LinkOutbox>> savedOutboxes;

    // When set, every entry of calls also goes here, prefixed "link.", so that a test can see the order
    // of calls across both fakes.
    std::shared_ptr<QStringList> journal;

private:
    void notify() { emit changed(); }
    void note(const QString &call)
    {
        calls << call;
        if (journal)
            *journal << QStringLiteral("link.") + call;
    }

    bool server_ = false;
    LinkStatus status_ = LinkStatus::idle;
    std::optional<LinkIssue> issue_;
    bool connected_ = false;
    bool away_ = false;
    std::optional<int> protocol_;
    std::optional<DeviceProfile> profile_;
    std::optional<QString> sessionPhoneId_;
    std::optional<Json> base_;
    LibrarySupplier lazy_;
    std::optional<Json> desired_;
    std::optional<Json> inFlight_;
    QList<TrustedPhone> phones_;
    QString desktopId_;
    QString desktopName_ = QStringLiteral("Stagora");
    std::optional<LinkOutbox> outbox_;
    bool manualStop_ = false;
    QSet<QString> requestedThisSession_;
    std::optional<QString> startFailure_;
};

} // namespace stagora::testing
