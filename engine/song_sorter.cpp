#include "song_sorter.h"
#include "unicode_case.h"

#include "common/ecma_string.h"

#include <QHash>
#include <QtEndian>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace stagora {

namespace {

// The token "#" sorts after everything, characters outside the alphabet included.
constexpr std::uint32_t kHashRank = 999999999;
// How far characters outside an alphabet rank after its last letter.
constexpr int kOutsideAlphabetOffset = 1000;

enum class LanguageKind { Default, Turkic, Japanese, Korean };

QStringList lettersOf(QStringView spaced)
{
    QStringList letters;
    for (const auto piece : spaced.split(u' ', Qt::SkipEmptyParts))
        letters.append(piece.toString());
    return letters;
}

QStringList latinAlphabet()
{
    return lettersOf(u"a b c d e f g h i j k l m n o p q r s t u v w x y z");
}

QStringList buildAlphabet(QStringView key)
{
    if (key == u"tr")
        return lettersOf(u"a b c ç d e f g ğ h ı i j k l m n o ö p q r s ş t u ü v w x y z");
    if (key == u"az")
        return lettersOf(u"a b c ç d e ə f g ğ h x ı i j k q l m n o ö p r s ş t u ü v y z");
    if (key == u"cs")
        return lettersOf(u"a á b c č d ď e é ě f g h ch i í j k l m n ň o ó p q r ř s š t ť u ú ů v w x y ý z ž");
    if (key == u"da" || key == u"no")
        return lettersOf(u"a b c d e f g h i j k l m n o p q r s t u v w x y z æ ø å");
    if (key == u"de")
        return lettersOf(u"a ä b c d e f g h i j k l m n o ö p q r s ß t u ü v w x y z");
    if (key == u"es")
        return lettersOf(u"a b c d e f g h i j k l m n ñ o p q r s t u v w x y z");
    if (key == u"fi" || key == u"sv")
        return lettersOf(u"a b c d e f g h i j k l m n o p q r s t u v w x y z å ä ö");
    if (key == u"fr")
        return lettersOf(u"a à â b c ç d e é è ê ë f g h i î ï j k l m n o ô p q r s t u ù û ü v w x y ÿ z");
    if (key == u"it")
        return lettersOf(u"a b c d e f g h i l m n o p q r s t u v z j k w x y");
    if (key == u"pt")
        return lettersOf(u"a á â ã à b c ç d e é ê f g h i í j k l m n o ó ô õ p q r s t u ú v w x y z");
    if (key == u"ru")
        return lettersOf(u"а б в г д е ё ж з и й к л м н о п р с т у ф х ц ч ш щ ъ ы ь э ю я") + latinAlphabet();
    if (key == u"ja")
        return lettersOf(u"あ い う え お か き く け こ さ し す せ そ た ち つ て と な に ぬ ね の は ひ ふ へ ほ "
                         u"ま み む め も や ゆ よ ら り る れ ろ わ を ん") +
               latinAlphabet();
    if (key == u"ko")
        return lettersOf(u"ㄱ ㄲ ㄴ ㄷ ㄸ ㄹ ㅁ ㅂ ㅃ ㅅ ㅆ ㅇ ㅈ ㅉ ㅊ ㅋ ㅌ ㅍ ㅎ") + latinAlphabet();
    return latinAlphabet();
}

// The languages with an alphabet of their own; every other language uses the Latin one.
constexpr std::array<std::u16string_view, 15> kLanguageKeys = {u"tr", u"az", u"cs", u"da", u"no", u"de", u"es", u"fi",
                                                               u"sv", u"fr", u"it", u"pt", u"ru", u"ja", u"ko"};

QStringView trimmed(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isEcmaWhiteSpace(text[start].unicode()))
        ++start;
    while (end > start && isEcmaWhiteSpace(text[end - 1].unicode()))
        --end;
    return text.mid(start, end - start);
}

QStringView viewOf(const std::u16string &s)
{
    return QStringView(s.data(), qsizetype(s.size()));
}

