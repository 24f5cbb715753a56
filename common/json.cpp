/*
 * Converts between Qt text and ordered nlohmann JSON, writes JSON text, and parses through
 * simdjson with nlohmann's parser as the fallback. fromSimd rebuilds a simdjson document into the
 * shape nlohmann would produce, so callers see the same values whichever parser succeeded. parse
 * wraps tryParse and throws. The typed readers all go through memberAt, so a non-object or a
 * missing key gives none rather than an exception.
 */
#include "json.h"

#include "errors.h"

#include <simdjson.h>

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
    // An indent of -1 writes no newlines or spaces. false leaves non-ASCII characters as raw
    // UTF-8, and replace writes invalid UTF-8 as U+FFFD instead of throwing.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QByteArray writeIndentedUtf8(const Json &value)
{
    const std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

namespace {

// Converts a document read by simdjson into the same value nlohmann's parser builds: non-negative
// integers unsigned, negative ones signed, reals apart, and a later duplicate key replacing the
// earlier value in the earlier key's place.
Json fromSimd(simdjson::dom::element element)
{
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::OBJECT: {
        Json object = Json::object();
        for (const auto field : simdjson::dom::object(element)) {
            std::string key(field.key);
            auto it = object.find(key);
            if (it == object.end())
                object.emplace(std::move(key), fromSimd(field.value));
            else
                *it = fromSimd(field.value);
        }
        return object;
    }
    case element_type::ARRAY: {
        const simdjson::dom::array array(element);
        Json out = Json::array();
        out.get_ref<Json::array_t &>().reserve(array.size());
        for (const auto item : array)
            out.push_back(fromSimd(item));
        return out;
    }
    case element_type::STRING:
        return Json(std::string(std::string_view(element)));
    case element_type::INT64: {
        // simdjson types every integer that fits in 64 signed bits as INT64. Non-negative ones are
        // made unsigned here because nlohmann stores them as number_unsigned, which integerAt and
        // SqlStatement::bind test for.
        const int64_t v = int64_t(element);
        return v >= 0 ? Json(uint64_t(v)) : Json(v);
    }
    case element_type::UINT64:
        return Json(uint64_t(element));
    case element_type::DOUBLE:
        return Json(double(element));
    case element_type::BOOL:
        return Json(bool(element));
    case element_type::NULL_VALUE:
        return Json(nullptr);
    }
    return Json();
}

} // namespace

std::optional<Json> tryParse(const QByteArray &utf8)
{
    // simdjson reads large documents (a whole library) several times faster; anything it refuses
    // (numbers out of its range, bad text) goes to nlohmann's parser, whose reading is the rule.
    thread_local simdjson::dom::parser parser;
    simdjson::dom::element root;
    // The final true lets simdjson copy the input into padded memory, because a QByteArray lacks
    // the padding simdjson reads past the end.
    if (parser.parse(utf8.constData(), size_t(utf8.size()), true).get(root) == simdjson::SUCCESS)
        return fromSimd(root);
    // A null callback and false for allow_exceptions make bad text come back as a discarded value
    // instead of an exception.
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
    // The pointer refers into object and is only valid while object is unchanged.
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
        // Values of 2^63 and above do not fit qint64, so they give none, like a missing member.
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
