/*
 * Converts device profiles, paired phones and pending outboxes of changes to and from JSON.
 * Reading a device profile is strict, and bad values throw FormatError. Reading phones and
 * outboxes is lenient: missing required members give no value, and absent or unreadable dates fall
 * back to the current local time.
 */
#include "link_server.h"

#include "common/clock.h"
#include "common/errors.h"

#include <cmath>

namespace stagora {
namespace {

DateTime localNow()
{
    return Clock::instance().now().toLocal();
}

// A date stored by another program may be any JSON value; its text form is read.
std::optional<DateTime> dateOf(const Json *value)
{
    if (!value)
        return std::nullopt;
    // A non-string value is written as compact JSON text and handed to DateTime::parse like any
    // other string.
    return DateTime::parse(value->is_string() ? json::toQString(*value) : json::writeCompact(*value));
}

// A missing or null member gives the fallback unchecked, even outside [min, max]; for example,
// width falls back to 0 although its minimum is 200. A finite number within the inclusive range is
// returned. Anything else, a string such as "300" included, throws FormatError naming the member.
double metric(const Json &object, const char *name, double fallback, double min, double max)
{
    const Json *value = json::memberAt(object, name);
    if (!value || value->is_null())
        return fallback;
    if (value->is_number()) {
        const double number = value->get<double>();
        if (std::isfinite(number) && number >= min && number <= max)
            return number;
    }
    throw FormatError(QStringLiteral("Invalid device metric: ") + QLatin1String(name));
}

// Same rule for strings: missing or null gives the fallback, a string of up to maxLength UTF-16
// units is kept, and anything else throws.
QString label(const Json &object, const char *name, const QString &fallback, qsizetype maxLength)
{
    const Json *value = json::memberAt(object, name);
    if (!value || value->is_null())
        return fallback;
    if (value->is_string()) {
        QString text = json::toQString(*value);
        if (text.size() <= maxLength)
            return text;
    }
    throw FormatError(QStringLiteral("Invalid device label"));
}

} // namespace

DesktopLinkServer::~DesktopLinkServer() = default;

DeviceProfile DeviceProfile::fromJson(const Json &object)
{
    Fields f;
    // Width and height are read first because the safe-area limits depend on them: with height
    // 900, safeTop and safeBottom may be at most 300. With height absent it is 0, so any non-zero
    // safeTop throws.
    f.width = metric(object, "width", 0, 200, 4000);
    f.height = metric(object, "height", 0, 200, 4000);
    f.safeTop = metric(object, "safeTop", 0, 0, f.height / 3);
    f.safeBottom = metric(object, "safeBottom", 0, 0, f.height / 3);
    f.safeLeft = metric(object, "safeLeft", 0, 0, f.width / 3);
    f.safeRight = metric(object, "safeRight", 0, 0, f.width / 3);
    f.locale = label(object, "locale", QStringLiteral("en"), 32);
    f.platform = label(object, "platform", QStringLiteral("unknown"), 20);
    f.pixelRatio = metric(object, "pixelRatio", 1, 0.5, 8);
    f.textScale = metric(object, "textScale", 1, 0.5, 3);
    f.userScale = metric(object, "userScale", 1, 0.25, 3);
    const Json *dark = json::memberAt(object, "dark");
    // Only a JSON true enables dark; a missing member or any non-boolean gives false.
    f.dark = dark && dark->is_boolean() && dark->get<bool>();
    return DeviceProfile(std::move(f));
}

Json DeviceProfile::toJson() const
{
    Json object = Json::object();
    object["width"] = f_.width;
    object["height"] = f_.height;
    object["pixelRatio"] = f_.pixelRatio;
    object["safeTop"] = f_.safeTop;
    object["safeBottom"] = f_.safeBottom;
    object["safeLeft"] = f_.safeLeft;
    object["safeRight"] = f_.safeRight;
    object["textScale"] = f_.textScale;
    object["userScale"] = f_.userScale;
    object["dark"] = f_.dark;
    object["locale"] = json::fromQString(f_.locale);
    object["platform"] = json::fromQString(f_.platform);
    return object;
}

// Compares every field exactly, the doubles with ==.
bool DeviceProfile::operator==(const DeviceProfile &other) const
{
    const Fields &a = f_;
    const Fields &b = other.f_;
    return a.width == b.width && a.height == b.height && a.pixelRatio == b.pixelRatio && a.safeTop == b.safeTop &&
           a.safeBottom == b.safeBottom && a.safeLeft == b.safeLeft && a.safeRight == b.safeRight &&
           a.textScale == b.textScale && a.userScale == b.userScale && a.dark == b.dark && a.locale == b.locale &&
           a.platform == b.platform;
}

Json TrustedPhone::toJson() const
{
    Json object = Json::object();
    object["id"] = json::fromQString(id_);
    object["key"] = json::fromQString(key_);
    object["name"] = json::fromQString(name_);
    // Written as local-time ISO 8601 text, which dateOf reads back.
    object["pairedAt"] = json::fromQString(pairedAt_.toLocal().toIso8601());
    if (device_)
        object["device"] = json::fromQString(*device_);
    return object;
}

// Without id or key the record is rejected. An empty or missing name becomes "Telefon", and the
// optional device member is passed on as read.
std::optional<TrustedPhone> TrustedPhone::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const std::optional<QString> id = json::stringAt(value, "id");
    const std::optional<QString> key = json::stringAt(value, "key");
    if (!id || !key)
        return std::nullopt;
    std::optional<QString> name = json::stringAt(value, "name");
    if (!name || name->isEmpty())
        name = QStringLiteral("Telefon");
    const std::optional<DateTime> pairedAt = dateOf(json::memberAt(value, "pairedAt"));
    return TrustedPhone(*id, *key, *name, pairedAt.value_or(localNow()), json::stringAt(value, "device"));
}

Json LinkOutbox::toJson() const
{
    Json object = Json::object();
    object["phoneId"] = json::fromQString(phoneId_);
    object["changes"] = changes_;
    object["savedAt"] = json::fromQString(savedAt_.toLocal().toIso8601());
    return object;
}

// No phone id, or no changes (missing, not an array, or empty), gives no value, so an empty outbox
// is never restored.
std::optional<LinkOutbox> LinkOutbox::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const std::optional<QString> phoneId = json::stringAt(value, "phoneId");
    const Json *changes = json::memberAt(value, "changes");
    if (!phoneId || !changes || !changes->is_array() || changes->empty())
        return std::nullopt;
    const std::optional<DateTime> savedAt = dateOf(json::memberAt(value, "savedAt"));
    return LinkOutbox(*phoneId, *changes, savedAt.value_or(localNow()));
}

} // namespace stagora
