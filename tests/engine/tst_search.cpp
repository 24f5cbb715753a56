/*
 * Tests SongSearch, which matches a free-text query against a title and an artist. normalize folds
 * text to a comparable form, and score gives one title and artist pair an optional number. filter
 * reads each item through the two accessors it is given, keeps the items that score and orders
 * them best first. The local Item type and its accessors feed filter the way a caller's own type
 * would, and titles reduces a result to its titles for comparison.
 */
#include "engine/song_search.h"

#include <QTest>

#include <vector>

using namespace stagora;

namespace {

// Minimal item holding the two fields the accessors read.
struct Item {
    QString title;
    QString artist;
};

QString titleOf(const Item &item)
{
    return item.title;
}

QString artistOf(const Item &item)
{
    return item.artist;
}

// Keeps result order, so a ranking is compared as a plain string list.
QStringList titles(const QList<Item> &items)
{
    QStringList result;
    for (const auto &item : items)
        result.append(item.title);
    return result;
}

} // namespace

class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void normalize_data();
    void normalize();
    void score_data();
    void score();
    void filterRanks_data();
    void filterRanks();
    void blankQueryKeepsEverything();
    void accessorsCalledOncePerItem();
    void worksOnStdVector();
};

void TestSearch::normalize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Case folding turns Turkish İ and ı into plain i.
    QTest::newRow("dotted capital I") << "İstanbul"
                                      << "istanbul";
    QTest::newRow("capitals") << "ISTANBUL"
                              << "istanbul";
    QTest::newRow("dotless i") << "ıstanbul"
                               << "istanbul";
    QTest::newRow("plain") << "Istanbul"
                           << "istanbul";
    // Ligatures and letters such as ß, æ, ø, ł and œ expand to ASCII spellings.
    QTest::newRow("sharp s") << "Straße"
                             << "strasse";
    QTest::newRow("capital sharp s") << "STRAẞE"
                                     << "strasse";
    QTest::newRow("ae and o slash") << "Ærø"
                                    << "aero";
    QTest::newRow("l stroke and accents") << "Łódź"
                                          << "lodz";
    QTest::newRow("oe ligature") << "Œuvre"
                                 << "oeuvre";
    // Each run of punctuation or whitespace becomes one space, trimmed at both ends; text that is
    // only punctuation becomes empty.
    QTest::newRow("apostrophe splits") << "Don't stop"
                                       << "don t stop";
    QTest::newRow("punctuation runs and blanks") << "  Hello,   World!! "
                                                 << "hello world";
    QTest::newRow("tabs and line breaks") << "a\tb\r\nc"
                                          << "a b c";
    QTest::newRow("punctuation only") << "--!"
                                      << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("French") << "Crème Brûlée à la Façon"
                            << "creme brulee a la facon";
    QTest::newRow("Czech") << "Příliš žluťoučký kůň"
                           << "prilis zlutoucky kun";
    QTest::newRow("Turkish") << "Şarkı Söyle Güzel"
                             << "sarki soyle guzel";
    // Marks are stripped from Latin letters only: schwa, Cyrillic ё and й, kana voicing and Hangul
    // syllables are kept.
    QTest::newRow("Azerbaijani schwa stays") << "Ələsgər"
                                             << "ələsgər";
    QTest::newRow("Spanish and Portuguese") << "Mañana São João"
                                            << "manana sao joao";
    QTest::newRow("Dutch ij ligature") << "Ĳssel"
                                       << "ijssel";
    QTest::newRow("Vietnamese stacked marks") << "Việt"
                                              << "viet";
    // Combining marks after a base letter are dropped too, so decomposed input matches precomposed
    // text.
    QTest::newRow("combining marks join") << QStringLiteral("Cafe\u0301 Noe\u0308l") << "cafe noel";
    QTest::newRow("circled letters") << "ⒶⓑⒸ"
                                     << "abc";
    // Compatibility forms such as circled and full-width letters, and the fi ligature below, fold
    // to plain letters.
    QTest::newRow("full-width letters") << "ＡＢＣ ｄｅｆ"
                                        << "abc def";
    QTest::newRow("fi ligature") << "ﬁre"
                                 << "fire";
    QTest::newRow("Cyrillic keeps its marks") << "Ёлка Й"
                                              << "ёлка й";
    QTest::newRow("kana never decomposed") << "ガギグ パン"
                                           << "ガギグ パン";
    QTest::newRow("hiragana voiced") << "が"
                                     << "が";
    QTest::newRow("kanji and kana") << "東京の夜"
                                    << "東京の夜";
    // The katakana middle dot counts as punctuation and splits words.
    QTest::newRow("katakana middle dot splits") << "ロック・ソング"
                                                << "ロック ソング";
    QTest::newRow("Hangul never decomposed") << "사랑해 요"
                                             << "사랑해 요";
    QTest::newRow("digits kept") << "Track 09 (Live)"
                                 << "track 09 live";
    // Emoji count as punctuation and vanish.
    QTest::newRow("emoji is punctuation") << "Love ❤️ Song 🎸"
                                          << "love song";
    QTest::newRow("Greek lower case") << "ΟΔΟΣ"
                                      << "οδος";
}

