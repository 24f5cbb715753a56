/*
 * Checks SongSorter's locale-aware title order. compare gives a signed result for two titles, and
 * sortKey builds keys whose <=> must agree with it. sort orders a list through a title accessor
 * and can sort in reverse. getAlphabet returns each locale's letter list from a cache. The tests
 * cover expected orders per language, single pairs, the laws of a strict weak order over a mixed
 * sample, agreement of sort with std::stable_sort over compare including ties, and first use from
 * several threads at once. Shuffling uses a fixed seed, so every run sees the same input order.
 */
#include "engine/song_sorter.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <array>
#include <random>
#include <thread>
#include <vector>

using namespace stagora;

namespace {

// compare only promises a sign, so results are reduced to -1, 0 or 1 before comparing: -7 gives 0
// - 1 = -1.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

// The same reduction for the std::strong_ordering that <=> on two SongSortKey values yields.
int sign(std::strong_ordering order)
{
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Titles from every script the sorter treats specially, plus the awkward cases: blanks, "#",
// digits, combining marks, emoji sequences, regional flags, "ch", Turkish i, kana variants.
const QStringList &mixedSample()
{
    // A function-local static is built once, and the returned reference stays valid across tests.
    // It holds 62 titles.
    static const QStringList sample =
        QStringList{"", "   ", "#", "#1 Hit", "9 Lives", "a", "A", "ab", "a b", "abc"} +
        QStringList{"abcd", "Apfel", "Äpfel", "Birne", "Chata", "Hrad", "Ivan", "c h"} +
        QStringList{"İnci", "Inci", "Işık", "IRMAK", "ırmak", "Zebra", "zebra "} +
        QStringList{"Éclair", "e\u0301", "é", "Ærø", "Øl", "Åse", "ß", "ss", "Ñandú"} +
        QStringList{"n\u0303", "Ёж", "ель", "Яблоко", "Σοφία", "東京", "カ", "か", "が"} +
        QStringList{"ヴォーカル", "ｶﾗｵｹ", "か\u3099", "가", "각", "나", "ㄱ", "\u1100\u1161"} +
        QStringList{"🎸 Rock", "👨‍👩‍👧 Family", "🇩🇪🇫🇷", "\u0301 alone", "ﬁre", "Xilofono"} +
        QStringList{"Yesterday", "Zucchero", "Ələsgər", "Çay", "Şarkı"};
    return sample;
}

// strictWeakOrder and sortMatchesCompare run once for each of these codes, including ones with no
// languageOrder row, such as "id", "nl" and "zh_Hant".
const QStringList &allLocales()
{
    static const QStringList locales{"tr", "az", "cs", "da", "no", "de", "es", "fi", "sv", "fr",
                                     "it", "pt", "ru", "ja", "ko", "en", "id", "nl", "nb", "zh_Hant"};
    return locales;
}

// The reference order: std::stable_sort with "compare < 0". Titles that compare equal keep their
// input order. The list is taken by value, so the caller's copy is untouched.
QStringList sortedWithCompare(QStringList items, const QString &locale)
{
    std::stable_sort(items.begin(), items.end(),
                     [&](const QString &a, const QString &b) { return SongSorter::compare(a, b, locale) < 0; });
    return items;
}

// Fisher–Yates shuffle: from the last index down to 1, swap with a random index in [0, i], since
// bounded excludes its bound. The fixed seed makes the permutation the same on every run.
QStringList shuffled(QStringList items)
{
    QRandomGenerator random(20240611);
    for (qsizetype i = items.size() - 1; i > 0; --i)
        items.swapItemsAt(i, qsizetype(random.bounded(int(i + 1))));
    return items;
}

} // namespace

class TestSorter : public QObject {
    Q_OBJECT
private slots:
    void concurrentFirstUse(); // first, so that the threads build the tables
    void languageOrder_data();
    void languageOrder();
    void pairs_data();
    void pairs();
    void alphabets_data();
    void alphabets();
    void strictWeakOrder_data();
    void strictWeakOrder();
    void sortMatchesCompare_data();
    void sortMatchesCompare();
    void sortManyDistinctCharacters();
    void sortKeepsTiesInOrder();
};

// A worker thread may sort while the UI thread does; the tables are built once and then only read.
void TestSorter::concurrentFirstUse()
{
    // Shuffled once and only read by the threads.
    const QStringList texts = shuffled(mixedSample());
    // Each thread writes only its own slot, and all are joined before any read, so no lock is
    // needed.
    std::array<QStringList, 4> results;
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t) {
        // t is captured by value because the loop variable changes; everything else is shared by
        // reference.
        threads.emplace_back([&, t] {
            QStringList sorted = texts;
            // Even threads sort with "ja" and odd ones with "tr", so two threads race on the first
            // use of each locale.
            SongSorter::sort(
                sorted, [](const QString &text) { return text; }, t % 2 ? u"tr" : u"ja");
            results[t] = sorted;
        });
    }
    for (auto &thread : threads)
        thread.join();
    // Threaded results must match a single-threaded compare-based sort, and threads with the same
    // locale must agree with each other.
    QCOMPARE(results[0], sortedWithCompare(texts, QStringLiteral("ja")));
    QCOMPARE(results[1], sortedWithCompare(texts, QStringLiteral("tr")));
    QCOMPARE(results[2], results[0]);
    QCOMPARE(results[3], results[1]);
}

