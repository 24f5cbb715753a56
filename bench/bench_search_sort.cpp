/*
 * Benchmarks song filtering, locale-aware title sorting and text normalization on a fixed
 * 20,000-song library built from a seeded random engine and multilingual word pools. phrase builds
 * titles and artists from weighted pools, syntheticLibrary decorates some titles and blanks some
 * artists, and library20k builds the result once for all benchmarks. The parameterised benchmarks
 * pick their query or locale from a constant array by their range argument, registered with
 * DenseRange so each entry gets its own run. Sorting is measured twice, through SongSorter::sort
 * and through std::stable_sort with SongSorter::compare, so the two costs can be set side by side.
 */
#include "engine/song_search.h"
#include "engine/song_sorter.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

using namespace stagora;

namespace {

// Only the two texts that the filter and sorter read; artist may be an empty string.
struct Song {
    QString title;
    QString artist;
};

// Word pools of the scripts a real library mixes; Japanese and Korean titles often run without
// spaces, which the generator imitates.
const std::array<QStringList, 5> &wordPools()
{
    // Built on first call; the order of the pools matters, because phrase weights them by index
    // and treats indices 3 and 4 as the scripts written without spaces.
    static const std::array<QStringList, 5> pools{
        QStringList{"Love",    "Heart",       "Night",  "Café",  "Mañana",     "Crème",  "Señor",   "Über",
                    "Straße",  "Fiançailles", "São",    "Ærø",   "Łódź",       "Příliš", "Noël",    "Été",
                    "Corazón", "Canção",      "Amor",   "Dance", "River",      "Song",   "Blue",    "Moon",
                    "Fire",    "Rain",        "Summer", "Road",  "Hallelujah", "Whisky", "Zucchero"},
        QStringList{"Işık", "İstanbul", "Gönül", "Şarkı", "Aşk", "Yağmur", "Güneş", "Çiçek", "Deniz", "Ilık", "Rüzgâr",
                    "Sevda", "Ömür", "Kalbim", "Gece"},
        QStringList{"Любовь", "Ночь", "Ёлка", "Песня", "Звезда", "Река", "Москва", "Весна", "Дорога", "Сердце",
                    "Журавли", "Катюша"},
        QStringList{"東京", "夜", "さくら", "カラオケ", "ありがとう", "ガッコウ", "恋", "うた", "ヴォーカル", "花火",
                    "ゆめ", "ぱれーど", "ジャズ"},
        QStringList{"사랑", "하늘", "노래", "바다", "별", "꿈", "겨울", "눈물", "친구", "가을", "까치", "여름"},
    };
    return pools;
}

QString phrase(std::mt19937 &random, int minWords, int maxWords)
{
    // Weights sum to 100, so pool 0 is chosen 45% of the time, pools 1 and 2 15% each, pool 3 13%
    // and pool 4 12%.
    std::discrete_distribution<int> script{45, 15, 15, 13, 12};
    const int pool = script(random);
    const QStringList &words = wordPools()[size_t(pool)];
    const int count = std::uniform_int_distribution<int>(minWords, maxWords)(random);
    // Only pools 3 and 4 can be compact, and then with about even odds; a compact phrase joins its
    // words with no space.
    const bool compact = pool >= 3 && random() % 2 == 0;
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !compact)
            text += u' ';
        // The distribution's bounds are inclusive, hence size minus one as the upper bound.
        text += words[std::uniform_int_distribution<qsizetype>(0, words.size() - 1)(random)];
    }
    return text;
}

// A library of n songs, the same for every run.
std::vector<Song> syntheticLibrary(int n)
{
    // A fixed seed makes every run build the same titles, so timings and match counts can be
    // compared between runs.
    std::mt19937 random(20240611);
    std::vector<Song> songs;
    songs.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        QString title = phrase(random, 1, 4);
        // Cases 0 to 2 each come up about one time in twenty, so roughly 15% of titles are
        // decorated; for i = 123, case 1 puts "#23 " before the title.
        switch (random() % 20) {
        case 0:
            title += QStringLiteral(" (Live)");
            break;
        case 1:
            title = QStringLiteral("#") + QString::number(i % 100) + u' ' + title;
            break;
        case 2:
            title += QStringLiteral(" - Remastered 2011");
            break;
        default:
            break;
        }
        // About one artist in ten is empty, and phrase is then not called, so it draws no numbers
        // from the engine for that song.
        songs.push_back({title, random() % 10 == 0 ? QString() : phrase(random, 1, 2)});
    }
    return songs;
}