void TestSearch::normalize()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(SongSearch::normalize(text), expected);
}

void TestSearch::score_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<int>("expected"); // -1: dropped
    // Expected scores are written as sums of the parts these rows show. Each query token scores
    // 120 as a whole word, 80 as a word prefix and, in CJK text, 60 inside a word. A title equal
    // to the query adds 1200 and an artist equal to it adds 1100. The query equal to title and
    // artist joined, in either order, adds 1000; otherwise being a prefix of a field or of the
    // join adds 600.
    QTest::newRow("title equals, artist set") << "ab"
                                              << "AB"
                                              << "X" << 120 + 1200 + 600;
    QTest::newRow("title equals, no artist") << "ab"
                                             << "AB"
                                             << "" << 120 + 1200 + 1000;
    // Tokens match in any order and across both fields; "doe john" is no prefix of "john doe", so
    // only the two word scores count.
    QTest::newRow("word order free") << "doe john"
                                     << "Some Song"
                                     << "John Doe" << 240;
    QTest::newRow("artist equals") << "John Doe"
                                   << "Song"
                                   << "JOHN DOE" << 240 + 1100 + 600;
    QTest::newRow("title then artist equals") << "hello adele"
                                              << "Hello"
                                              << "Adele" << 240 + 1000;
    QTest::newRow("artist then title equals") << "adele hello"
                                              << "Hello"
                                              << "Adele" << 240 + 1000;
    QTest::newRow("title prefix") << "hel"
                                  << "Hello"
                                  << "Adele" << 80 + 600;
    QTest::newRow("artist prefix") << "ade"
                                   << "Hello"
                                   << "Adele" << 80 + 600;
    // The query is also tried against title and artist joined by a space, which is how "hello ad"
    // earns the prefix bonus.
    QTest::newRow("joined prefix across the space") << "hello ad"
                                                    << "Hello"
                                                    << "Adele" << 120 + 80 + 600;
    QTest::newRow("later word, no bonus") << "world"
                                          << "Hello World"
                                          << "X" << 120;
    // Each token takes its best match over both fields: "love" is a whole word in the artist, 120,
    // rather than a prefix in the title, 80.
    QTest::newRow("better of title and artist") << "love"
                                                << "Lovely"
                                                << "Love" << 120 + 1100 + 600;
    // A repeated token scores each time, so "la la" gives 2 × 120.
    QTest::newRow("repeated token") << "la la"
                                    << "La La Land"
                                    << "" << 240 + 600;
    QTest::newRow("accents ignored") << "CAFE"
                                     << "Café del Mar"
                                     << "" << 120 + 600;
    QTest::newRow("Turkish capitals") << "istanbul"
                                      << "İSTANBUL"
                                      << "" << 120 + 1200 + 1000;
    // Latin tokens never match inside a word, and every token must match somewhere or the item is
    // dropped; empty fields match nothing.
    QTest::newRow("inside a Latin word") << "ell"
                                         << "Hello"
                                         << "" << -1;
    QTest::newRow("one token missing") << "hello zzz"
                                       << "Hello"
                                       << "Adele" << -1;
    QTest::newRow("both fields empty") << "a"
                                       << ""
                                       << "" << -1;
    // CJK tokens may also match inside a word, for 60.
    QTest::newRow("kanji inside") << "夜"
                                  << "東京の夜"
                                  << "" << 60;
    QTest::newRow("kanji prefix") << "東京"
                                  << "東京の夜"
                                  << "" << 80 + 600;
    QTest::newRow("Hangul inside") << "랑"
                                   << "사랑해"
                                   << "" << 60;
    QTest::newRow("kana inside artist") << "じこ"
                                        << "Song"
                                        << "ふじこ" << 60;
    // か is not found in が because the voicing stays part of the letter.
    QTest::newRow("voiced kana is its own letter") << "か"
                                                   << "がっこう"
                                                   << "" << -1;
    QTest::newRow("compact substring in a longer field") << "京の"
                                                         << "東京の 夜"
                                                         << "" << 60;
}

