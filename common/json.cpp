#include "json.h"

#include "errors.h"

namespace stagora::json {

Json fromQString(const QString &text)
{
    return Json(text.toStdString());
}

QString toQString(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QString toQString(const Json &value)
{
    return toQString(value.get_ref<const std::string &>());
}

QString writeCompact(const Json &value)
{
    return QString::fromUtf8(writeCompactUtf8(value));
}

QByteArray writeCompactUtf8(const Json &value)
{
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QByteArray writeIndentedUtf8(const Json &value)
{
    const std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::optional<Json> tryParse(const QByteArray &utf8)
{
    Json value = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

Json parse(const QByteArray &utf8, const QString &errorMessage)
{
    auto value = tryParse(utf8);
    if (!value)
        throw FormatError(errorMessage);
    return std::move(*value);
}

Json parse(const QString &text, const QString &errorMessage)
{
    return parse(text.toUtf8(), errorMessage);
}

const Json *memberAt(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<QString> stringAt(const Json &object, const char *key)
{
    const Json *v = memberAt(object, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return toQString(*v);
}

std::optional<qint64> integerAt(const Json &object, const char *key)
{
    const Json *v = memberAt(object, key);
    if (!v || !v->is_number_integer())
        return std::nullopt;
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    return v->get<qint64>();
}

std::optional<double> numberAt(const Json &object, const char *key)
{
    const Json *v = memberAt(object, key);
    if (!v || !v->is_number())
        return std::nullopt;
    return v->get<double>();
}

std::optional<bool> boolAt(const Json &object, const char *key)
{
    const Json *v = memberAt(object, key);
    if (!v || !v->is_boolean())
        return std::nullopt;
    return v->get<bool>();
}

} // namespace stagora::json
