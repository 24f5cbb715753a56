/*
 * Measures chord transposition and Nashville-number conversion on fixed lists of chord tokens,
 * counting each converted token as one processed item.
 */
#include "engine/chord.h"
#include "engine/nashville_number_converter.h"
#include "engine/transposition.h"

#include <benchmark/benchmark.h>

using namespace stagora;

// The renderers transpose every chord token of every displayed line.
static void BM_TransposeLine(benchmark::State &state)
{
    const QStringList chords = {"C#m7/G#", "Am", "Fmaj7", "G/B", "Bbsus4", "Esus2/G#", "D7(b9)", "N.C."};
    for (auto _ : state) {
        for (const auto &c : chords)
            benchmark::DoNotOptimize(transposeChordSmart(c, 3, true));
    }
    // Each iteration converts every token once, so the items count is iterations times eight here,
    // and the reported rate is chords per second.
    state.SetItemsProcessed(state.iterations() * chords.size());
}
BENCHMARK(BM_TransposeLine);

static void BM_Nashville(benchmark::State &state)
{
    const QStringList chords = {"Dm7/F", "C", "G7", "F#m7b5", "Bb"};
    for (auto _ : state) {
        for (const auto &c : chords)
            benchmark::DoNotOptimize(NashvilleNumberConverter::convertChord(c, QStringLiteral("Am"), 1));
    }
    // Five tokens per iteration here, so the rate again reads as chords per second.
    state.SetItemsProcessed(state.iterations() * chords.size());
}
BENCHMARK(BM_Nashville);

BENCHMARK_MAIN();