void TestSearch::score()
{
    QFETCH(QString, query);
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(int, expected);
    const auto actual = SongSearch::score(query, title, artist);
    // value_or maps a missing score onto the table's -1.
    QCOMPARE(actual.value_or(-1), expected);

    // The filter keeps exactly the items with a score.
    const QList<Item> items{{title, artist}};
    QCOMPARE(SongSearch::filter(items, query, titleOf, artistOf).size(), expected < 0 ? 0 : 1);
}

void TestSearch::filterRanks_data()
{
    QTest::addColumn<QList<Item>>("items");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    const QList<Item> library{
        {"Hello World", "Band"},  // 120 + 600
        {"Hello", "Adele"},       // 120 + 1200 + 600
        {"Help!", "The Beatles"}, // dropped
        {"Say Hello", "Hello"},   // 120 + 1100 + 600
        {"Hellos", ""},           // 80 + 600
        {"Othello", "Verdi"},     // dropped
    };
    // Sorted by score, highest first: 1920, 1820, 720, 680; "Help!" lacks the whole token and
    // "Othello" holds it only inside a word.
    QTest::newRow("best first") << library << "hello" << QStringList{"Hello", "Say Hello", "Hello World", "Hellos"};
    // Scores: Moon River 720, Moonlight 680, and 120 for each of the three one-word matches, whose
    // relative order must survive the sort.
    const QList<Item> ties{
        {"Blue Moon", "A"}, {"Moon River", "B"}, {"Harvest Moon", "C"}, {"Moonlight", "D"}, {"Paper Moon", "E"}};
    // "Moon River" and "Moonlight" start with the query; the others match one word and keep their order.
    QTest::newRow("ties keep input order")
        << ties << "moon" << QStringList{"Moon River", "Moonlight", "Blue Moon", "Harvest Moon", "Paper Moon"};
    QTest::newRow("no match") << library << "xyz" << QStringList{};
}

void TestSearch::filterRanks()
{
    QFETCH(QList<Item>, items);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    const QList<Item> before = items;
    QCOMPARE(titles(SongSearch::filter(items, query, titleOf, artistOf)), expected);
    // The copy taken before the call shows filter leaves its argument in its original order.
    QCOMPARE(titles(items), titles(before));
}

void TestSearch::blankQueryKeepsEverything()
{
    const QList<Item> items{{"B", ""}, {"A", ""}, {"", ""}};
    // Queries that normalise to nothing keep every item in input order, even one with an empty
    // title.
    for (const QString &query : {QString(), QStringLiteral("   "), QStringLiteral("--!"), QStringLiteral(" . ")})
        QCOMPARE(titles(SongSearch::filter(items, query, titleOf, artistOf)), (QStringList{"B", "A", ""}));
    // score itself gives no value for such a query, so filter's keep-all result for blank queries
    // does not come from scoring.
    QVERIFY(!SongSearch::score(QStringLiteral("--!"), QStringLiteral("x"), QString()).has_value());
}

void TestSearch::accessorsCalledOncePerItem()
{
    const QList<Item> items{{"Hello", "Adele"}, {"Yesterday", "The Beatles"}, {"Hello World", ""}};
    int titleCalls = 0;
    int artistCalls = 0;
    // Counting lambdas check that filter calls each accessor once per item, kept or not: three
    // items give three calls each, though "Yesterday" is dropped.
    const auto result = SongSearch::filter(
        items, QStringLiteral("hello"),
        [&](const Item &item) {
            ++titleCalls;
            return item.title;
        },
        [&](const Item &item) {
            ++artistCalls;
            return item.artist;
        });
    QCOMPARE(result.size(), 2);
    QCOMPARE(titleCalls, 3);
    QCOMPARE(artistCalls, 3);
}

void TestSearch::worksOnStdVector()
{
    const std::vector<Item> items{{"Zeta", "Alpha"}, {"Alpha", "Zeta"}};
    // filter returns the same container type it was given.
    const std::vector<Item> result = SongSearch::filter(items, QStringLiteral("alpha"), titleOf, artistOf);
    QCOMPARE(result.size(), size_t(2));
    QCOMPARE(result[0].title, QStringLiteral("Alpha")); // title equals the query
    // Zeta ranks second because its artist equals the query, 1100 against the 1200 for an equal
    // title.
    QCOMPARE(result[1].title, QStringLiteral("Zeta"));
}

// Same test entry point as the other engine tests, with this file's moc output included below.
QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
