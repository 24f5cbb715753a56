#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace stagora {

// The ECMAScript WhiteSpace and LineTerminator set: TAB, VT, FF, SP, NBSP, U+FEFF, the Zs
// category, LF, CR, U+2028 and U+2029.
bool isEcmaWhiteSpace(char16_t c);
bool isEcmaLineTerminator(char16_t c);

QString ecmaTrim(QStringView text);
QString ecmaTrimLeft(QStringView text);
QString ecmaTrimRight(QStringView text);

// Strict integer reading: surrounding white space, an optional sign, then decimal digits or
// "0x" and hexadecimal digits, within 64 bits. "080" is 80; "120 bpm", "", "1.0" are none.
std::optional<qint64> parseIntStrict(QStringView text);

// Strict reading of a real number: surrounding white space, optional sign, digits with an
// optional fraction and exponent, or "Infinity" and "NaN". "12.", ".5" and "1e3" are read;
// "1,5" and "12 bpm" are none.
std::optional<double> parseDoubleStrict(QStringView text);

// Shortest text of a real number that reads back the same, always with a fraction when it is
// whole ("16.0", "0.5", "1e+21").
QString formatDouble(double value);

} // namespace stagora
