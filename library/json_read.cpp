/*
 * Strict readers of single members of a JSON object. Each reader looks up its key through present,
 * which treats null like an absent member. Any wrong shape throws a TypeError that names the key
 * and the expected type. The integer readers accept only JSON integers, and unsigned ones only
 * within the qint64 range. The clamped readers return their fallback for an absent member and
 * bring present values into range instead of rejecting them.
 */
#include "json_read.h"

#include <algorithm>
#include <limits>

namespace stagora::jsonread {

namespace {

[[noreturn]] void wrongType(const char *key, const char *expected)
{
    // For example, key "tempo" and "an integer" give the message "\"tempo\" must be an integer".
    throw TypeError(QStringLiteral("\"%1\" must be %2").arg(QLatin1String(key), QLatin1String(expected)));
}

const Json &member(const Json &object, const char *key, const char *expected)
{
    // A required member that is absent or null gets the same message as one of the wrong type.
    const Json *value = present(object, key);
    if (!value)
        wrongType(key, expected);
    return *value;
}

qint64 toInteger(const Json &value, const char *key)
{
    if (!value.is_number_integer())
        wrongType(key, "an integer");
    // An unsigned value above the qint64 maximum, such as 2^63, is rejected rather than wrapping
    // to a negative number.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            wrongType(key, "an integer within 64 bits");
        return qint64(u);
    }
    return value.get<qint64>();
}

} // namespace

const Json &expectObject(const Json &value, const char *what)
{
    if (!value.is_object())
        throw TypeError(QStringLiteral("%1 must be an object").arg(QLatin1String(what)));
    return value;
}

const Json *present(const Json &object, const char *key)
{
    const Json *value = json::memberAt(object, key);
    // A null member is turned into nullptr as well, so callers cannot tell null from absent.
    return value && !value->is_null() ? value : nullptr;
}

QString requiredString(const Json &object, const char *key)
{
    const Json &value = member(object, key, "a string");
    if (!value.is_string())
        wrongType(key, "a string");
    return json::toQString(value);
}

std::optional<QString> optionalString(const Json &object, const char *key)
{
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(key, "a string");
    return json::toQString(*value);
}

qint64 requiredInteger(const Json &object, const char *key)
{
    return toInteger(member(object, key, "an integer"), key);
}

std::optional<qint64> optionalInteger(const Json &object, const char *key)
{
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    return toInteger(*value, key);
}

int clampedInteger(const Json &object, const char *key, int lo, int hi, int fallback)
{
    const Json *value = present(object, key);
    if (!value)
        return fallback;
    if (!value->is_number_integer())
        wrongType(key, "an integer");
    // Integers beyond 64 bits signed are still integers; they clamp like any large value.
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        // With lo 0 and hi 10, 18446744073709551615 gives 10 and 5 gives 5; int(u) is reached only
        // after u has been compared with hi.
        return u > std::uint64_t(hi) ? hi : std::max(lo, int(u));
    }
    // Signed values are clamped in 64 bits before narrowing, so -5 with lo 0 gives 0, and 10^12
    // with hi 100 gives 100.
    return int(std::clamp<qint64>(value->get<qint64>(), lo, hi));
}

double clampedNumber(const Json &object, const char *key, double lo, double hi, double fallback)
{
    const Json *value = present(object, key);
    if (!value)
        return fallback;
    // A present non-number throws; the fallback covers only absence and null.
    if (!value->is_number())
        wrongType(key, "a number");
    // Integers are read as doubles, so both 3 and 3.5 are accepted.
    return std::clamp(value->get<double>(), lo, hi);
}

std::optional<bool> optionalBool(const Json &object, const char *key)
{
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    // Only true and false are accepted; 0 or 1 throw.
    if (!value->is_boolean())
        wrongType(key, "a boolean");
    return value->get<bool>();
}

const Json &requiredArray(const Json &object, const char *key)
{
    const Json &value = member(object, key, "an array");
    if (!value.is_array())
        wrongType(key, "an array");
    return value;
}

const Json *optionalArray(const Json &object, const char *key)
{
    const Json *value = present(object, key);
    // A present member of another type throws, while an absent or null one gives nullptr.
    if (value && !value->is_array())
        wrongType(key, "an array");
    return value;
}

QStringList stringList(const Json &array, const char *key)
{
    QStringList list;
    list.reserve(qsizetype(array.size()));
    for (const Json &element : array) {
        // One non-string element fails the whole list, and nothing partial is returned.
        if (!element.is_string())
            throw TypeError(QStringLiteral("\"%1\" must hold only strings").arg(QLatin1String(key)));
        list.append(json::toQString(element));
    }
    return list;
}

} // namespace stagora::jsonread