// Root-locale full lower-casing of text into out; Turkish and Azerbaijani first turn "İ" into "i"
// and "I" into "ı", which the language-independent mapping would not.
void lowerForLanguage(QStringView text, LanguageKind kind, std::u16string &out)
{
    const bool turkic = kind == LanguageKind::Turkic;
    const char16_t *units = text.utf16();
    const auto size = int32_t(text.size());
    out.clear();

    // The full mapping is the simple mapping of each code point, except that "İ" becomes "i" +
    // U+0307 and a capital sigma takes its final form at the end of a word. Only the sigma needs
    // ICU's mapping with context, so the common case stays a table lookup per character.
    if (std::find(units, units + size, u'Σ') == units + size) {
        out.resize(2 * size_t(size)); // no code point grows to more than two units
        char16_t *to = out.data();
        for (int32_t i = 0; i < size;) {
            UChar32 c;
            U16_NEXT(units, i, size, c);
            if (c == u'I' && turkic) {
                *to++ = u'ı';
            } else if (c == 0x130) {
                *to++ = u'i';
                if (!turkic)
                    *to++ = 0x307;
            } else {
                c = lowerCodePoint(c);
                if (U_IS_BMP(c)) {
                    *to++ = char16_t(c);
                } else {
                    *to++ = U16_LEAD(c);
                    *to++ = U16_TRAIL(c);
                }
            }
        }
        out.resize(size_t(to - out.data()));
        return;
    }

    thread_local std::u16string replaced;
    if (turkic) {
        replaced.assign(units, size_t(size));
        for (auto &c : replaced) {
            if (c == u'İ')
                c = u'i';
            else if (c == u'I')
                c = u'ı';
        }
        units = replaced.data();
    }

    out.resize(size_t(size) + 16); // the mapping may lengthen the text; retried below if not enough
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strToLower(out.data(), int32_t(out.size()), units, int32_t(size), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(size_t(length));
        status = U_ZERO_ERROR;
        length = u_strToLower(out.data(), int32_t(out.size()), units, int32_t(size), "", &status);
    }
    out.resize(U_SUCCESS(status) ? size_t(length) : 0);
}

struct BreakIteratorCloser {
    void operator()(UBreakIterator *iterator) const { ubrk_close(iterator); }
};

// Between two code points whose cluster-break class is Other or a precomposed Hangul syllable
// there is always a boundary, which covers Latin, Cyrillic, kana, CJK and Hangul titles without
// running the full rules.
bool isAlwaysOwnCluster(UChar32 c)
{
    // Ranges known to be Other (or Hangul LV/LVT) spare the property lookup for most titles.
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x300 && c != 0xAD))
        return true; // printable ASCII, Latin-1, Latin Extended
    if ((c >= 0x370 && c <= 0x482) || (c >= 0x48A && c <= 0x52F))
        return true; // Greek and Cyrillic letters
    if ((c >= 0x3041 && c <= 0x3096) || (c >= 0x309B && c <= 0x30FF))
        return true; // kana, without the combining voiced marks
    if ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3))
        return true; // CJK ideographs, precomposed Hangul syllables
    const auto kind = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind == U_GCB_OTHER || kind == U_GCB_LV || kind == U_GCB_LVT;
}

// The boundaries of the extended grapheme clusters of text, both ends included.
void clusterBoundaries(QStringView text, std::vector<int32_t> &bounds)
{
    bounds.clear();
    const char16_t *units = text.utf16();
    const auto length = int32_t(text.size());

    bool simple = true;
    for (int32_t i = 0; i < length && simple;) {
        UChar32 c;
        U16_NEXT(units, i, length, c);
        simple = isAlwaysOwnCluster(c);
    }
    if (simple) {
        for (int32_t i = 0; i < length;) {
            bounds.push_back(i);
            U16_FWD_1(units, i, length);
        }
        bounds.push_back(length);
        return;
    }

    thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator([] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator *opened = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        return U_SUCCESS(status) ? opened : nullptr;
    }());
    UErrorCode status = U_ZERO_ERROR;
    if (iterator)
        ubrk_setText(iterator.get(), units, length, &status);
    if (!iterator || U_FAILURE(status)) {
        for (int32_t i = 0; i < length;) {
            bounds.push_back(i);
            U16_FWD_1(units, i, length);
        }
        bounds.push_back(length);
        return;
    }
    for (int32_t at = ubrk_first(iterator.get()); at != UBRK_DONE; at = ubrk_next(iterator.get()))
        bounds.push_back(at);
    ubrk_setText(iterator.get(), nullptr, 0, &status); // drop the pointer into the caller's text
}

