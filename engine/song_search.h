#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace stagora {

// Ranks items (songs, as a rule) by their title and artist against a search text typed by the user.
// Tolerant of case, accents, punctuation and word order; whole words and exact matches rank first.
// Chinese, Japanese and Korean have no spaces between words, so a query token in those scripts
// also matches anywhere inside a field. No index is kept: each call normalises every field once.
class SongSearch {
public:
    SongSearch() = delete;

    // Lower case (the same mapping for every language), Latin letters without diacritics, every run
    // of characters that are neither letters nor numbers one space, no leading or trailing space.
    static QString normalize(QStringView text);

    // The matching items, best first; items with equal scores keep their input order. A query that
    // normalises to nothing gives every item in input order. titleOf and artistOf take an item and
    // give a QString; each is called once per item. Works on std::vector and QList alike.
    template <typename Container, typename TitleOf, typename ArtistOf>
    static Container filter(const Container &items, QStringView query, TitleOf &&titleOf, ArtistOf &&artistOf);

    // The score filter gives one item, or none when the item does not match (or the query
    // normalises to nothing).
    static std::optional<int> score(QStringView query, QStringView title, QStringView artist);

private:
    // The normalised query and its tokens, scored against each item's normalised fields.
    class PreparedQuery {
    public:
        explicit PreparedQuery(QStringView query);
        PreparedQuery(const PreparedQuery &) = delete;
        PreparedQuery &operator=(const PreparedQuery &) = delete;

        bool isEmpty() const { return tokens_.empty(); }
        std::optional<int> score(QStringView title, QStringView artist) const;

    private:
        struct Token {
            std::u16string_view text;
            bool compact; // holds a character of a script written without spaces
        };
        QString text_;
        std::vector<Token> tokens_; // views into text_
    };

    template <typename Item> struct RankedSong {
        const Item *item;
        int score;
        qsizetype index;
    };
};

template <typename Container, typename TitleOf, typename ArtistOf>
Container SongSearch::filter(const Container &items, QStringView query, TitleOf &&titleOf, ArtistOf &&artistOf)
{
    const PreparedQuery prepared(query);
    if (prepared.isEmpty())
        return Container(items);

    using Item = std::decay_t<decltype(*std::begin(items))>;
    std::vector<RankedSong<Item>> ranked;
    qsizetype index = 0;
    for (const auto &item : items) {
        const QString &title = titleOf(item);
        const QString &artist = artistOf(item);
        if (const auto itemScore = prepared.score(title, artist))
            ranked.push_back({&item, *itemScore, index});
        ++index;
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const RankedSong<Item> &a, const RankedSong<Item> &b) {
        return a.score != b.score ? a.score > b.score : a.index < b.index;
    });

    Container result;
    result.reserve(ranked.size());
    for (const auto &entry : ranked)
        result.push_back(*entry.item);
    return result;
}

} // namespace stagora
