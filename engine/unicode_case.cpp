#include "unicode_case.h"

#include <unicode/uchar.h>

namespace stagora {

UChar32 lowerCodePoint(UChar32 c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? c | 0x20 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20; // Latin-1 capitals
    if (c < 0x100 || (c >= 0x430 && c <= 0x45F) || (c >= 0x3000 && c <= 0xA63F) || (c >= 0xA800 && c <= 0xD7FF))
        return c; // lower case, or scripts without case (kana, CJK, Hangul)
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20; // Cyrillic capitals
    return u_tolower(c);
}

} // namespace stagora