// The single code point of a token, or -1 when it has none or several.
UChar32 singleCodePoint(QStringView token)
{
    if (token.size() == 1 && !QChar::isSurrogate(token[0].unicode()))
        return token[0].unicode();
    if (token.size() == 2 && QChar::isHighSurrogate(token[0].unicode()) && QChar::isLowSurrogate(token[1].unicode()))
        return UChar32(QChar::surrogateToUcs4(token[0], token[1]));
    return -1;
}

// The initial consonant of a precomposed Hangul syllable (compatibility jamo), or 0.
char16_t koreanInitial(QStringView token)
{
    static constexpr std::u16string_view initials = u"ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ";
    const UChar32 c = singleCodePoint(token);
    if (c < 0xAC00 || c > 0xD7A3)
        return 0;
    return initials[size_t((c - 0xAC00) / 588)];
}

// A single katakana letter becomes its hiragana, then small and voiced kana their plain form.
char16_t normalizeJapaneseCodePoint(char16_t c)
{
    static constexpr std::u16string_view marked =
        u"ぁぃぅぇぉゃゅょっゎがぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽゔ";
    static constexpr std::u16string_view plain =
        u"あいうえおやゆよつわかきくけこさしすせそたちつてとはひふへほはひふへほう";
    static_assert(marked.size() == plain.size());
    if (c >= 0x30A1 && c <= 0x30F6)
        c -= 0x60;
    const auto at = marked.find(c);
    return at == std::u16string_view::npos ? c : plain[at];
}

} // namespace

struct SongSorter::Language {
    LanguageKind kind = LanguageKind::Default;
    QStringList alphabet;
    QHash<QString, int> rankMap;
    // The letters made of several grapheme clusters, longest first, each split into its clusters.
    std::vector<std::vector<QString>> multiCharacterLetters;
    // rankMap again for the letters of one BMP code point, which nearly every token is: pages of
    // 256 code points, so that a lookup costs two array reads.
    using RankPage = std::array<std::int16_t, 256>;
    std::array<std::unique_ptr<RankPage>, 256> codePointRank;
    std::uint32_t outsideRank = 0;

    explicit Language(QStringView key) : alphabet(buildAlphabet(key))
    {
        if (key == u"tr" || key == u"az")
            kind = LanguageKind::Turkic;
        else if (key == u"ja")
            kind = LanguageKind::Japanese;
        else if (key == u"ko")
            kind = LanguageKind::Korean;
        outsideRank = std::uint32_t(alphabet.size() + kOutsideAlphabetOffset);

        std::vector<int32_t> bounds;
        for (int rank = 0; rank < alphabet.size(); ++rank) {
            const QString &letter = alphabet[rank];
            rankMap.insert(letter, rank);
            if (letter.size() == 1) {
                const char16_t c = letter[0].unicode();
                auto &page = codePointRank[c >> 8];
                if (!page) {
                    page = std::make_unique<RankPage>();
                    page->fill(-1);
                }
                (*page)[c & 0xFF] = std::int16_t(rank);
            }

            clusterBoundaries(letter, bounds);
            if (bounds.size() > 2) {
                std::vector<QString> clusters;
                for (size_t i = 0; i + 1 < bounds.size(); ++i)
                    clusters.push_back(letter.mid(bounds[i], bounds[i + 1] - bounds[i]));
                multiCharacterLetters.push_back(std::move(clusters));
            }
        }
        std::stable_sort(multiCharacterLetters.begin(), multiCharacterLetters.end(),
                         [](const auto &a, const auto &b) { return a.size() > b.size(); });
    }

    std::uint32_t rankOf(QStringView rankKey) const
    {
        int rank = -1;
        if (rankKey.size() == 1) {
            const char16_t c = rankKey[0].unicode();
            if (const auto &page = codePointRank[c >> 8])
                rank = (*page)[c & 0xFF];
        } else if (!multiCharacterLetters.empty()) {
            rank = rankMap.value(rankKey.toString(), -1);
        }
        return rank >= 0 ? std::uint32_t(rank) : outsideRank;
    }