void TestSorter::languageOrder_data()
{
    // Each expected list is already in sorted order; languageOrder shuffles it and must get it
    // back.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("expected");
    const QStringList turkish{"Ada",  "Bal",  "Cem", "Çay",  "Dağ",   "Gece",  "Hayal", "IRMAK", "Işık",
                              "İnci", "Jale", "Oya", "Ömer", "Sevgi", "Şarkı", "Uçak",  "Üzüm",  "Zeytin"};
    QTest::newRow("tr") << "tr" << turkish;
    // The region suffix and its odd casing do not change which language rules apply.
    QTest::newRow("tr with region") << "TR_tr" << turkish;
    QTest::newRow("az") << "az" << QStringList{"Ana",   "Ev",   "Əli",  "Fidan", "Həyat", "Xalq", "Ilıq",
                                               "İlham", "Kənd", "Qala", "Lalə",  "Yol",   "Zəfər"};
    // Á and Č are letters of their own after A and C, and "ch" sorts as one letter between H and
    // I.
    QTest::newRow("cs") << "cs" << QStringList{"Auto", "Ábel", "Cesta", "Cibule", "Čas", "Dům",  "Hrad", "Chata",
                                               "Ivan", "Rok",  "Řeka",  "Sníh",   "Šum", "Zima", "Žába"};
    // Æ, Ø and Å come after Z in that order.
    const QStringList danish{"Anna", "Hygge", "Zebra", "Ærø", "Øl", "Åse"};
    QTest::newRow("da") << "da" << danish;
    QTest::newRow("no") << "no" << danish;
    // Taken as given: "nb" is not "no", so the Latin alphabet and code units decide.
    QTest::newRow("nb") << "nb" << QStringList{"Anna", "Hygge", "Zebra", "Åse", "Ærø", "Øl"};
    // Umlauts sort right after their base letter, and ß right after s, so "Fuss" < "Fuß" <
    // "Futter".
    const QStringList german{"Apfel", "Äpfel", "Birne", "Fuss", "Fuß", "Futter", "Ofen", "Öl", "Uhr", "Über", "Zug"};
    QTest::newRow("de") << "de" << german;
    QTest::newRow("de-AT") << "de-AT" << german;
    // Ñ follows N and precedes O.
    QTest::newRow("es") << "es" << QStringList{"Canción", "Cantar", "Nada", "Nube", "Ñandú", "Oso", "Zorro"};
    // Å, Ä and Ö follow Z in this order.
    const QStringList nordic{"Anna", "Zorro", "Åsa", "Ärlig", "Öga"};
    QTest::newRow("fi") << "fi" << nordic;
    QTest::newRow("sv") << "sv" << nordic;
    // ç and œ are placed so that Cœur falls between Cadeau and Ça, and e variants run e, é, è, ê
    // before i.
    QTest::newRow("fr") << "fr" << QStringList{"Cadeau", "Cœur", "Ça",  "Eve", "Élan", "Été",
                                               "Ève",    "Être", "Ici", "Île", "Zéro"};
    // J, K, W, X and Y sort after Z, which makes Y the last letter of this alphabet.
    QTest::newRow("it") << "it" << QStringList{"Amore", "Volare", "Zucchero", "Jovanotti",
                                               "Kiss",  "Whisky", "Xilofono", "Yesterday"};
    // Accented vowels follow the plain one (a, á, â, à), and ã follows the plain a in "Cão".
    QTest::newRow("pt_BR") << "pt_BR" << QStringList{"Amor", "Água", "Âmbar",  "Às",    "Caça",
                                                     "Casa", "Cão",  "Escola", "Ética", "Zebra"};
    // Ё follows Е, and Latin titles come after all Cyrillic ones.
    QTest::newRow("ru") << "ru" << QStringList{"Абрикос", "Ель", "Ёж", "Ёлка", "Жук", "Яблоко", "Apple", "Zebra"};
    // Each katakana sorts right after its hiragana, so アイ follows あめ. Voiced kana follow plain
    // ones, then come Latin, kanji and finally "#".
    QTest::newRow("ja") << "ja" << QStringList{"あめ", "アイ",   "ヴォーカル", "かさ", "がっこう", "カラオケ", "さくら",
                                               "ざる", "わたし", "abc",        "Zoo",  "東京",     "#1"};
    // Lone jamo ㄱ first, then syllables by initial consonant, with the doubled ㄲ before ㄴ; then
    // Latin, then "#".
    QTest::newRow("ko") << "ko"
                        << QStringList{"ㄱ", "가방", "각오", "까치", "나무", "다리", "하늘", "apple", "Zebra", "#1"};
    // A prefix comes first, and a space sorts after letters ("Abcd" < "A b"). Then come digits,
    // accented letters outside the alphabet, "#", and blank titles last.
    QTest::newRow("en") << "en"
                        << QStringList{"Ab", "Abc", "Abcd", "A b", "Zebra", "9 Lives", "Éclair", "#1 Hit", "   "};
    // Ñ is outside this alphabet, so it falls after Z.
    QTest::newRow("id") << "id" << QStringList{"Apa", "Bunga", "Cinta", "Zaman", "Ñ"};
}

