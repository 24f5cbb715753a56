#pragma once

#include "common/date_time.h"
#include "common/json.h"
#include "link_status.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace stagora {

// A phone's or a simulated device's screen: metrics, text scales, theme, locale and platform. The
// song preview lays songs out for it. A value; a new report replaces it.
class DeviceProfile {
public:
    struct Fields {
        double width = 0;
        double height = 0;
        double pixelRatio = 1;
        double safeTop = 0;
        double safeBottom = 0;
        double safeLeft = 0;
        double safeRight = 0;
        double textScale = 1;
        double userScale = 1;
        bool dark = false;
        QString locale = QStringLiteral("en");
        QString platform = QStringLiteral("unknown");
    };
    explicit DeviceProfile(Fields fields) : f_(std::move(fields)) {}

    // Every member checked against its range in a fixed order; the first bad one fails with
    // FormatError "Invalid device metric: <name>" or "Invalid device label".
    static DeviceProfile fromJson(const Json &object);
    Json toJson() const;

    double width() const { return f_.width; }
    double height() const { return f_.height; }
    double pixelRatio() const { return f_.pixelRatio; }
    double safeTop() const { return f_.safeTop; }
    double safeBottom() const { return f_.safeBottom; }
    double safeLeft() const { return f_.safeLeft; }
    double safeRight() const { return f_.safeRight; }
    double textScale() const { return f_.textScale; }
    double userScale() const { return f_.userScale; }
    bool dark() const { return f_.dark; }
    const QString &locale() const { return f_.locale; }
    const QString &platform() const { return f_.platform; }

    bool operator==(const DeviceProfile &other) const;

private:
    Fields f_;
};

// A paired phone: its id on this desktop, its own channel secret, its name and when it paired.
class TrustedPhone {
public:
    TrustedPhone(QString id, QString key, QString name, DateTime pairedAt, std::optional<QString> device = std::nullopt)
        : id_(std::move(id)), key_(std::move(key)), name_(std::move(name)), pairedAt_(pairedAt),
          device_(std::move(device))
    {
    }

    // {"id", "key", "name", "pairedAt" (local time, no zone), "device" only when known}.
    Json toJson() const;
    // None unless an object whose "id" and "key" are texts; a missing or empty name reads "Telefon",
    // an unreadable "pairedAt" reads as now.
    static std::optional<TrustedPhone> fromJson(const Json &value);

    const QString &id() const { return id_; }
    const QString &key() const { return key_; }
    const QString &name() const { return name_; }
    const DateTime &pairedAt() const { return pairedAt_; }
    const std::optional<QString> &device() const { return device_; }

    bool operator==(const TrustedPhone &other) const = default;

private:
    QString id_;
    QString key_;
    QString name_;
    DateTime pairedAt_;
    std::optional<QString> device_;
};

// Unsent changes kept for one phone and replayed when its session resumes.
class LinkOutbox {
public:
    // changes: a non-empty wire change list.
    LinkOutbox(QString phoneId, Json changes, DateTime savedAt)
        : phoneId_(std::move(phoneId)), changes_(std::move(changes)), savedAt_(savedAt)
    {
    }

    // {"phoneId", "changes", "savedAt" (local time, no zone)}.
    Json toJson() const;
    // None unless an object whose "phoneId" is a text and whose "changes" is a non-empty array; an
    // unreadable "savedAt" reads as now.
    static std::optional<LinkOutbox> fromJson(const Json &value);

    const QString &phoneId() const { return phoneId_; }
    const Json &changes() const { return changes_; }
    const DateTime &savedAt() const { return savedAt_; }

    bool operator==(const LinkOutbox &other) const = default;

private:
    QString phoneId_;
    Json changes_;
    DateTime savedAt_;
};

// Hands over an edited library as its JSON form, made only when the receiver asks for it.
using LibrarySupplier = std::function<Json()>;

// The phone link as the library controller sees it: the listening server, the one session with a
// phone and the libraries exchanged with it, the trusted phones and the outbox, and the hooks
// through which the link hands libraries, drafts, trust records, outboxes and media to the
// controller. Every member runs on the UI event loop.
class LinkServerCore {
public:
    using LibraryHook = std::function<QCoro::Task<void>(Json library)>;
    using SaveTrustHook = std::function<QCoro::Task<void>()>;
    using SaveOutboxHook = std::function<QCoro::Task<void>(std::optional<LinkOutbox> outbox)>;
    using ReadMediaHook = std::function<QCoro::Task<std::optional<QByteArray>>(QString id)>;
    using MediaBytesHook = std::function<QCoro::Task<bool>(QString id, QByteArray bytes)>;