    // The text a token is ranked by: its Korean initial, its plain hiragana, or itself lower-cased.
    void rankKeyOf(QStringView token, std::u16string &key) const
    {
        if (token.size() == 1 && token[0].unicode() < 0x80 && !(token[0] >= u'A' && token[0] <= u'Z')) {
            key.assign(1, token[0].unicode()); // the common case, the same in every language
            return;
        }
        switch (kind) {
        case LanguageKind::Korean:
            if (const char16_t initial = koreanInitial(token)) {
                key.assign(1, initial);
                return;
            }
            break;
        case LanguageKind::Japanese:
            key.assign(token.utf16(), size_t(token.size()));
            if (token.size() == 1)
                key[0] = normalizeJapaneseCodePoint(key[0]);
            return;
        case LanguageKind::Default:
        case LanguageKind::Turkic: {
            // Tokens come from lower-cased text, so this almost never changes them; the property
            // check spares the case mapping.
            bool changes = false;
            const char16_t *units = token.utf16();
            for (int32_t i = 0, n = int32_t(token.size()); i < n && !changes;) {
                UChar32 c;
                U16_NEXT(units, i, n, c);
                changes = u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_LOWERCASED);
            }
            if (changes) {
                lowerForLanguage(token, kind, key);
                return;
            }
            break;
        }
        }
        key.assign(token.utf16(), size_t(token.size()));
    }

    // Trims and lower-cases text into lowered and gives the boundaries of its tokens there: grapheme
    // clusters, except that a multi-character letter of the language is one token. False for a
    // blank text.
    bool tokenize(QStringView text, std::u16string &lowered, std::vector<int32_t> &tokenBounds) const
    {
        lowerForLanguage(trimmed(text), kind, lowered);
        if (lowered.empty()) {
            tokenBounds.clear();
            return false;
        }
        splitTokens(viewOf(lowered), tokenBounds);
        return true;
    }

    // The token boundaries of a text already lower-cased for the language.
    void splitTokens(QStringView lower, std::vector<int32_t> &tokenBounds) const
    {
        thread_local std::vector<int32_t> bounds;
        tokenBounds.clear();
        clusterBoundaries(lower, bounds);
        if (multiCharacterLetters.empty()) {
            tokenBounds.swap(bounds);
            return;
        }
        const size_t clusterCount = bounds.size() - 1;
        const auto cluster = [&](size_t i) { return lower.mid(bounds[i], bounds[i + 1] - bounds[i]); };
        for (size_t i = 0; i < clusterCount;) {
            tokenBounds.push_back(bounds[i]);
            size_t taken = 1;
            for (const auto &letter : multiCharacterLetters) {
                if (i + letter.size() > clusterCount)
                    continue;
                bool matches = true;
                for (size_t j = 0; j < letter.size() && matches; ++j)
                    matches = cluster(i + j) == letter[j];
                if (matches) {
                    taken = letter.size();
                    break;
                }
            }
            i += taken;
        }
        tokenBounds.push_back(bounds[clusterCount]);
    }

    // Appends a token's key units: its rank, its rank key's code units + 1, 0, its own code units + 1,
    // 0, big-endian. Element by element this orders tokens by rank, then rank key, then the token,
    // with a shorter text before a longer one it begins.
    void appendTokenUnits(QStringView token, std::vector<std::uint32_t> &out) const
    {
        thread_local std::u16string rankKey;
        rankKeyOf(token, rankKey);
        const size_t needed = out.size() + rankKey.size() + size_t(token.size()) + 3;
        if (out.capacity() < needed)
            out.reserve(std::max(needed, 2 * out.capacity())); // geometric growth in a shared buffer
        const auto push = [&out](std::uint32_t value) { out.push_back(qToBigEndian(value)); };
        push(token == u"#" ? kHashRank : rankOf(viewOf(rankKey)));
        for (const char16_t c : rankKey)
            push(std::uint32_t(c) + 1);
        push(0);
        for (const QChar c : token)
            push(std::uint32_t(c.unicode()) + 1);
        push(0);
    }
};

const SongSorter::Language &SongSorter::languageFor(QStringView locale)
{
    struct Languages {
        std::vector<std::pair<std::u16string_view, Language>> byKey;
        Language fallback{u"en"};
        Languages()
        {
            byKey.reserve(kLanguageKeys.size());
            for (const auto key : kLanguageKeys)
                byKey.emplace_back(key, Language(QStringView(key.data(), qsizetype(key.size()))));
        }
    };
    // Built whole on first use and never changed afterwards, so calls from worker threads are safe.
    static const Languages languages;

    qsizetype end = 0;
    while (end < locale.size() && locale[end] != u'_' && locale[end] != u'-')
        ++end;
    if (end == 0 || end > 8)
        return languages.fallback;
    std::array<char16_t, 8> key{};
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = locale[i].unicode();
        key[size_t(i)] = (c >= u'A' && c <= u'Z') ? char16_t(c | 0x20) : c;
    }
    const std::u16string_view keyView(key.data(), size_t(end));
    for (const auto &[name, language] : languages.byKey) {
        if (name == keyView)
            return language;
    }
    return languages.fallback;
}