void TestSorter::languageOrder()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, expected);
    // Both paths below start from the same shuffled input and must reach the expected order.
    const QStringList input = shuffled(expected);
    QCOMPARE(sortedWithCompare(input, locale), expected);

    QStringList viaKeys = input;
    // The accessor returns the item itself, so sort keys the strings directly.
    SongSorter::sort(
        viaKeys, [](const QString &text) { return text; }, locale);
    QCOMPARE(viaKeys, expected);
}

// expected is the sign of compare(a, b) for the given locale.
void TestSorter::pairs_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("tr dotless before dotted") << "tr"
                                              << "Işık"
                                              << "İnci" << -1;
    QTest::newRow("tr capital I is dotless") << "tr"
                                             << "IRMAK"
                                             << "ırmak" << 0;
    QTest::newRow("tr capital I is not i") << "tr"
                                           << "IRMAK"
                                           << "irmak" << -1;
    QTest::newRow("az capital I is dotless") << "az"
                                             << "Ilıq"
                                             << "ılıq" << 0;
    QTest::newRow("en capital I is i") << "en"
                                       << "Inci"
                                       << "inci" << 0;
    QTest::newRow("en dotted I is i") << "en"
                                      << "İnci"
                                      << "Inci" << 1; // i + U+0307 is one cluster, outside
    QTest::newRow("en dotless i outside") << "en"
                                          << "Işık"
                                          << "Izmir" << 1;
    QTest::newRow("cs ch after h") << "cs"
                                   << "Chata"
                                   << "Hrad" << 1;
    QTest::newRow("cs ch before i") << "cs"
                                    << "Chata"
                                    << "Ivan" << -1;
    QTest::newRow("cs ch inside a word") << "cs"
                                         << "Bacha"
                                         << "Baci" << 1;
    QTest::newRow("cs c at the end") << "cs"
                                     << "Bac"
                                     << "Bach" << -1;
    QTest::newRow("de umlaut after base") << "de"
                                          << "Äpfel"
                                          << "Apfel" << 1;
    QTest::newRow("de umlaut before next") << "de"
                                           << "Äpfel"
                                           << "Birne" << -1;
    QTest::newRow("de sharp s after s") << "de"
                                        << "ß"
                                        << "s" << 1;
    QTest::newRow("de sharp s before t") << "de"
                                         << "ß"
                                         << "t" << -1;
    QTest::newRow("it y after z") << "it"
                                  << "Yesterday"
                                  << "Zucchero" << 1;
    QTest::newRow("en accent outside") << "en"
                                       << "Éclair"
                                       << "Zebra" << 1;
    QTest::newRow("en digits after letters") << "en"
                                             << "9 Lives"
                                             << "Zebra" << 1;
    QTest::newRow("en hash last") << "en"
                                  << "9 Lives"
                                  << "#1 Hit" << -1;
    // The space is a token of its own that sorts after letters, so "ab" < "a b".
    QTest::newRow("en space is a token") << "en"
                                         << "ab"
                                         << "a b" << -1;
    QTest::newRow("en prefix first") << "en"
                                     << "abc"
                                     << "abcd" << -1;
    // An empty title sorts after even "#".
    QTest::newRow("en blank last") << "en"
                                   << ""
                                   << "#" << 1;
    QTest::newRow("en blank after text") << "en"
                                         << "zzz"
                                         << "   " << -1;
    // Whitespace-only and empty titles tie.
    QTest::newRow("en two blanks") << "en"
                                   << " "
                                   << "" << 0;
    // Case and surrounding spaces are ignored, so "  Hello " ties with "hello".
    QTest::newRow("en case and blanks ignored") << "en"
                                                << "  Hello "
                                                << "hello" << 0;
    // Katakana カ shares the base rank of か but breaks the tie after it.
    QTest::newRow("ja katakana shares rank") << "ja"
                                             << "カ"
                                             << "か" << 1;
    QTest::newRow("ja voiced after plain") << "ja"
                                           << "が"
                                           << "か" << 1;
    QTest::newRow("ja voiced before next") << "ja"
                                           << "が"
                                           << "き" << -1;
    QTest::newRow("ja small kana") << "ja"
                                   << "っ"
                                   << "て" << -1;
    QTest::newRow("ja kanji after Latin") << "ja"
                                          << "東京"
                                          << "zebra" << 1;
    QTest::newRow("ja Latin after kana") << "ja"
                                         << "abc"
                                         << "ん" << 1;
    QTest::newRow("ko initial decides") << "ko"
                                        << "갸"
                                        << "나" << -1;
    QTest::newRow("ko double initial between") << "ko"
                                               << "까"
                                               << "나" << -1;
    // Syllables with the same initial fall back to code point order: 각 (U+AC01) follows 가
    // (U+AC00).
    QTest::newRow("ko same initial by code point") << "ko"
                                                   << "각"
                                                   << "가" << 1;
    QTest::newRow("ko Latin after Hangul") << "ko"
                                           << "apple"
                                           << "힣" << 1;
    QTest::newRow("ru yo after ye") << "ru"
                                    << "Ёж"
                                    << "Ель" << 1;
    QTest::newRow("ru Latin after Cyrillic") << "ru"
                                             << "Apple"
                                             << "Яблоко" << 1;
    QTest::newRow("es n tilde after n") << "es"
                                        << "Ñu"
                                        << "Nube" << 1;
    QTest::newRow("fr e acute before e grave") << "fr"
                                               << "Été"
                                               << "Ève" << -1;
}

