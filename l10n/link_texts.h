#pragma once

#include "link/link_status.h"

#include <QString>

namespace stagora {

// What the user reads for the phone link's state and its last problem, in the language of the last
// catalogue load (taken from S::current() at each call).
QString linkStatusText(LinkStatus status);
// For phoneFailed the text carries the issue's resource, or "LINK_ERROR" when it has none.
QString linkIssueText(const LinkIssue &issue);

} // namespace stagora