bool SongSorter::appendKey(QStringView text, const Language &language, std::vector<std::uint32_t> &out)
{
    thread_local std::u16string lowered;
    thread_local std::vector<int32_t> tokenBounds;
    if (!language.tokenize(text, lowered, tokenBounds))
        return false;
    const QStringView lower = viewOf(lowered);
    for (size_t i = 0; i + 1 < tokenBounds.size(); ++i)
        language.appendTokenUnits(lower.mid(tokenBounds[i], tokenBounds[i + 1] - tokenBounds[i]), out);
    return true;
}

namespace {

// Orders two runs of key units (big-endian, so bytewise order is the order of the values).
std::strong_ordering compareUnits(const std::uint32_t *a, size_t aSize, const std::uint32_t *b, size_t bSize)
{
    const int bytes = std::memcmp(a, b, std::min(aSize, bSize) * sizeof(std::uint32_t));
    if (bytes != 0)
        return bytes < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    return aSize <=> bSize;
}

} // namespace

std::strong_ordering operator<=>(const SongSortKey &a, const SongSortKey &b)
{
    if (a.blank_ || b.blank_)
        return a.blank_ <=> b.blank_; // a blank text sorts after every other; two blanks are equal
    return compareUnits(a.units_.data(), a.units_.size(), b.units_.data(), b.units_.size());
}

SongSortKey SongSorter::sortKey(QStringView text, QStringView locale)
{
    SongSortKey key;
    key.blank_ = !appendKey(text, languageFor(locale), key.units_);
    return key;
}