void TestSorter::pairs()
{
    QFETCH(QString, locale);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    // Swapping the arguments must flip the sign, and comparing sort keys must give the same sign
    // as compare.
    QCOMPARE(sign(SongSorter::compare(a, b, locale)), expected);
    QCOMPARE(sign(SongSorter::compare(b, a, locale)), -expected);
    QCOMPARE(sign(SongSorter::sortKey(a, locale) <=> SongSorter::sortKey(b, locale)), expected);
}

void TestSorter::alphabets_data()
{
    QTest::addColumn<QString>("locale");
    // Expected letter count and the first and last letters. For ru, ja and ko the count adds 26
    // Latin letters after the local ones, which is why "z" is last.
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("tr") << "tr" << 32 << "a"
                        << "z";
    QTest::newRow("az") << "az" << 32 << "a"
                        << "z";
    QTest::newRow("cs") << "cs" << 42 << "a"
                        << "ž";
    QTest::newRow("da") << "da" << 29 << "a"
                        << "å";
    QTest::newRow("no") << "no" << 29 << "a"
                        << "å";
    QTest::newRow("de") << "de" << 30 << "a"
                        << "z";
    QTest::newRow("es") << "es" << 27 << "a"
                        << "z";
    QTest::newRow("fi") << "fi" << 29 << "a"
                        << "ö";
    QTest::newRow("sv") << "sv" << 29 << "a"
                        << "ö";
    QTest::newRow("fr") << "fr" << 40 << "a"
                        << "z";
    QTest::newRow("it") << "it" << 26 << "a"
                        << "y";
    QTest::newRow("pt") << "pt" << 38 << "a"
                        << "z";
    QTest::newRow("ru") << "ru" << 33 + 26 << "а"
                        << "z";
    QTest::newRow("ja") << "ja" << 46 + 26 << "あ"
                        << "z";
    QTest::newRow("ko") << "ko" << 19 + 26 << "ㄱ"
                        << "z";
    QTest::newRow("en") << "en" << 26 << "a"
                        << "z";
    QTest::newRow("nl") << "nl" << 26 << "a"
                        << "z";
    // An empty locale gets the plain 26-letter Latin alphabet.
    QTest::newRow("empty locale") << "" << 26 << "a"
                                  << "z";
}

