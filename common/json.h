#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace stagora {

// Objects keep the order in which keys were added; integers stay apart from reals.
using Json = nlohmann::ordered_json;

namespace json {

// Text as a JSON string value (UTF-8 inside), and back. Lone surrogates become U+FFFD.
Json fromQString(const QString &text);
QString toQString(const std::string &utf8);
QString toQString(const Json &value); // the value must be a string

// Compact form: no spaces; reals always keep a fraction (16.0 stays "16.0").
QString writeCompact(const Json &value);
QByteArray writeCompactUtf8(const Json &value);
// Two-space indented form, for files people may open.
QByteArray writeIndentedUtf8(const Json &value);

// Parses JSON text; a later duplicate key wins. Throws FormatError(errorMessage) on bad input.
Json parse(const QByteArray &utf8, const QString &errorMessage = QStringLiteral("Invalid JSON"));
Json parse(const QString &text, const QString &errorMessage = QStringLiteral("Invalid JSON"));
// Parses JSON text, or none when it is not valid JSON.
std::optional<Json> tryParse(const QByteArray &utf8);

// Typed readers of one member of an object; none when the member is missing or of another type.
std::optional<QString> stringAt(const Json &object, const char *key);
std::optional<qint64> integerAt(const Json &object, const char *key); // integers only, not reals
std::optional<double> numberAt(const Json &object, const char *key);  // integers or reals
std::optional<bool> boolAt(const Json &object, const char *key);
const Json *memberAt(const Json &object, const char *key);             // any type, or nullptr

} // namespace json
} // namespace stagora
