/*
 * Rewrites ECMAScript regular expressions into PCRE patterns for QRegularExpression and offers
 * ECMAScript-style replace and split on top of them. readFlags turns the flag letters into a Flags
 * value; a Translator then walks the pattern once with a cursor, each atom call consuming at least
 * one character and appending its PCRE form. Escapes go through escape or, inside brackets,
 * characterClass, both falling back to characterEscape for single code points and appendLiteral
 * for identity escapes. ecmaRegex maps only the i flag to a pattern option, since the others are
 * written into the translated text.
 */
#include "ecma_regex.h"

#include <QDebug>

namespace stagora {

namespace {

// The ECMAScript white-space and line-terminator set, as the body of a PCRE class.
constexpr auto kSpaceClassBody =
    u"\\x{9}\\x{a}\\x{b}\\x{c}\\x{d}\\x{20}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}"
    u"\\x{202f}\\x{205f}\\x{3000}\\x{feff}";
// Used for ".", "^" and "$", which treat only these four as line ends.
constexpr auto kLineTerminators = u"\\x{a}\\x{d}\\x{2028}\\x{2029}";

struct Flags {
    bool ignoreCase = false;
    bool multiline = false;
    bool dotAll = false;
    bool unicode = false;
};

Flags readFlags(QStringView flags)
{
    Flags f;
    for (const QChar c : flags) {
        switch (c.unicode()) {
        case u'i':
            f.ignoreCase = true;
            break;
        case u'm':
            f.multiline = true;
            break;
        case u's':
            f.dotAll = true;
            break;
        case u'u':
        // The v flag is read exactly as u here; nothing else tells them apart.
        case u'v':
            f.unicode = true;
            break;
        default:
            break; // g, y, d concern the caller
        }
    }
    return f;
}

bool isHex(QChar c)
{
    const auto u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

QString hexEscape(uint codePoint)
{
    // Writes lowercase hex without padding, so 10 becomes \x{a}.
    return QStringLiteral("\\x{%1}").arg(codePoint, 0, 16);
}

// Turns ECMAScript property names into PCRE's.
QString propertyName(QStringView name)
{
    // Only the value is kept for the script and category keys: "Script=Greek" gives "Greek" and
    // "gc=Lu" gives "Lu"; a name without "=" or with another key is kept whole.
    const auto eq = name.indexOf(u'=');
    if (eq < 0)
        return name.toString();
    const QStringView key = name.left(eq);
    const QStringView value = name.mid(eq + 1);
    if (key == u"Script" || key == u"sc" || key == u"Script_Extensions" || key == u"scx" ||
        key == u"General_Category" || key == u"gc")
        return value.toString();
    return name.toString();
}

// Holds only a view of the pattern, so the pattern text must outlive the translator; run continues
// from the current cursor, so a second call returns the same text.
class Translator {
public:
    Translator(QStringView pattern, Flags flags) : p_(pattern), flags_(flags) {}

    QString run()
    {
        while (i_ < p_.size())
            atom();
        return out_;
    }

private:
    QStringView p_;
    Flags flags_;
    qsizetype i_ = 0;
    QString out_;

    // Returns a null QChar past the end, which equals none of the characters it is tested against.
    QChar peek(qsizetype ahead = 0) const { return i_ + ahead < p_.size() ? p_[i_ + ahead] : QChar(); }

    // Reads an escape after the backslash (i_ at the escaped character) that means one code point,
    // appending its PCRE form; returns false when the escape is not a single character.
    bool characterEscape(QString &into, bool inClass)
    {
        const QChar c = peek();
        switch (c.unicode()) {
        case u'n':
        case u'r':
        case u't':
        case u'f':
            into += u'\\';
            into += c;
            ++i_;
            return true;
        case u'v':
            into += QStringLiteral("\\x{b}");
            ++i_;
            return true;
        case u'0':
            // A \0 followed by a digit is not taken here and returns false.
            if (!peek(1).isDigit()) {
                into += QStringLiteral("\\x{0}");
                ++i_;
                return true;
            }
            break;
        case u'b':
            if (inClass) {
                into += QStringLiteral("\\x{8}");
                ++i_;
                return true;
            }
            return false;
        case u'c':
            if (peek(1).isLetter() && peek(1).unicode() < 128) {
                // The letter's code modulo 32 gives the control character: both \cJ and \cj become
                // \x{a}.
                into += hexEscape(peek(1).unicode() % 32);
                i_ += 2;
                return true;
            }
            // Without a letter the cursor stays on the c, which is then copied as an ordinary
            // character, so the pair matches a backslash followed by c.
            into += QStringLiteral("\\\\");
            return true;
        case u'x':
            if (isHex(peek(1)) && isHex(peek(2))) {
                into += hexEscape(p_.mid(i_ + 1, 2).toUInt(nullptr, 16));
                i_ += 3;
                return true;
            }
            into += u'x';
            ++i_;
            return true;
        case u'u':
            // Braced code points are read only with the u flag; an empty or unclosed brace falls
            // through to the four-digit form.
            if (peek(1) == u'{' && flags_.unicode) {
                const auto close = p_.indexOf(u'}', i_ + 2);
                if (close > i_ + 2) {
                    into += hexEscape(p_.mid(i_ + 2, close - i_ - 2).toUInt(nullptr, 16));
                    i_ = close + 1;
                    return true;
                }
            }
            if (isHex(peek(1)) && isHex(peek(2)) && isHex(peek(3)) && isHex(peek(4))) {
                uint unit = p_.mid(i_ + 1, 4).toUInt(nullptr, 16);
                i_ += 5;
                // A surrogate pair written as two escapes is one code point.
                if (QChar::isHighSurrogate(unit) && peek() == u'\\' && peek(1) == u'u' && isHex(peek(2)) &&
                    isHex(peek(3)) && isHex(peek(4)) && isHex(peek(5))) {
                    const uint low = p_.mid(i_ + 2, 4).toUInt(nullptr, 16);
                    if (QChar::isLowSurrogate(low)) {
                        unit = QChar::surrogateToUcs4(char16_t(unit), char16_t(low));
                        i_ += 6;
                    }
                }
                into += hexEscape(unit);
                return true;
            }
            // Neither form matched, so the escape is just the letter u.
            into += u'u';
            ++i_;
            return true;
        default:
            break;
        }
        return false;
    }

    void appendLiteral(QString &into, QChar c)
    {
        // Characters PCRE could read differently are escaped; everything else is copied.
        static const QString special = QStringLiteral("\\^$.|?*+()[]{}/-#");
        // A "-" reaching this function is escaped; bare range dashes inside classes are added by
        // characterClass itself.
        if (special.contains(c))
            into += u'\\';
        into += c;
    }

    void atom()
    {
        const QChar c = p_[i_];
        switch (c.unicode()) {
        case u'\\':
            ++i_;
            escape();
            return;
        case u'[':
            characterClass();
            return;
        case u'.':
            ++i_;
            // Without the s flag a dot becomes a class that excludes the four line terminators.
            out_ += flags_.dotAll ? QStringLiteral("[\\s\\S]")
                                  : QStringLiteral("[^%1]").arg(QStringView(kLineTerminators));
            return;
        case u'^':
            ++i_;
            // \A and \z anchor at the very start and end, unlike PCRE's $, which also matches
            // before a final newline; with the m flag a lookbehind or lookahead on the four
            // terminators takes their place.
            out_ += flags_.multiline
                        ? QStringLiteral("(?:\\A|(?<=[%1]))").arg(QStringView(kLineTerminators))
                        : QStringLiteral("\\A");
            return;
        case u'$':
            ++i_;
            out_ += flags_.multiline
                        ? QStringLiteral("(?=[%1]|\\z)").arg(QStringView(kLineTerminators))
                        : QStringLiteral("\\z");
            return;
        case u'(':
            ++i_;
            out_ += u'(';
            if (peek() == u'?') {
                // (?: (?= (?! (?<= (?<! (?<name> pass through unchanged
                if (peek(1) == u'<' && peek(2) != u'=' && peek(2) != u'!') {
                    const auto close = p_.indexOf(u'>', i_);
                    if (close > 0) {
                        out_ += p_.mid(i_, close + 1 - i_);
                        i_ = close + 1;
                        return;
                    }
                }
                out_ += u'?';
                ++i_;
            }
            return;
        case u'#':
        case u' ':
            // Literal in both; escaped in case extended mode is ever switched on.
            out_ += u'\\';
            out_ += c;
            ++i_;
            return;
        default:
            out_ += c;
            ++i_;
            return;
        }
    }

    void escape()
    {
        // A backslash at the very end of the pattern becomes a literal backslash.
        if (i_ >= p_.size()) {
            out_ += QStringLiteral("\\\\");
            return;
        }
        const QChar c = peek();
        switch (c.unicode()) {
        case u's':
            // \s becomes the explicit ECMAScript set and \S its complement, instead of PCRE's own
            // meaning.
            out_ += QStringLiteral("[%1]").arg(QStringView(kSpaceClassBody));
            ++i_;
            return;
        case u'S':
            out_ += QStringLiteral("[^%1]").arg(QStringView(kSpaceClassBody));
            ++i_;
            return;
        case u'd':
        case u'D':
        case u'w':
        case u'W':
        case u'b':
        case u'B':
            out_ += u'\\';
            out_ += c;
            ++i_;
            return;
        case u'p':
        case u'P':
            // Without the u flag or a closing brace, \p and \P are the plain letters.
            if (flags_.unicode && peek(1) == u'{') {
                const auto close = p_.indexOf(u'}', i_ + 2);
                if (close > 0) {
                    out_ += QStringLiteral("\\%1{%2}").arg(c, propertyName(p_.mid(i_ + 2, close - i_ - 2)));
                    i_ = close + 1;
                    return;
                }
            }
            out_ += c;
            ++i_;
            return;
        case u'k':
            if (peek(1) == u'<') {
                const auto close = p_.indexOf(u'>', i_);
                if (close > 0) {
                    out_ += QStringLiteral("\\k");
                    // Copies "<name>" with both brackets, giving \k<name>.
                    out_ += p_.mid(i_ + 1, close - i_);
                    i_ = close + 1;
                    return;
                }
            }
            out_ += u'k';
            ++i_;
            return;
        default:
            break;
        }
        if (c.isDigit() && c != u'0') {
            // Back reference \1..\99.
            qsizetype j = i_;
            // At most two digits are read, so \123 becomes a reference to group 12 followed by the
            // literal 3.
            while (j < p_.size() && p_[j].isDigit() && j - i_ < 2)
                ++j;
            out_ += QStringLiteral("(?:\\g{%1})").arg(p_.mid(i_, j - i_));
            i_ = j;
            return;
        }
        // Whatever characterEscape rejects, such as \q or a \0 before a digit, is copied as the
        // character itself, escaped where PCRE would read it as syntax.
        if (characterEscape(out_, false))
            return;
        // Identity escape: the character itself.
        appendLiteral(out_, c);
        ++i_;
    }

    // One ECMAScript class; i_ at "[". Classes that hold \S are built from alternatives, because a
    // PCRE class cannot hold the complement of another set.
    void characterClass()
    {
        ++i_;
        bool negated = false;
        if (peek() == u'^') {
            negated = true;
            ++i_;
        }
        // "[]" matches nothing and "[^]" any character; written as they are, PCRE would read the
        // "]" as a class member.
        if (peek() == u']') {
            ++i_;
            out_ += negated ? QStringLiteral("[\\s\\S]") : QStringLiteral("(?!)");
            return;
        }
        QString body;
        bool hasNotSpace = false;
        while (i_ < p_.size() && p_[i_] != u']') {
            const QChar c = p_[i_];
            if (c == u'\\') {
                ++i_;
                if (i_ >= p_.size())
                    break;
                const QChar e = peek();
                if (e == u's') {
                    body += kSpaceClassBody;
                    ++i_;
                } else if (e == u'S') {
                    // \S cannot go into a PCRE class body, so it only sets a flag for the rewrite
                    // below.
                    hasNotSpace = true;
                    ++i_;
                } else if (e == u'd' || e == u'D' || e == u'w' || e == u'W') {
                    body += u'\\';
                    body += e;
                    ++i_;
                } else if ((e == u'p' || e == u'P') && flags_.unicode && peek(1) == u'{') {
                    const auto close = p_.indexOf(u'}', i_ + 2);
                    body += QStringLiteral("\\%1{%2}").arg(e, propertyName(p_.mid(i_ + 2, close - i_ - 2)));
                    i_ = close + 1;
                } else if (e == u'-') {
                    // An escaped dash stays escaped so that PCRE never reads it as a range.
                    body += QStringLiteral("\\-");
                    ++i_;
                } else if (!characterEscape(body, true)) {
                    appendLiteral(body, e);
                    ++i_;
                }
            } else if (c == u'-') {
                // An unescaped dash is kept bare so that ranges such as a-z still work.
                body += u'-';
                ++i_;
            } else {
                appendLiteral(body, c);
                ++i_;
            }
        }
        // When the pattern ends without a "]", this steps past the end and run stops.
        ++i_; // the closing "]"
        // A "-" written first or last is literal in both dialects; PCRE agrees once it is kept there.
        const QString space = QStringView(kSpaceClassBody).toString();
        if (!hasNotSpace) {
            out_ += QStringLiteral("[%1%2]").arg(negated ? QStringLiteral("^") : QString(), body);
            return;
        }
        // With \S the class becomes alternatives: [a\S] is a choice between [a] and any non-space;
        // [^a\S] is a space character that is not a, and with an empty body [^\S] is the space set
        // alone.
        if (!negated) {
            out_ += body.isEmpty() ? QStringLiteral("[^%1]").arg(space)
                                   : QStringLiteral("(?:[%1]|[^%2])").arg(body, space);
        } else {
            // Neither in body nor a non-space: a space that is not in body.
            out_ += body.isEmpty() ? QStringLiteral("[%1]").arg(space)
                                   : QStringLiteral("(?:(?![%1])[%2])").arg(body, space);
        }
    }
};

} // namespace

QString translateEcmaPattern(QStringView pattern, QStringView flags)
{
    // Flags g, y and d are dropped by readFlags.
    return Translator(pattern, readFlags(flags)).run();
}

QRegularExpression ecmaRegex(QStringView pattern, QStringView flags)
{
    const Flags f = readFlags(flags);
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    // Only i becomes a pattern option; m, s and u are already expressed in the translated text.
    if (f.ignoreCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(translateEcmaPattern(pattern, flags), options);
    if (!re.isValid())
        qWarning() << "invalid pattern" << pattern << re.errorString() << "at" << re.patternErrorOffset();
    return re;
}

QString ecmaReplace(const QString &text, const QRegularExpression &re,
                    const std::function<QString(const QRegularExpressionMatch &)> &replace, bool global)
{
    QString out;
    qsizetype last = 0;
    qsizetype from = 0;
    // from is where the next search starts and last is the end of the text already copied into
    // out.
    while (from <= text.size()) {
        const auto m = re.match(text, from);
        if (!m.hasMatch())
            break;
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += replace(m);
        last = m.capturedEnd();
        if (!global)
            break;
        from = m.capturedEnd();
        if (m.capturedLength() == 0) {
            // Without this stop an empty match at the end would be found again at the same
            // position on every pass.
            if (from >= text.size())
                break;
            // Step over an empty match by one code point, as ECMAScript does with the u flag.
            if (QChar::isHighSurrogate(text[from].unicode()) && from + 1 < text.size() &&
                QChar::isLowSurrogate(text[from + 1].unicode()))
                ++from;
            ++from;
            out += QStringView(text).mid(last, from - last);
            last = from;
        }
    }
    // Copies the text after the last match, or all of it when nothing matched.
    out += QStringView(text).mid(last);
    return out;
}

QString ecmaReplace(const QString &text, const QRegularExpression &re, QStringView replacement, bool global)
{
    return ecmaReplace(
        text, re,
        [&](const QRegularExpressionMatch &m) {
            QString r;
            for (qsizetype i = 0; i < replacement.size(); ++i) {
                const QChar c = replacement[i];
                // A lone "$", including one at the very end, is copied as it is.
                if (c != u'$' || i + 1 >= replacement.size()) {
                    r += c;
                    continue;
                }
                const QChar n = replacement[i + 1];
                if (n == u'$') {
                    r += u'$';
                    ++i;
                } else if (n == u'&') {
                    r += m.captured(0);
                    ++i;
                } else if (n == u'`') {
                    r += QStringView(text).left(m.capturedStart());
                    ++i;
                } else if (n == u'\'') {
                    r += QStringView(text).mid(m.capturedEnd());
                    ++i;
                } else if (n.isDigit() && n.unicode() < 128) {
                    const int groups = re.captureCount();
                    int index = n.digitValue();
                    qsizetype used = 1;
                    // Two digits are taken only when they name an existing group: with one group
                    // "$10" is group 1 followed by 0, and with no groups "$1" stays literal.
                    if (i + 2 < replacement.size() && replacement[i + 2].isDigit() &&
                        replacement[i + 2].unicode() < 128) {
                        const int two = index * 10 + replacement[i + 2].digitValue();
                        if (two >= 1 && two <= groups) {
                            index = two;
                            used = 2;
                        }
                    }
                    if (index >= 1 && index <= groups) {
                        r += m.captured(index);
                        i += used;
                    } else {
                        // Only the "$" is copied here; the next character is handled by the
                        // following pass.
                        r += c;
                    }
                } else if (n == u'<') {
                    const auto close = replacement.indexOf(u'>', i + 2);
                    if (close < 0) {
                        r += c;
                    } else {
                        r += m.captured(replacement.mid(i + 2, close - i - 2));
                        i = close;
                    }
                } else {
                    r += c;
                }
            }
            return r;
        },
        global);
}

QStringList ecmaSplit(const QString &text, const QRegularExpression &re)
{
    QStringList out;
    // Empty text gives one empty piece unless the pattern matches it, and then no pieces at all.
    if (text.isEmpty()) {
        if (!re.match(text).hasMatch())
            out << text;
        return out;
    }
    qsizetype p = 0; // start of the current piece
    qsizetype q = p; // where to try the next match
    while (q < text.size()) {
        // Matches only starting exactly at q, so q walks through every position in turn.
        const auto m = re.match(text, q, QRegularExpression::NormalMatch,
                                QRegularExpression::AnchorAtOffsetMatchOption);
        // An empty match at the piece start is skipped, so a pattern matching empty text splits
        // between characters: "ab" with an empty pattern gives "a" and "b".
        if (!m.hasMatch() || m.capturedEnd() == p || m.capturedEnd() > text.size()) {
            ++q;
            continue;
        }
        const qsizetype e = m.capturedEnd();
        if (e == p) {
            ++q;
            continue;
        }
        // "a,b" split by "," finds no match at 0 and one at 1 ending at 2, adds "a" and goes on
        // from 2, and the rest "b" is added after the loop.
        out << text.mid(p, q - p);
        // Each capturing group of the separator follows the piece before it.
        for (int g = 1; g <= re.captureCount(); ++g)
            out << m.captured(g);
        p = e;
        q = p;
    }
    out << text.mid(p);
    return out;
}

} // namespace stagora
