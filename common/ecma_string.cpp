/*
 * Implements the ECMAScript idea of white space and trimming over UTF-16 text, plus strict number
 * readers and a number writer built on it. Two private scanners find where leading space ends and
 * where trailing space starts. Every trim and both parsers cut the text with them first, so
 * surrounding space is ignored and any space inside a number makes it invalid. The parsers return
 * none instead of throwing, and formatDouble's special forms "NaN", "Infinity" and "-Infinity" are
 * ones parseDoubleStrict accepts.
 */
#include "ecma_string.h"

#include <QChar>

#include <charconv>
#include <cmath>
#include <limits>

namespace stagora {

bool isEcmaLineTerminator(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

bool isEcmaWhiteSpace(char16_t c)
{
    switch (c) {
    case u'\t':
    case 0x0B:
    case 0x0C:
    case u' ':
    case 0x00A0:
    case 0xFEFF:
    case u'\n':
    case u'\r':
    case 0x2028:
    case 0x2029:
        return true;
    default:
        break;
    }
    // Every other Zs character lies at U+1680 or above, so lower code points skip the category
    // lookup.
    if (c < 0x1680)
        return false;
    // The characters still caught here are U+1680, U+2000 to U+200A, U+202F, U+205F and U+3000.
    return QChar::category(char32_t(c)) == QChar::Separator_Space;
}

namespace {
qsizetype firstNonSpace(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isEcmaWhiteSpace(text[i].unicode()))
        ++i;
    return i;
}
qsizetype endNonSpace(QStringView text, qsizetype from)
{
    qsizetype j = text.size();
    // The scan stops at from, so an all-space text gives an empty range instead of moving j below
    // the start.
    while (j > from && isEcmaWhiteSpace(text[j - 1].unicode()))
        --j;
    return j;
}
} // namespace

QString ecmaTrim(QStringView text)
{
    const auto i = firstNonSpace(text);
    // For "  7 " the scanners give i = 2 and an end of 3, so mid(2, 1) is "7". For an all-space
    // text both values equal the size and the result is empty.
    return text.mid(i, endNonSpace(text, i) - i).toString();
}

QString ecmaTrimLeft(QStringView text)
{
    return text.mid(firstNonSpace(text)).toString();
}

QString ecmaTrimRight(QStringView text)
{
    // Scanning back to 0 turns an all-space text into an empty one.
    return text.left(endNonSpace(text, 0)).toString();
}

std::optional<qint64> parseIntStrict(QStringView text)
{
    const auto i0 = firstNonSpace(text);
    const QStringView s = text.mid(i0, endNonSpace(text, i0) - i0);
    if (s.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (s[0] == u'+' || s[0] == u'-') {
        negative = s[0] == u'-';
        ++i;
    }
    int base = 10;
    // The prefix needs a character after the "0", so a lone "0" stays decimal. A bare "0x" takes
    // the prefix and is then refused by the next check, because no digits follow.
    if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // This also refuses a bare sign such as "-".
    if (i >= s.size())
        return std::nullopt;
    // Accumulate as a negative number so that the minimum 64-bit value is reachable.
    const qint64 limit = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        // This checks value * base - digit >= limit before multiplying. Integer division truncates
        // toward zero, which rounds this negative bound up, so the test is exact. For example,
        // with value -922337203685477580 and digit 8, (limit + 8) / 10 equals value and the result
        // is exactly the minimum. With digit 9 the bound is -922337203685477579 and the text is
        // refused.
        if (value < (limit + digit) / base)
            return std::nullopt;
        value = value * base - digit;
    }
    if (negative)
        return value;
    // "9223372036854775808" reaches the minimum but has no positive counterpart in 64 bits, so it
    // is refused while "-9223372036854775808" is accepted.
    if (value == limit)
        return std::nullopt;
    return -value;
}

std::optional<double> parseDoubleStrict(QStringView text)
{
    const auto i0 = firstNonSpace(text);
    const QStringView s = text.mid(i0, endNonSpace(text, i0) - i0);
    if (s.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (s[0] == u'+' || s[0] == u'-') {
        negative = s[0] == u'-';
        ++i;
    }
    // The sign is removed before the keyword checks, so "-Infinity" is read and the text given to
    // from_chars never carries a sign.
    const QStringView body = s.mid(i);
    if (body == u"Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (body == u"NaN")
        return std::numeric_limits<double>::quiet_NaN();
    // digits [. digits] [e [sign] digits], at least one digit in the mantissa
    qsizetype j = 0;
    int mantissaDigits = 0;
    // Digits before and after the point are counted together, so "12." and ".5" pass while "."
    // alone has none.
    while (j < body.size() && body[j].isDigit() && body[j].unicode() < 128) {
        ++j;
        ++mantissaDigits;
    }
    if (j < body.size() && body[j] == u'.') {
        ++j;
        while (j < body.size() && body[j].unicode() >= u'0' && body[j].unicode() <= u'9') {
            ++j;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (j < body.size() && (body[j] == u'e' || body[j] == u'E')) {
        ++j;
        if (j < body.size() && (body[j] == u'+' || body[j] == u'-'))
            ++j;
        int expDigits = 0;
        while (j < body.size() && body[j].unicode() >= u'0' && body[j].unicode() <= u'9') {
            ++j;
            ++expDigits;
        }
        // An exponent marker needs digits, so "1e" and "1e+" are refused.
        if (expDigits == 0)
            return std::nullopt;
    }
    if (j != body.size())
        return std::nullopt;
    // By now every character is ASCII, so the Latin-1 bytes are the same text.
    const QByteArray ascii = body.toLatin1();
    double value = 0;
    const auto result = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow and underflow: decide which it was.
        const bool tiny = ascii.contains("e-") || ascii.contains("E-");
        // For example, "1e-400" becomes 0 and "1e400" becomes infinity. The sign is applied
        // afterwards.
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

QString formatDouble(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // to_chars writes a whole value such as 16 with no point or exponent, so ".0" is added.
    // "1e+21" already has an exponent and is left alone.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'E'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace stagora
