#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <functional>
#include <optional>

// The phone link's state and its last problem. The localized texts read these types without linking
// the link library, so what they use (the enumerations and LinkIssue's fields) stays inline here.
namespace stagora {

// How the phone link stands; always has a value.
enum class LinkStatus {
    idle,          // the link is off
    waiting,       // listening without a session
    connected,     // a session is open and nothing is in flight
    phoneSaving,   // the phone reports "working" for the request in flight
    phoneBusy,     // the phone answered "busy"; the request is retried
    away,          // a trusted phone's connection dropped, no edits pending
    awayWithEdits, // as away, with edits pending
    dropped,       // an untrusted phone's connection dropped; the session ends after a while
    sendingKept,   // the phone's kept changes are being sent to it
};

enum class LinkIssueCode {
    connectionLost,
    phoneDidNotReturn,
    mergeFailed,
    conflict,
    setLocked,
    keptEditsNotApplicable,
    phoneFailed, // the resource holds the phone's error code
    noAcknowledgement,
    closedDraftKept,
    phoneDisconnected,
    phoneForgotDesktop,
};

// Value names ("idle", "phoneFailed") and back; none for a name that is not one.
QString linkStatusName(LinkStatus status);
QString linkIssueCodeName(LinkIssueCode code);
std::optional<LinkStatus> linkStatusFromName(QStringView name);
std::optional<LinkIssueCode> linkIssueCodeFromName(QStringView name);

// Text forms: the type name, a dot and the value name ("LinkStatus.idle", "LinkIssueCode.conflict").
QString toString(LinkStatus status);
QString toString(LinkIssueCode code);

// The link's last problem: what happened, and a detail (the phone's error code for phoneFailed).
class LinkIssue {
public:
    explicit LinkIssue(LinkIssueCode code, std::optional<QString> resource = std::nullopt)
        : code_(code), resource_(std::move(resource))
    {
    }

    LinkIssueCode code() const { return code_; }
    const std::optional<QString> &resource() const { return resource_; }

    LinkIssue copyWith(std::optional<LinkIssueCode> code = std::nullopt,
                       std::optional<std::optional<QString>> resource = std::nullopt) const;

    // The code's value name, then the resource in parentheses when there is one: "phoneFailed(E42)".
    QString toString() const;

    // Whether this issue takes the place of the current one. connectionLost, phoneDidNotReturn and
    // closedDraftKept follow from an earlier problem and only fill an empty place; every other issue
    // replaces what is there.
    bool replaces(const std::optional<LinkIssue> &current) const;
    static bool neverReplacesAnother(LinkIssueCode code);

    bool operator==(const LinkIssue &other) const = default;

private:
    LinkIssueCode code_;
    std::optional<QString> resource_;
};

size_t qHash(const LinkIssue &issue, size_t seed = 0) noexcept;

} // namespace stagora

template <> struct std::hash<stagora::LinkIssue> {
    size_t operator()(const stagora::LinkIssue &issue) const noexcept { return stagora::qHash(issue); }
};
