/*
 * Maps each phone link status and issue code to the text the user reads. The catalogue is fetched
 * from S::current() on every call, so the texts follow the most recently loaded language. The
 * return after each switch handles only a value that no case names, giving the idle status text or
 * the connection-lost issue text.
 */
#include "link_texts.h"

#include "s.h"

namespace stagora {

QString linkStatusText(LinkStatus status)
{
    const auto s = S::current();
    switch (status) {
    case LinkStatus::idle:
        return s->linkStatusIdle();
    case LinkStatus::waiting:
        return s->linkStatusWaiting();
    case LinkStatus::connected:
        return s->linkStatusConnected();
    case LinkStatus::phoneSaving:
        return s->linkStatusPhoneSaving();
    case LinkStatus::phoneBusy:
        return s->linkStatusPhoneBusy();
    case LinkStatus::away:
        return s->linkStatusAway();
    case LinkStatus::awayWithEdits:
        return s->linkStatusAwayWithEdits();
    case LinkStatus::dropped:
        return s->linkStatusDropped();
    case LinkStatus::sendingKept:
        return s->linkStatusSendingKept();
    }
    return s->linkStatusIdle();
}

QString linkIssueText(const LinkIssue &issue)
{
    const auto s = S::current();
    switch (issue.code()) {
    case LinkIssueCode::connectionLost:
        return s->linkIssueConnectionLost();
    case LinkIssueCode::phoneDidNotReturn:
        return s->linkIssuePhoneDidNotReturn();
    case LinkIssueCode::mergeFailed:
        return s->linkIssueMergeFailed();
    case LinkIssueCode::conflict:
        return s->linkIssueConflict();
    case LinkIssueCode::setLocked:
        return s->linkIssueSetLocked();
    case LinkIssueCode::keptEditsNotApplicable:
        return s->linkIssueKeptEditsNotApplicable();
    case LinkIssueCode::phoneFailed:
        // Only this issue passes an argument into its template: the issue's resource, or the fixed
        // "LINK_ERROR" text when the issue has none.
        return s->linkIssuePhoneFailed(issue.resource().value_or(QStringLiteral("LINK_ERROR")));
    case LinkIssueCode::noAcknowledgement:
        return s->linkIssueNoAcknowledgement();
    case LinkIssueCode::closedDraftKept:
        return s->linkIssueClosedDraftKept();
    case LinkIssueCode::phoneDisconnected:
        return s->linkIssuePhoneDisconnected();
    case LinkIssueCode::phoneForgotDesktop:
        return s->linkIssuePhoneForgotDesktop();
    }
    return s->linkIssueConnectionLost();
}

} // namespace stagora
