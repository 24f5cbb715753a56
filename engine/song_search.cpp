#include "song_search.h"
#include "unicode_case.h"

#include <QVarLengthArray>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <array>
#include <memory>
#include <string>
#include <utility>

namespace stagora {
namespace {

constexpr int kWholeToken = 120;
constexpr int kTokenPrefix = 80;
constexpr int kCompactSubstring = 60;
constexpr int kTitleEqualsQuery = 1200;
constexpr int kArtistEqualsQuery = 1100;
constexpr int kJoinedEqualsQuery = 1000;
constexpr int kJoinedStartsWithQuery = 600;

// Latin letters that carry no decomposition but still read as their plain letters, and the
// ligatures and special letters that searches spell out. Keys are lower case.
constexpr std::pair<char32_t, const char *> kPlainLetters[] = {
    {U'ı', "i"}, {U'ß', "ss"}, {U'æ', "ae"}, {U'œ', "oe"}, {U'ø', "o"}, {U'ł', "l"}, {U'đ', "d"}, {U'ð', "d"},
    {U'ħ', "h"}, {U'ŧ', "t"},  {U'ŀ', "l"},  {U'ŉ', "n"},  {U'ƀ', "b"}, {U'ƚ', "l"}, {U'ƶ', "z"}, {U'ǥ', "g"},
    {U'ȷ', "j"}, {U'ȼ', "c"},  {U'ɇ', "e"},  {U'ɉ', "j"},  {U'ɍ', "r"}, {U'ɏ', "y"}, {U'ɨ', "i"}, {U'ʉ', "u"}};

const char *plainLetterOf(char32_t lower)
{
    for (const auto &[letter, plain] : kPlainLetters) {
        if (letter == lower)
            return plain;
    }
    return nullptr;
}

// The plain ASCII form of every decorated Latin letter of the BMP (and of the circled Latin
// letters), in pages of 256 code points so that a lookup costs two array reads. Built once.
class PlainLatinTable {
public:
    using Entry = std::array<char, 4>; // up to three lower-case letters, NUL-terminated

    PlainLatinTable()
    {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2 *nfkd = icu::Normalizer2::getNFKDInstance(status);
        for (UChar32 c = 0x80; c <= 0xFFFF; ++c) {
            if (U_IS_SURROGATE(c) || !isDecoratedLatinCandidate(c))
                continue;
            std::string plain = plainForm(c, U_SUCCESS(status) ? nfkd : nullptr);
            if (plain.empty() || plain.size() >= sizeof(Entry))
                continue;
            auto &page = pages_[c >> 8];
            if (!page)
                page = std::make_unique<Page>();
            Entry &entry = (*page)[c & 0xFF];
            std::copy(plain.begin(), plain.end(), entry.begin());
        }
    }

    // The plain letters of c, or nullptr when c is not a decorated Latin letter.
    const char *find(char32_t c) const
    {
        if (c > 0xFFFF)
            return nullptr;
        const auto &page = pages_[c >> 8];
        if (!page)
            return nullptr;
        const Entry &entry = (*page)[c & 0xFF];
        return entry[0] ? entry.data() : nullptr;
    }

private:
    using Page = std::array<Entry, 256>;

    static bool isDecoratedLatinCandidate(UChar32 c)
    {
        if (c >= 0x24B6 && c <= 0x24E9) // circled Latin letters are symbols, not letters
            return true;
        if (!(U_GET_GC_MASK(c) & U_GC_L_MASK))
            return false;
        UErrorCode status = U_ZERO_ERROR;
        return uscript_getScript(c, &status) == USCRIPT_LATIN && U_SUCCESS(status);
    }

    static std::string plainForm(UChar32 c, const icu::Normalizer2 *nfkd)
    {
        if (const char *letters = plainLetterOf(char32_t(u_tolower(c))))
            return letters;
        if (!nfkd)
            return {};
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString decomposed = nfkd->normalize(icu::UnicodeString(c), status);
        if (U_FAILURE(status))
            return {};
        std::string plain;
        for (int32_t i = 0; i < decomposed.length();) {
            const UChar32 part = decomposed.char32At(i);
            i += U16_LENGTH(part);
            if (U_GET_GC_MASK(part) & U_GC_M_MASK)
                continue;
            if (const char *letters = plainLetterOf(char32_t(u_tolower(part)))) {
                plain += letters;
            } else if ((part >= 'a' && part <= 'z') || (part >= 'A' && part <= 'Z')) {
                plain += char(part | 0x20);
            } else {
                return {}; // a letter of its own (ŋ, ə, þ ...) keeps its form
            }
        }
        return plain;
    }

