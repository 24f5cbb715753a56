/*
 * Maps LinkStatus and LinkIssueCode values to their names and back through two name tables indexed
 * by enumerator value, and builds the dotted text forms from those names. It also holds
 * LinkIssue's copy, text form, replacement rule and hash.
 */
#include "link_status.h"

#include <QHashFunctions>

#include <array>

namespace stagora {
namespace {

// Indexed by enumerator value, so the order must match LinkStatus's declaration. A new status
// needs its name at the same place and a larger size; at() throws std::out_of_range for a value
// past the end.
constexpr std::array<const char16_t *, 9> kStatusNames = {
    u"idle", u"waiting",       u"connected", u"phoneSaving", u"phoneBusy",
    u"away", u"awayWithEdits", u"dropped",   u"sendingKept",
};

constexpr std::array<const char16_t *, 11> kIssueCodeNames = {
    u"connectionLost",  u"phoneDidNotReturn",      u"mergeFailed",        u"conflict",
    u"setLocked",       u"keptEditsNotApplicable", u"phoneFailed",        u"noAcknowledgement",
    u"closedDraftKept", u"phoneDisconnected",      u"phoneForgotDesktop",
};

// A linear, exact, case-sensitive search whose matching index is cast back to the enumeration:
// "away" sits at index 5 and yields LinkStatus::away.
template <typename Enum, size_t N>
std::optional<Enum> fromName(const std::array<const char16_t *, N> &names, QStringView name)
{
    for (size_t i = 0; i < N; ++i) {
        if (name == QStringView(names[i]))
            return static_cast<Enum>(i);
    }
    return std::nullopt;
}

} // namespace

QString linkStatusName(LinkStatus status)
{
    return QString::fromUtf16(kStatusNames.at(static_cast<size_t>(status)));
}

QString linkIssueCodeName(LinkIssueCode code)
{
    return QString::fromUtf16(kIssueCodeNames.at(static_cast<size_t>(code)));
}

std::optional<LinkStatus> linkStatusFromName(QStringView name)
{
    return fromName<LinkStatus>(kStatusNames, name);
}

std::optional<LinkIssueCode> linkIssueCodeFromName(QStringView name)
{
    return fromName<LinkIssueCode>(kIssueCodeNames, name);
}

QString toString(LinkStatus status)
{
    return QStringLiteral("LinkStatus.") + linkStatusName(status);
}

QString toString(LinkIssueCode code)
{
    return QStringLiteral("LinkIssueCode.") + linkIssueCodeName(code);
}

// The nested optional lets a caller clear the resource: an outer value holding std::nullopt sets
// none, while an empty outer optional keeps the current resource.
LinkIssue LinkIssue::copyWith(std::optional<LinkIssueCode> code, std::optional<std::optional<QString>> resource) const
{
    return LinkIssue(code.value_or(code_), resource ? *resource : resource_);
}

QString LinkIssue::toString() const
{
    QString text = linkIssueCodeName(code_);
    if (resource_)
        text += QLatin1Char('(') + *resource_ + QLatin1Char(')');
    return text;
}

bool LinkIssue::neverReplacesAnother(LinkIssueCode code)
{
    return code == LinkIssueCode::connectionLost || code == LinkIssueCode::phoneDidNotReturn ||
           code == LinkIssueCode::closedDraftKept;
}

// A connectionLost issue against a current conflict returns false; against no current issue it
// returns true.
bool LinkIssue::replaces(const std::optional<LinkIssue> &current) const
{
    return !current || !neverReplacesAnother(code_);
}

// has_value is hashed apart from the text, so no resource and an empty resource hash differently,
// just as operator== tells them apart.
size_t qHash(const LinkIssue &issue, size_t seed) noexcept
{
    return qHashMulti(seed, static_cast<int>(issue.code()), issue.resource().has_value(),
                      issue.resource().value_or(QString()));
}

} // namespace stagora