    virtual ~LinkServerCore() = default;

    // Listening and session state.
    virtual bool hasServer() const = 0; // listening
    virtual LinkStatus status() const = 0;
    virtual std::optional<LinkIssue> issue() const = 0;
    virtual bool connected() const = 0;
    virtual bool away() const = 0;                   // dropped, waiting for the phone to resume
    virtual std::optional<int> protocol() const = 0; // 2 to 5 while a session runs
    virtual std::optional<DeviceProfile> profile() const = 0;

    // The last library agreed with the phone; nullptr before the first library of a session.
    virtual const Json *baseLibrary() const = 0;
    // Edits for the phone: handed over and not yet turned into a library, not yet sent, sent and
    // not yet acknowledged. nullptr (an empty supplier) when absent.
    virtual const LibrarySupplier &lazyDesired() const = 0;
    virtual const Json *desiredLibrary() const = 0;
    virtual const Json *inFlightLibrary() const = 0;
    // Whether any of the three is set.
    bool editsPending() const { return bool(lazyDesired()) || desiredLibrary() || inFlightLibrary(); }

    // Trusted phones, oldest first.
    virtual const QList<TrustedPhone> &phones() const = 0;
    virtual void setPhones(QList<TrustedPhone> phones) = 0;
    // The desktop's identity as the phones know it.
    virtual const QString &desktopId() const = 0;
    virtual void setDesktopId(QString id) = 0;
    virtual const QString &desktopName() const = 0;
    virtual void setDesktopName(QString name) = 0;
    // The kept change list of the last phone, replayed when its session resumes.
    virtual const std::optional<LinkOutbox> &outbox() const = 0;
    virtual void setOutbox(std::optional<LinkOutbox> outbox) = 0;
    // The user stopped the link: automatic reconnections of trusted phones are refused.
    virtual bool manualStop() const = 0;
    virtual void setManualStop(bool stopped) = 0;

    // Starts listening; nothing while the server runs.
    virtual QCoro::Task<void> start() = 0;
    // Ends the session (an unacknowledged edit goes to onSaveDraft) and stops listening.
    virtual QCoro::Task<void> stop(bool keepError = false) = 0;
    // The newest edit; ignored without a base library or without a connected or away phone.
    virtual void submitLazy(LibrarySupplier supplier) = 0;
    // Writes the outbox now when edits for the phone are pending.
    virtual QCoro::Task<void> flushOutbox() = 0;
    // The trusted phone of the current session.
    virtual std::optional<TrustedPhone> sessionPhone() const = 0;
    // Asks a phone of protocol 5 or higher for a media file, at most once per id and session.
    virtual void requestMedia(const QString &id) = 0;
    // Sends a stored media file to a phone of protocol 5 or higher.
    virtual QCoro::Task<void> sendMedia(QString id) = 0;

    // Hooks the controller installs; an absent hook is skipped.
    const LibraryHook &onReceiveLibrary() const { return onReceiveLibrary_; }
    void setOnReceiveLibrary(LibraryHook hook) { onReceiveLibrary_ = std::move(hook); }
    const LibraryHook &onSaveDraft() const { return onSaveDraft_; }
    void setOnSaveDraft(LibraryHook hook) { onSaveDraft_ = std::move(hook); }
    const SaveTrustHook &onSaveTrust() const { return onSaveTrust_; }
    void setOnSaveTrust(SaveTrustHook hook) { onSaveTrust_ = std::move(hook); }
    const SaveOutboxHook &onSaveOutbox() const { return onSaveOutbox_; }
    void setOnSaveOutbox(SaveOutboxHook hook) { onSaveOutbox_ = std::move(hook); }
    const ReadMediaHook &readMedia() const { return readMedia_; }
    void setReadMedia(ReadMediaHook hook) { readMedia_ = std::move(hook); }
    const MediaBytesHook &onMediaBytes() const { return onMediaBytes_; }
    void setOnMediaBytes(MediaBytesHook hook) { onMediaBytes_ = std::move(hook); }

private:
    LibraryHook onReceiveLibrary_;
    LibraryHook onSaveDraft_;
    SaveTrustHook onSaveTrust_;
    SaveOutboxHook onSaveOutbox_;
    ReadMediaHook readMedia_;
    MediaBytesHook onMediaBytes_;
};

// The link server the controller owns: a LinkServerCore whose listeners hear changed() after every
// change of its state.
class DesktopLinkServer : public QObject, public LinkServerCore {
    Q_OBJECT
public:
    explicit DesktopLinkServer(QObject *parent = nullptr) : QObject(parent) {}
    ~DesktopLinkServer() override;

signals:
    void changed();
};

} // namespace stagora
