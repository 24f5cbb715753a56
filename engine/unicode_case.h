#pragma once

#include <unicode/umachine.h>

namespace stagora {

// The simple lower-case mapping of one code point (ICU's u_tolower), with the scripts of most song
// titles mapped without a table lookup. Shared by search and sorting, which both fold case per
// character on hot paths.
UChar32 lowerCodePoint(UChar32 c);

} // namespace stagora