const std::vector<Song> &library20k()
{
    // Generated once on first use and shared by every benchmark; the first call happens before a
    // timing loop starts.
    static const std::vector<Song> songs = syntheticLibrary(20000);
    return songs;
}

QString titleOf(const Song &song)
{
    return song.title;
}

QString artistOf(const Song &song)
{
    return song.artist;
}

// Indexed by the range argument 0 to 4: a two-letter prefix, a whole word, a word with a Turkish
// letter, a single Japanese character and a two-word query.
const std::array<QString, 5> kQueries{QStringLiteral("lo"), QStringLiteral("love"), QStringLiteral("şark"),
                                      QStringLiteral("夜"), QStringLiteral("moon rain")};

void BM_Filter20k(benchmark::State &state)
{
    const auto &songs = library20k();
    const QString &query = kQueries[size_t(state.range(0))];
    size_t matches = 0;
    for (auto _ : state) {
        const auto result = SongSearch::filter(songs, query, titleOf, artistOf);
        matches = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    // The label shows the match count of the last iteration; with fixed input every iteration
    // finds the same number.
    state.SetLabel(QStringLiteral("query '%1', %2 matches").arg(query).arg(matches).toStdString());
    state.SetItemsProcessed(state.iterations() * qint64(songs.size()));
}
BENCHMARK(BM_Filter20k)->DenseRange(0, int(kQueries.size()) - 1)->Unit(benchmark::kMillisecond);

const std::array<QString, 3> kLocales{QStringLiteral("en"), QStringLiteral("tr"), QStringLiteral("ja")};

QStringList titles20k()
{
    QStringList titles;
    for (const auto &song : library20k())
        titles.append(song.title);
    return titles;
}

// The way the song list sorts: one key per title, then a stable sort of the keys.
void BM_SortTitles20k(benchmark::State &state)
{
    const QStringList unsorted = titles20k();
    const QString &locale = kLocales[size_t(state.range(0))];
    for (auto _ : state) {
        // Each iteration starts again from the unsorted order, so the copy is part of what is
        // timed.
        QStringList titles = unsorted;
        SongSorter::sort(
            titles, [](const QString &title) { return title; }, locale);
        benchmark::DoNotOptimize(titles.constData());
    }
    state.SetLabel(locale.toStdString());
    state.SetItemsProcessed(state.iterations() * unsorted.size());
}
BENCHMARK(BM_SortTitles20k)->DenseRange(0, int(kLocales.size()) - 1)->Unit(benchmark::kMillisecond);

// For comparison: std::stable_sort calling compare, which prepares both texts on every call.
void BM_StableSortWithCompare20k(benchmark::State &state)
{
    const QStringList unsorted = titles20k();
    const QString &locale = kLocales[size_t(state.range(0))];
    for (auto _ : state) {
        QStringList titles = unsorted;
        std::stable_sort(titles.begin(), titles.end(),
                         [&](const QString &a, const QString &b) { return SongSorter::compare(a, b, locale) < 0; });
        benchmark::DoNotOptimize(titles.constData());
    }
    state.SetLabel(locale.toStdString());
    state.SetItemsProcessed(state.iterations() * unsorted.size());
}
BENCHMARK(BM_StableSortWithCompare20k)->DenseRange(0, int(kLocales.size()) - 1)->Unit(benchmark::kMillisecond);

void BM_Normalize(benchmark::State &state)
{
    const auto &songs = library20k();
    for (auto _ : state) {
        // Only the first 1000 titles of the 20,000, so the index stays in range.
        for (size_t i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(SongSearch::normalize(songs[i].title));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Normalize);

} // namespace

BENCHMARK_MAIN();
