#include "common/json.h"
#include "library/records.h"
#include "synthetic_library.h"

#include <benchmark/benchmark.h>

using namespace stagora;
using namespace stagora::bench;

// The phone link and the cloud hand over a whole library with every change they deliver, so a
// large library must be read and written well within a frame budget of a few hundred ms.
namespace {

const Library &library()
{
    static const Library value = syntheticLibrary();
    return value;
}

const QByteArray &libraryText()
{
    static const QByteArray text = json::writeCompactUtf8(library().toJson());
    return text;
}

} // namespace

// Text to Library, as when a library arrives.
static void BM_ReadLibrary(benchmark::State &state)
{
    const QByteArray &text = libraryText();
    for (auto _ : state) {
        Library read = Library::fromJson(json::parse(text));
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["songs"] = songCount;
    state.counters["sets"] = setCount;
    state.counters["textMB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_ReadLibrary)->Unit(benchmark::kMillisecond);

// Library to text, as when an edit is handed over.
static void BM_WriteLibrary(benchmark::State &state)
{
    const Library &value = library();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray text = json::writeCompactUtf8(value.toJson());
        bytes += text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteLibrary)->Unit(benchmark::kMillisecond);

// The parts of each: records only, without the JSON text.
static void BM_FromJsonOnly(benchmark::State &state)
{
    const Json document = json::parse(libraryText());
    for (auto _ : state) {
        Library read = Library::fromJson(document);
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_FromJsonOnly)->Unit(benchmark::kMillisecond);

static void BM_ToJsonOnly(benchmark::State &state)
{
    const Library &value = library();
    for (auto _ : state) {
        Json document = value.toJson();
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(BM_ToJsonOnly)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
