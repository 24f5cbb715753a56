#pragma once

#include "common/errors.h"
#include "common/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace stagora {

// Strict readers of one member of a JSON object, for documents that must fail as a whole when
// their shape is wrong. "Optional" readers treat an absent member and null alike.
namespace jsonread {

// Throws TypeError unless the value is an object; `what` names it in the message.
const Json &expectObject(const Json &value, const char *what);
// The member, or nullptr when it is absent or null.
const Json *present(const Json &object, const char *key);

QString requiredString(const Json &object, const char *key);
std::optional<QString> optionalString(const Json &object, const char *key);

// Integers only: a real such as 2.0 is of the wrong type.
qint64 requiredInteger(const Json &object, const char *key);
std::optional<qint64> optionalInteger(const Json &object, const char *key);
// An integer, or the fallback when absent or null, brought into lo..hi.
int clampedInteger(const Json &object, const char *key, int lo, int hi, int fallback);
// Any number, or the fallback when absent or null, brought into lo..hi.
double clampedNumber(const Json &object, const char *key, double lo, double hi, double fallback);

std::optional<bool> optionalBool(const Json &object, const char *key);

// The member as an array; TypeError when absent or of another type.
const Json &requiredArray(const Json &object, const char *key);
// The member as an array, or nullptr when absent or null.
const Json *optionalArray(const Json &object, const char *key);
// Every element must be a string.
QStringList stringList(const Json &array, const char *key);

} // namespace jsonread
} // namespace stagora
