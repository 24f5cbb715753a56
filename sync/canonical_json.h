#pragma once

#include "common/json.h"

#include <QString>

#include <string>
#include <string_view>

namespace stagora {

// One text for one value, whatever order its maps were built in: map keys sorted by their UTF-16
// code units at every depth, no white space, only the quote, the backslash and control characters
// escaped (\b \t \n \f \r, else \u00xx), everything else (non-ASCII too) written as it is,
// integers as digits, reals in their shortest form that reads back the same, with ".0" when whole
// and an exponent only below 1e-4 or from 1e16 on ("16.0", "0.0001", "1e-05", "1e+16").
// Throws ArgumentError for a value with no JSON form (a real that is not finite, binary data).
QString canonicalJson(const Json &value);
std::string canonicalJsonUtf8(const Json &value);
// Appends the canonical text of value to out.
void appendCanonicalJson(std::string &out, const Json &value);
// Appends text as a JSON string literal, escaped as above.
void appendJsonString(std::string &out, std::string_view text);

// Whether UTF-8 text a sorts before b when both are compared as UTF-16 code units (as QString
// compares). It differs from byte order only for characters above U+FFFF, which UTF-16 sorts
// before U+E000..U+FFFF.
bool utf16Less(std::string_view a, std::string_view b);
// The length of UTF-8 text in UTF-16 code units.
std::size_t utf16Length(std::string_view text);

} // namespace stagora
