#include "canonical_json.h"

#include "common/errors.h"

#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace stagora {

namespace {

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The code point that starts at text[at], ranked so that ranks order like UTF-16 code units:
// below U+D800 as it is, then everything above U+FFFF (high surrogates come first in UTF-16), then
// U+E000..U+FFFF. A broken sequence ranks as its first byte; such text never comes from a parser.
std::uint32_t utf16Rank(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    int length = 0;
    std::uint32_t cp = 0;
    if (lead < 0x80)
        return lead;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
    } else {
        return lead;
    }
    if (at + std::size_t(length) > text.size())
        return lead;
    for (int i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + std::size_t(i)]);
        if (!isContinuation(byte))
            return lead;
        cp = (cp << 6) | (byte & 0x3F);
    }
    if (cp >= 0x10000)
        return 0xD800 + (cp - 0x10000);
    if (cp >= 0xE000)
        return cp + 0x100000;
    return cp;
}

void appendReal(std::string &out, double value)
{
    if (!std::isfinite(value))
        throw ArgumentError(QStringLiteral("value"),
                            QStringLiteral("A real number that is not finite has no JSON form"));
    // The shortest digits that read back the same, as d.ddde±x.
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    std::string_view scientific(buffer, std::size_t(end - buffer));
    const std::size_t e = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, e);
    int exponent = 0;
    std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+' ? 1 : 0),
                    scientific.data() + scientific.size(), exponent);
    if (!mantissa.empty() && mantissa.front() == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    std::string digits;
    digits.reserve(mantissa.size());
    for (char c : mantissa) {
        if (c != '.')
            digits += c;
    }
    const int n = int(digits.size());
    const int point = exponent + 1; // digits before the decimal point
    if (point > 16 || point <= -4) {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            out += '0';
        out += std::to_string(magnitude);
    } else if (point <= 0) {
        out += "0.";
        out.append(std::size_t(-point), '0');
        out += digits;
    } else if (point >= n) {
        out += digits;
        out.append(std::size_t(point - n), '0');
        out += ".0";
    } else {
        out.append(digits, 0, std::size_t(point));
        out += '.';
        out.append(digits, std::size_t(point));
    }
}

template <typename Integer> void appendInteger(std::string &out, Integer value)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, std::size_t(end - buffer));
}

} // namespace

namespace {

// Eight bytes at a time; the byte order of a word decides where its first difference lies.
std::uint64_t load(const char *bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::size_t firstDifference(std::string_view a, std::string_view b, std::size_t length)
{
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= length; i += 8) {
            const std::uint64_t x = load(a.data() + i), y = load(b.data() + i);
            if (x != y)
                return i + std::size_t(std::countr_zero(x ^ y) / 8);
        }
    }
    while (i < length && a[i] == b[i])
        ++i;
    return i;
}

} // namespace

bool utf16Less(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    const std::size_t i = firstDifference(a, b, common);
    if (i == common)
        return a.size() < b.size();
    const auto ai = static_cast<unsigned char>(a[i]), bi = static_cast<unsigned char>(b[i]);
    // Byte order is code point order, which is UTF-16 order except where a character above U+FFFF
    // (lead byte F0..F4) meets one of U+E000..U+FFFF (lead byte EE or EF).
    if (ai < 0xEE || bi < 0xEE)
        return ai < bi;
    // Both texts agree up to i, so the code point holding the first difference starts at the same
    // place in both.
    std::size_t start = i;
    while (start > 0 && isContinuation(static_cast<unsigned char>(a[start])))
        --start;
    const std::uint32_t ra = utf16Rank(a, start), rb = utf16Rank(b, start);
    if (ra != rb)
        return ra < rb;
    return ai < bi;
}

std::size_t utf16Length(std::string_view text)
{
    std::size_t units = 0;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (!isContinuation(byte))
            units += byte >= 0xF0 ? 2 : 1; // a four-byte sequence is a surrogate pair
    }
    return units;
}

namespace {

// One bit (the high bit of the byte) for each of eight bytes that is a control character, a quote
// or a backslash; exact per byte, as no sum carries into the next byte.
std::uint64_t escapeMask(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL, high = 0x8080808080808080ULL, low = 0x7F7F7F7F7F7F7F7FULL;
    const auto zeroBytes = [](std::uint64_t v) { return ~(((v & low) + low) | v) & high; };
    const std::uint64_t atLeast20 = ((word & low) + ones * 0x60) | word;
    return (~atLeast20 & high) | zeroBytes(word ^ (ones * '"')) | zeroBytes(word ^ (ones * '\\'));
}

bool needsEscape(unsigned char c)
{
    return c < 0x20 || c == '"' || c == '\\';
}

} // namespace

void appendJsonString(std::string &out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t run = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // Plain text is passed over eight bytes at a time.
        if (std::endian::native == std::endian::little && i + 8 <= text.size()) {
            const std::uint64_t mask = escapeMask(load(text.data() + i));
            if (!mask) {
                i += 8;
                continue;
            }
            i += std::size_t(std::countr_zero(mask) / 8);
        } else if (!needsEscape(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        out.append(text, run, i - run);
        run = ++i;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    out.append(text, run, text.size() - run);
    out += '"';
}

void appendCanonicalJson(std::string &out, const Json &value)
{
    switch (value.type()) {
    case Json::value_t::object: {
        using Member = Json::object_t::value_type;
        const auto &object = value.get_ref<const Json::object_t &>();
        QVarLengthArray<const Member *, 32> members;
        members.reserve(qsizetype(object.size()));
        for (const Member &member : object)
            members.push_back(&member);
        std::sort(members.begin(), members.end(),
                  [](const Member *a, const Member *b) { return utf16Less(a->first, b->first); });
        out += '{';
        bool first = true;
        for (const Member *member : members) {
            if (!first)
                out += ',';
            first = false;
            appendJsonString(out, member->first);
            out += ':';
            appendCanonicalJson(out, member->second);
        }
        out += '}';
        return;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json &element : value) {
            if (!first)
                out += ',';
            first = false;
            appendCanonicalJson(out, element);
        }
        out += ']';
        return;
    }
    case Json::value_t::string:
        appendJsonString(out, value.get_ref<const std::string &>());
        return;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Json::value_t::null:
        out += "null";
        return;
    case Json::value_t::number_integer:
        appendInteger(out, value.get<std::int64_t>());
        return;
    case Json::value_t::number_unsigned:
        appendInteger(out, value.get<std::uint64_t>());
        return;
    case Json::value_t::number_float:
        appendReal(out, value.get<double>());
        return;
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    throw ArgumentError(QStringLiteral("value"), QStringLiteral("The value has no JSON form"));
}

std::string canonicalJsonUtf8(const Json &value)
{
    std::string out;
    appendCanonicalJson(out, value);
    return out;
}

QString canonicalJson(const Json &value)
{
    const std::string text = canonicalJsonUtf8(value);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace stagora