void TestSorter::alphabets()
{
    QFETCH(QString, locale);
    QFETCH(int, size);
    QFETCH(QString, first);
    QFETCH(QString, last);
    const QStringList &alphabet = SongSorter::getAlphabet(locale);
    // Counting a QSet of the letters catches a letter listed twice.
    QCOMPARE(alphabet.size(), size);
    QCOMPARE(alphabet.first(), first);
    QCOMPARE(alphabet.last(), last);
    QCOMPARE(QSet<QString>(alphabet.begin(), alphabet.end()).size(), size); // no letter twice
    // Equal addresses prove the second call returns the cached list rather than a new one.
    QCOMPARE(&SongSorter::getAlphabet(locale), &alphabet);                  // served from the cache
    // In Czech, "ch" is its own entry directly after "h".
    if (locale == u"cs")
        QCOMPARE(alphabet.indexOf("ch"), alphabet.indexOf("h") + 1);
}

void TestSorter::strictWeakOrder_data()
{
    QTest::addColumn<QString>("locale");
    for (const QString &locale : allLocales())
        QTest::newRow(qPrintable(locale)) << locale;
}

// std::sort on a comparator that is not a strict weak order is undefined behaviour, so check the
// order's laws over every pair and triple of a mixed sample, and that keys order as compare does.
void TestSorter::strictWeakOrder()
{
    QFETCH(QString, locale);
    const QStringList &sample = mixedSample();
    const auto n = sample.size();
    // Keys are built once per title and reused for every pair.
    std::vector<SongSortKey> keys;
    for (const QString &text : sample)
        keys.push_back(SongSorter::sortKey(text, locale));

    // An n×n matrix of signs, with row i and column j holding sign(compare(sample[i], sample[j])).
    std::vector<int> order(size_t(n * n));
    const auto at = [&](qsizetype i, qsizetype j) { return order[size_t(i * n + j)]; };
    for (qsizetype i = 0; i < n; ++i) {
        for (qsizetype j = 0; j < n; ++j) {
            const int result = sign(SongSorter::compare(sample[i], sample[j], locale));
            order[size_t(i * n + j)] = result;
            // Every pair's key order must match compare's sign, or sort's results could drift from
            // compare.
            if (sign(keys[size_t(i)] <=> keys[size_t(j)]) != result)
                QFAIL(qPrintable(QStringLiteral("key order differs for '%1' and '%2'").arg(sample[i], sample[j])));
        }
    }
    for (qsizetype i = 0; i < n; ++i) {
        // No title may sort before itself.
        QCOMPARE(at(i, i), 0);
        for (qsizetype j = 0; j < n; ++j) {
            // Swapping a pair must flip its sign.
            if (at(i, j) != -at(j, i))
                QFAIL(qPrintable(QStringLiteral("not antisymmetric: '%1' '%2'").arg(sample[i], sample[j])));
            for (qsizetype k = 0; k < n; ++k) {
                // If a ≤ b and b ≤ c, then a ≤ c. With the swapped triples this also makes ties
                // transitive. For 62 titles that is 238,328 triples per locale.
                if (at(i, j) <= 0 && at(j, k) <= 0 && at(i, k) > 0)
                    QFAIL(qPrintable(
                        QStringLiteral("not transitive: '%1' '%2' '%3'").arg(sample[i], sample[j], sample[k])));
            }
        }
    }
}

void TestSorter::sortMatchesCompare_data()
{
    // Reuses the same per-locale rows.
    strictWeakOrder_data();
}