    std::array<std::unique_ptr<Page>, 256> pages_;
};

const PlainLatinTable &plainLatinTable()
{
    static const PlainLatinTable table;
    return table;
}

bool isAsciiAlphanumeric(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// Letters of the scripts most titles use, known without a property lookup.
bool isLetterOrNumber(UChar32 c)
{
    if ((c >= 0x400 && c <= 0x45F) || (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) ||
        (c >= 0x30FC && c <= 0x30FE) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
        (c >= 0xAC00 && c <= 0xD7A3))
        return true;
    return U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK);
}

// Writes the normal form of text to out.
void normalizeInto(QStringView text, std::u16string &out)
{
    const char16_t *units = text.utf16();
    const auto size = int32_t(text.size());

    // Written through a pointer into room enough for the worst case: a code unit gives at most three
    // letters and a space before them.
    char16_t *begin = nullptr;
    char16_t *to = nullptr;
    const auto reserve = [&](int32_t inputUnits) {
        out.resize(4 * size_t(inputUnits) + 1);
        begin = to = out.data();
    };
    bool pendingSpace = false;
    const auto put = [&](char16_t c) {
        if (pendingSpace && to != begin)
            *to++ = u' ';
        pendingSpace = false;
        *to++ = c;
    };

    if (std::all_of(units, units + size, [](char16_t c) { return c < 0x80; })) {
        reserve(size);
        for (int32_t i = 0; i < size; ++i) {
            char16_t c = units[i];
            if (c >= u'A' && c <= u'Z')
                c |= 0x20;
            if (isAsciiAlphanumeric(c))
                put(c);
            else
                pendingSpace = true;
        }
        out.resize(size_t(to - begin));
        return;
    }

    // Steps 2 to 4 for one lower-case code point.
    const PlainLatinTable &plain = plainLatinTable();
    const auto take = [&](UChar32 c) {
        if (c < 0x80) {
            if (isAsciiAlphanumeric(char16_t(c)))
                put(char16_t(c));
            else
                pendingSpace = true;
        } else if (const char *letters = plain.find(char32_t(c))) {
            for (; *letters; ++letters)
                put(char16_t(*letters));
        } else if (c >= 0x0300 && c <= 0x036F) {
            // combining diacritics vanish without splitting the word
        } else if (isLetterOrNumber(c)) {
            if (U_IS_BMP(c)) {
                put(char16_t(c));
            } else {
                put(U16_LEAD(c));
                *to++ = U16_TRAIL(c);
            }
        } else {
            pendingSpace = true;
        }
    };

    // Lower case by the root locale's full mapping, the same for every language. It is the simple
    // mapping of each code point except for "İ", which becomes "i" + U+0307 (and the mark goes with
    // the other combining marks), and the capital sigma, whose final form depends on its neighbours:
    // only a text with a sigma needs ICU's mapping with context.
    if (std::find(units, units + size, u'Σ') == units + size) {
        reserve(size);
        for (int32_t i = 0; i < size;) {
            UChar32 c;
            U16_NEXT(units, i, size, c);
            take(c == 0x130 ? UChar32(u'i') : lowerCodePoint(c));
        }
        out.resize(size_t(to - begin));
        return;
    }
    thread_local std::u16string lowered;
    lowered.resize(size_t(size) + 16);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strToLower(lowered.data(), int32_t(lowered.size()), units, size, "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        lowered.resize(size_t(length));
        status = U_ZERO_ERROR;
        length = u_strToLower(lowered.data(), int32_t(lowered.size()), units, size, "", &status);
    }
    if (U_FAILURE(status))
        length = 0;
    reserve(length);
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(lowered.data(), i, length, c);
        take(c);
    }
    out.resize(size_t(to - begin));
}

// Hiragana, katakana, CJK ideographs and Hangul syllables: scripts written without spaces.
bool isCompactScript(char16_t c)
{
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF);
}

using Text = std::u16string_view;
using Tokens = QVarLengthArray<Text, 16>;

