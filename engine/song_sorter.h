#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <compare>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace stagora {

// A text prepared for ordering by SongSorter: two keys of one language order as SongSorter::compare
// orders their texts. Build one per item to sort a long list; comparing keys is cheap.
class SongSortKey {
public:
    // The key of a blank text, which sorts after every other.
    SongSortKey() = default;

    bool isBlank() const { return blank_; }

    friend std::strong_ordering operator<=>(const SongSortKey &a, const SongSortKey &b);
    friend bool operator==(const SongSortKey &a, const SongSortKey &b) = default;

private:
    friend class SongSorter;

    // Per token: its rank, its rank key's code units + 1, 0, its own code units + 1, 0, each stored
    // big-endian so that memcmp orders two keys. Comparing these sequences is the token-by-token
    // comparison, and a sequence that ends first is the text with fewer tokens.
    std::vector<std::uint32_t> units_;
    bool blank_ = true;
};

// Orders titles and artist names as a reader of the interface language expects: Turkish dotless
// and dotted i, German umlauts after their base letters, Czech "ch" after "h", Italian j k w x y
// after z, Cyrillic, kana and Korean initial consonants before Latin letters. Characters outside
// the language's alphabet follow its letters; "#" comes last; a blank text after everything.
//
// The locale is the application's language as it names it ("de", "pt_BR", "no"); only the part
// before the first "_" or "-" counts. It is taken as given: Norwegian is "no", so "nb" gets the
// default alphabet. The alphabets and their ranks are built once, together, and never change, so
// any thread may call.
class SongSorter {
public:
    SongSorter() = delete;

    // Negative when a sorts before b, 0 when they are equal in this order, positive after. A strict
    // weak order, so it may drive std::sort; the lists use std::stable_sort so that equal texts keep
    // their order.
    static int compare(QStringView a, QStringView b, QStringView locale);

    // The letters of the language in their order (one entry per letter, "ch" in Czech).
    static const QStringList &getAlphabet(QStringView locale);

    static SongSortKey sortKey(QStringView text, QStringView locale);

    // Sorts items in place by the text textOf gives for each (a QString), in the order of compare,
    // reversed when descending; equal texts keep their order. Prepares each text once, so a long list
    // sorts in a fraction of the time std::stable_sort calling compare takes.
    template <typename Container, typename TextOf>
    static void sort(Container &items, TextOf &&textOf, QStringView locale, bool descending = false);

    // The positions of texts in sorted order, as sort arranges them.
    static std::vector<qsizetype> sortedOrder(const std::vector<QString> &texts, QStringView locale,
                                              bool descending = false);

private:
    struct Language;
    static const Language &languageFor(QStringView locale);
    // Appends the key units of text to out; false (and nothing appended) when the text is blank.
    static bool appendKey(QStringView text, const Language &language, std::vector<std::uint32_t> &out);
};

template <typename Container, typename TextOf>
void SongSorter::sort(Container &items, TextOf &&textOf, QStringView locale, bool descending)
{
    std::vector<QString> texts;
    texts.reserve(size_t(std::distance(std::begin(items), std::end(items))));
    for (const auto &item : std::as_const(items))
        texts.push_back(textOf(item));
    const std::vector<qsizetype> order = sortedOrder(texts, locale, descending);

    using Item = std::decay_t<decltype(*std::begin(items))>;
    std::vector<Item> sorted;
    sorted.reserve(order.size());
    const auto first = std::begin(items);
    for (const qsizetype position : order)
        sorted.push_back(std::move(*std::next(first, position)));
    std::move(sorted.begin(), sorted.end(), std::begin(items));
}

} // namespace stagora