int SongSorter::compare(QStringView a, QStringView b, QStringView locale)
{
    // Reused per thread: a sort calls this a few hundred thousand times.
    thread_local SongSortKey keyA;
    thread_local SongSortKey keyB;
    const Language &language = languageFor(locale);
    keyA.units_.clear();
    keyB.units_.clear();
    keyA.blank_ = !appendKey(a, language, keyA.units_);
    keyB.blank_ = !appendKey(b, language, keyB.units_);
    const auto order = keyA <=> keyB;
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

std::vector<qsizetype> SongSorter::sortedOrder(const std::vector<QString> &texts, QStringView locale, bool descending)
{
    // Token order does not depend on where a token stands, so each distinct token is ranked once
    // and every text becomes the list of its tokens' places in that order: short keys in one buffer,
    // compared with memcmp.
    const Language &language = languageFor(locale);
    std::u16string lowered;
    std::vector<int32_t> tokenBounds;

    struct Text {
        size_t offset;
        size_t size;
        bool blank;
    };
    std::vector<Text> entries;
    entries.reserve(texts.size());
    std::vector<std::uint32_t> ids;                // token ids, later their places
    std::vector<QString> tokens;                   // by id
    using IdPage = std::array<std::uint32_t, 256>; // id + 1 of each single-unit token, 0 when unseen
    std::array<std::unique_ptr<IdPage>, 256> singleUnitIds;
    QHash<QString, std::uint32_t> otherIds;

    const auto idOf = [&](QStringView token) {
        std::uint32_t *slot = nullptr;
        if (token.size() == 1) {
            auto &page = singleUnitIds[token[0].unicode() >> 8];
            if (!page)
                page = std::make_unique<IdPage>(IdPage{});
            slot = &(*page)[token[0].unicode() & 0xFF];
        } else {
            slot = &otherIds[token.toString()];
        }
        if (*slot == 0) {
            tokens.push_back(token.toString());
            *slot = std::uint32_t(tokens.size());
        }
        return *slot - 1;
    };

    for (const QString &text : texts) {
        const size_t offset = ids.size();
        lowerForLanguage(trimmed(text), language.kind, lowered);
        const bool blank = lowered.empty();
        // Most titles are one token per code point; find that out while reading them.
        bool simple = !blank && language.multiCharacterLetters.empty();
        const char16_t *units = lowered.data();
        const auto length = int32_t(lowered.size());
        for (int32_t i = 0; simple && i < length;) {
            const int32_t start = i;
            UChar32 c;
            U16_NEXT(units, i, length, c);
            simple = isAlwaysOwnCluster(c);
            if (simple)
                ids.push_back(idOf(QStringView(units + start, i - start)));
        }
        if (!blank && !simple) {
            ids.resize(offset);
            language.splitTokens(viewOf(lowered), tokenBounds);
            for (size_t i = 0; i + 1 < tokenBounds.size(); ++i)
                ids.push_back(idOf(viewOf(lowered).mid(tokenBounds[i], tokenBounds[i + 1] - tokenBounds[i])));
        }
        entries.push_back({offset, ids.size() - offset, blank});
    }

    // Order the distinct tokens by their key units.
    std::vector<std::uint32_t> tokenUnits;
    std::vector<std::pair<size_t, size_t>> tokenRuns(tokens.size());
    for (size_t id = 0; id < tokens.size(); ++id) {
        const size_t offset = tokenUnits.size();
        language.appendTokenUnits(tokens[id], tokenUnits);
        tokenRuns[id] = {offset, tokenUnits.size() - offset};
    }
    std::vector<std::uint32_t> byOrder(tokens.size());
    for (size_t id = 0; id < byOrder.size(); ++id)
        byOrder[id] = std::uint32_t(id);
    std::sort(byOrder.begin(), byOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
        return compareUnits(tokenUnits.data() + tokenRuns[a].first, tokenRuns[a].second,
                            tokenUnits.data() + tokenRuns[b].first, tokenRuns[b].second) < 0;
    });
    std::vector<std::uint32_t> place(tokens.size());
    for (size_t at = 0; at < byOrder.size(); ++at)
        place[byOrder[at]] = std::uint32_t(at);
    for (auto &id : ids)
        id = place[id];

    // Each text's first places, packed into a few words, decide most comparisons without leaving
    // the array: 16 bits a place while the distinct tokens allow, else 32. 0 stands for no token,
    // which sorts first; a blank text takes the largest value.
    constexpr size_t kHeadWords = 3;
    const unsigned bits = tokens.size() < 0xFFFF ? 16 : 32;
    const size_t perWord = 64 / bits;
    const size_t headSize = kHeadWords * perWord;
    struct Sortable {
        std::array<std::uint64_t, kHeadWords> head;
        std::uint32_t index;
    };
    std::vector<Sortable> sortable(texts.size());
    for (size_t i = 0; i < sortable.size(); ++i) {
        const Text &entry = entries[i];
        Sortable &item = sortable[i];
        item.index = std::uint32_t(i);
        for (size_t word = 0; word < kHeadWords; ++word) {
            std::uint64_t packed = entry.blank ? ~std::uint64_t(0) : 0;
            for (size_t k = word * perWord; !entry.blank && k < (word + 1) * perWord; ++k)
                packed = packed << bits | (k < entry.size ? std::uint64_t(ids[entry.offset + k]) + 1 : 0);
            item.head[word] = packed;
        }
    }
    const auto less = [&](const Sortable &x, const Sortable &y) {
        for (size_t word = 0; word < kHeadWords; ++word) {
            if (x.head[word] != y.head[word])
                return x.head[word] < y.head[word];
        }
        const Text &a = entries[x.index];
        const Text &b = entries[y.index];
        if (a.size <= headSize || b.size <= headSize)
            return a.size < b.size; // equal heads: blanks are equal, otherwise the shorter is first
        const std::uint32_t *pa = ids.data() + a.offset;
        const std::uint32_t *pb = ids.data() + b.offset;
        const size_t common = std::min(a.size, b.size);
        for (size_t k = headSize; k < common; ++k) {
            if (pa[k] != pb[k])
                return pa[k] < pb[k];
        }
        return a.size < b.size;
    };
    std::stable_sort(sortable.begin(), sortable.end(),
                     [&](const Sortable &x, const Sortable &y) { return descending ? less(y, x) : less(x, y); });

    std::vector<qsizetype> positions(texts.size());
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = qsizetype(sortable[i].index);
    return positions;
}

const QStringList &SongSorter::getAlphabet(QStringView locale)
{
    return languageFor(locale).alphabet;
}

} // namespace stagora