// A normalised text has single spaces between its tokens and none at either end.
void splitTokens(Text normalized, Tokens &out)
{
    out.clear();
    size_t start = 0;
    while (start < normalized.size()) {
        size_t end = start;
        while (end < normalized.size() && normalized[end] != u' ')
            ++end;
        if (end > start)
            out.push_back(normalized.substr(start, end - start));
        start = end + 1;
    }
}

int tokenScore(Text queryToken, bool compact, Text field, const Tokens &fieldTokens)
{
    int best = 0;
    for (const Text token : fieldTokens) {
        if (token == queryToken)
            return kWholeToken;
        if (best == 0 && token.starts_with(queryToken))
            best = kTokenPrefix;
    }
    if (best == 0 && compact && field.find(queryToken) != Text::npos)
        best = kCompactSubstring;
    return best;
}

enum class JoinedMatch { None, Prefix, Equal };

// How the two normalised fields joined by one space (or just the non-empty one) match the query,
// without building the joined text.
JoinedMatch matchJoined(Text first, Text second, Text query)
{
    const auto whole = [&](Text text) {
        if (text == query)
            return JoinedMatch::Equal;
        return text.starts_with(query) ? JoinedMatch::Prefix : JoinedMatch::None;
    };
    if (first.empty())
        return whole(second);
    if (second.empty())
        return whole(first);
    if (query.size() <= first.size())
        return first.starts_with(query) ? JoinedMatch::Prefix : JoinedMatch::None;
    if (!query.starts_with(first) || query[first.size()] != u' ' || !second.starts_with(query.substr(first.size() + 1)))
        return JoinedMatch::None;
    return query.size() == first.size() + 1 + second.size() ? JoinedMatch::Equal : JoinedMatch::Prefix;
}

Text textOf(QStringView view)
{
    return Text(view.utf16(), size_t(view.size()));
}

} // namespace

QString SongSearch::normalize(QStringView text)
{
    std::u16string normalized;
    normalizeInto(text, normalized);
    return QString::fromUtf16(normalized.data(), qsizetype(normalized.size()));
}

std::optional<int> SongSearch::score(QStringView query, QStringView title, QStringView artist)
{
    const PreparedQuery prepared(query);
    if (prepared.isEmpty())
        return std::nullopt;
    return prepared.score(title, artist);
}

SongSearch::PreparedQuery::PreparedQuery(QStringView query) : text_(normalize(query))
{
    Tokens tokens;
    splitTokens(textOf(text_), tokens);
    tokens_.reserve(size_t(tokens.size()));
    for (const Text token : tokens)
        tokens_.push_back({token, std::any_of(token.begin(), token.end(), isCompactScript)});
}

std::optional<int> SongSearch::PreparedQuery::score(QStringView title, QStringView artist) const
{
    // Buffers per thread: items are scored one after another, and a worker thread may filter while
    // the UI thread does too.
    thread_local std::u16string titleBuffer;
    thread_local std::u16string artistBuffer;
    normalizeInto(title, titleBuffer);
    normalizeInto(artist, artistBuffer);
    const Text normalizedTitle = titleBuffer;
    const Text normalizedArtist = artistBuffer;

    Tokens titleTokens;
    Tokens artistTokens;
    splitTokens(normalizedTitle, titleTokens);
    splitTokens(normalizedArtist, artistTokens);

    int total = 0;
    for (const Token &token : tokens_) {
        const int best = std::max(tokenScore(token.text, token.compact, normalizedTitle, titleTokens),
                                  tokenScore(token.text, token.compact, normalizedArtist, artistTokens));
        if (best == 0)
            return std::nullopt;
        total += best;
    }

    const Text query = textOf(text_);
    if (normalizedTitle == query)
        total += kTitleEqualsQuery;
    if (normalizedArtist == query)
        total += kArtistEqualsQuery;
    const JoinedMatch artistTitle = matchJoined(normalizedArtist, normalizedTitle, query);
    const JoinedMatch titleArtist = matchJoined(normalizedTitle, normalizedArtist, query);
    if (artistTitle == JoinedMatch::Equal || titleArtist == JoinedMatch::Equal)
        total += kJoinedEqualsQuery;
    else if (artistTitle == JoinedMatch::Prefix || titleArtist == JoinedMatch::Prefix)
        total += kJoinedStartsWithQuery;
    return total;
}

} // namespace stagora
