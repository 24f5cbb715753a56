#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <functional>

namespace stagora {

// Compiles a pattern written in ECMAScript syntax so that it matches with ECMAScript meaning:
//   \s, \S    the ECMAScript white-space and line-terminator set, also inside classes;
//   \d, \w    ASCII only (\b likewise);
//   .         anything but LF, CR, U+2028 and U+2029, unless the "s" flag is given;
//   ^ and $   the very start and end of the text, unless the "m" flag is given, then also
//             around every line terminator;
//   \v        vertical tab only; \uHHHH, \u{H...} and \0 as in ECMAScript;
//   \p{Script=X}, \p{sc=X}, \p{General_Category=X} as PCRE property names;
//   [^] anything, [] nothing.
// Flags: any of "i" (ignore case), "m" (multi-line), "s" (dot matches all), "u" (unicode),
// "g" and "y" are accepted and ignored (they concern the caller's loop, not the pattern).
// Lookbehind must have a bounded length (a PCRE limit). Compile once per pattern: keep the result
// in a function-local static.
QRegularExpression ecmaRegex(QStringView pattern, QStringView flags = {});

// The PCRE pattern ecmaRegex compiles, for diagnostics and tests.
QString translateEcmaPattern(QStringView pattern, QStringView flags = {});

// String.prototype.replace with a replacement template: "$&", "$1".."$99", "$<name>", "$$",
// "$`" and "$'". Replaces the first match, or every match when `global` is true.
QString ecmaReplace(const QString &text, const QRegularExpression &re, QStringView replacement,
                    bool global = true);
// The same with a function computing each replacement from its match.
QString ecmaReplace(const QString &text, const QRegularExpression &re,
                    const std::function<QString(const QRegularExpressionMatch &)> &replace,
                    bool global = true);

// String.prototype.split with a pattern: the pieces between matches, plus the captured groups
// of every match (absent groups as empty text). An empty match at the end splits nothing.
QStringList ecmaSplit(const QString &text, const QRegularExpression &re);

// RegExp.prototype.test.
inline bool ecmaTest(const QRegularExpression &re, const QString &text)
{
    return re.match(text).hasMatch();
}

} // namespace stagora