// The list sort prepares keys its own way; it must give exactly the order of std::stable_sort with
// compare, ties included, also for long titles that agree far into the text.
void TestSorter::sortMatchesCompare()
{
    QFETCH(QString, locale);
    QStringList texts = mixedSample();
    const QString refrain = QStringLiteral("Love Me Tender Love Me True Never Let Me Go");
    // The refrain variants share a long prefix. The exact copy, the upper-case copy and the
    // leading-space copy tie with it, so their relative order depends only on the shuffled input.
    texts << refrain << refrain + " (Live)" << refrain + " (Demo)" << refrain.toUpper() << refrain << " " + refrain
          << "Love Me Tender"
          << "Love Me Tender Love"
          << "A"
          << "a"
          << "#";
    texts = shuffled(texts);

    QStringList ascending = texts;
    SongSorter::sort(
        ascending, [](const QString &text) { return text; }, locale);
    QCOMPARE(ascending, sortedWithCompare(texts, locale));

    QStringList descending = texts;
    SongSorter::sort(
        descending, [](const QString &text) { return text; }, locale, true);
    QStringList expected = texts;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const QString &a, const QString &b) { return SongSorter::compare(a, b, locale) > 0; });
    QCOMPARE(descending, expected);
}

// More distinct characters than fit the sort's compact form.
void TestSorter::sortManyDistinctCharacters()
{
    std::vector<QString> texts;
    // 70,000 code points from U+20000 up, each a surrogate pair in UTF-16. When c % 3 == 0 a
    // second scrambled character is added: c = 0x20001 gives 131073·7919 mod 70000 = 7087, so the
    // pair is {0x20001, 0x20000 + 7087}.
    for (char32_t c = 0x20000; c < 0x20000 + 70000; c += 1) {
        const char32_t pair[] = {c, char32_t(0x20000 + (c * 7919) % 70000)};
        texts.push_back(QString::fromUcs4(pair, (c % 3 == 0) ? 2 : 1));
    }
    std::vector<QString> shuffledTexts = texts;
    std::mt19937 random(7);
    // A fixed seed keeps the shuffle the same on every run.
    std::shuffle(shuffledTexts.begin(), shuffledTexts.end(), random);

    std::vector<QString> sorted = shuffledTexts;
    SongSorter::sort(
        sorted, [](const QString &text) { return text; }, u"en");
    // Outside every alphabet these order by code units, so by code point here.
    std::vector<QString> expected = shuffledTexts;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    QVERIFY(sorted == expected);
}

void TestSorter::sortKeepsTiesInOrder()
{
    // id records the input position, so the results show how tied titles were placed.
    struct Song {
        QString title;
        int id;
    };
    // Under "en", "A", " a " and "a" tie, "b" and "B" tie, and "" and "   " tie as blanks.
    const std::vector<Song> songs{{"b", 1}, {"A", 2}, {"", 3}, {" a ", 4}, {"B", 5}, {"   ", 6}, {"a", 7}};
    const auto ids = [](const std::vector<Song> &list) {
        QList<int> result;
        for (const auto &song : list)
            result.append(song.id);
        return result;
    };
    const auto titleOf = [](const Song &song) { return song.title; };

    std::vector<Song> ascending = songs;
    SongSorter::sort(ascending, titleOf, u"en");
    // The a-group in input order (2, 4, 7), then 1 and 5, and the blanks 3 and 6 last.
    QCOMPARE(ids(ascending), (QList<int>{2, 4, 7, 1, 5, 3, 6}));

    std::vector<Song> descending = songs;
    SongSorter::sort(descending, titleOf, u"en", true);
    // In reverse, the groups flip with blanks first, but each group keeps its input order: 2, 4, 7
    // stays 2, 4, 7.
    QCOMPARE(ids(descending), (QList<int>{3, 6, 1, 5, 2, 4, 7}));

    // std::stable_sort with compare gives the same order.
    std::vector<Song> viaCompare = songs;
    std::stable_sort(viaCompare.begin(), viaCompare.end(),
                     [](const Song &a, const Song &b) { return SongSorter::compare(a.title, b.title, u"en") < 0; });
    QCOMPARE(ids(viaCompare), ids(ascending));
}

QTEST_GUILESS_MAIN(TestSorter)
#include "tst_sorter.moc"
