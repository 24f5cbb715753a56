#include "common/json.h"
#include "library/records.h"
#include "qt_benchmark_main.h"
#include "synthetic_library.h"
#include "sync/library_codec.h"
#include "sync/link_changes.h"
#include "sync/offload.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

using namespace stagora;
using namespace stagora::bench;

// The phone link computes the change list of every edit (after a 250 ms debounce) and applies the
// phone's lists; the cloud store hashes and projects all stored rows. A large library must keep
// the change list of one edit well under 100 ms on one core.
namespace {

const Library &before()
{
    static const Library value = syntheticLibrary();
    return value;
}

// One song edited, as the song view does it: new content and a new modification time.
const Library &after()
{
    static const Library value = [] {
        std::vector<Song> songs = before().songs();
        Song &edited = songs[4321];
        edited = edited.copyWith({.content = edited.content() + QStringLiteral("[G]One more line\n")});
        return before().copyWith({.songs = std::move(songs)});
    }();
    return value;
}

const Json &beforeJson()
{
    static const Json value = before().toJson();
    return value;
}

const Json &afterJson()
{
    static const Json value = after().toJson();
    return value;
}

// The stored rows of the library as the cloud's store reads them: record rows with bookkeeping.
const StoredRows &storedRows()
{
    static const StoredRows value = [] {
        const RecordTables tables = LibraryCodec::records(beforeJson());
        StoredRows rows;
        for (const LinkTableInfo &info : linkTables) {
            qint64 id = 0;
            for (const RecordTable::Entry &entry : tables[info.table]) {
                LinkRow row = entry.row;
                row[linkColumn(info.table, "id")] = ++id;
                if (!row.contains(linkColumn(info.table, "item_id")))
                    row[linkColumn(info.table, "item_id")] = newLinkId().toStdString();
                row[linkColumn(info.table, "updated_at")] = "2024-05-01T10:00:00.000Z";
                row[linkColumn(info.table, "deleted_at")] = nullptr;
                row[linkColumn(info.table, "version")] = 1;
                rows[info.table].push_back(std::move(row));
            }
        }
        rows.displayDefaults.push_back(SongDisplay::defaults().toJson());
        return rows;
    }();
    return value;
}

const Json &oneEditWire()
{
    static const Json value = encodeLinkChanges(libraryChanges(beforeJson(), afterJson()));
    return value;
}

template <typename T> T awaitTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    auto runner = [&]() -> QCoro::Task<void> {
        result.emplace(co_await task);
        loop.quit();
    };
    auto running = runner();
    if (!result)
        loop.exec();
    return std::move(*result);
}

} // namespace

static void BM_Records(benchmark::State &state)
{
    const Json &document = beforeJson();
    for (auto _ : state) {
        RecordTables tables = LibraryCodec::records(document);
        benchmark::DoNotOptimize(tables);
    }
    state.counters["songs"] = songCount;
    state.counters["sets"] = setCount;
}
BENCHMARK(BM_Records)->Unit(benchmark::kMillisecond);

static void BM_RowsRevision(benchmark::State &state)
{
    const StoredRows &rows = storedRows();
    for (auto _ : state) {
        QString revision = rowsRevision(rows);
        benchmark::DoNotOptimize(revision);
    }
    state.counters["rows"] = double(rows[LinkTable::songs].size() + rows[LinkTable::sets].size() +
                                    rows[LinkTable::setSongs].size() + rows[LinkTable::setGroupSets].size());
}
BENCHMARK(BM_RowsRevision)->Unit(benchmark::kMillisecond);

static void BM_FromRows(benchmark::State &state)
{
    const StoredRows &rows = storedRows();
    for (auto _ : state) {
        Json library = LibraryCodec::fromRows(rows);
        benchmark::DoNotOptimize(library);
    }
}
BENCHMARK(BM_FromRows)->Unit(benchmark::kMillisecond);

// The change list of one song edit: libraryChanges and encodeLinkChanges on the two documents.
static void BM_ChangesOfOneEdit(benchmark::State &state)
{
    const Json &a = beforeJson();
    const Json &b = afterJson();
    std::size_t changes = 0;
    for (auto _ : state) {
        Json wire = encodeLinkChanges(libraryChanges(a, b));
        changes = wire.size();
        benchmark::DoNotOptimize(wire);
    }
    state.counters["changes"] = double(changes);
}
BENCHMARK(BM_ChangesOfOneEdit)->Unit(benchmark::kMillisecond);

// The change list of one edit as the phone link computes it: offloadEncodedChanges with a copy of
// the phone's last library and the edited library moved in, in a worker, awaited on this loop.
static void BM_OneEditOffloaded(benchmark::State &state)
{
    const Json &a = beforeJson();
    for (auto _ : state) {
        state.PauseTiming();
        Json b = afterJson();
        state.ResumeTiming();
        Json wire = awaitTask(offloadEncodedChanges(a, std::move(b)));
        benchmark::DoNotOptimize(wire);
    }
}
BENCHMARK(BM_OneEditOffloaded)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with both documents shared read-only instead of copied.
static void BM_OneEditOffloadedShared(benchmark::State &state)
{
    const auto a = std::make_shared<const Json>(beforeJson());
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_shared<const Json>(afterJson());
        state.ResumeTiming();
        Json wire = awaitTask(offloadEncodedChanges(a, std::move(b)));
        benchmark::DoNotOptimize(wire);
    }
}
BENCHMARK(BM_OneEditOffloadedShared)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same, starting from the edited Library: its JSON is made first, as the commit's supplier does.
static void BM_OneEditFromLibrary(benchmark::State &state)
{
    const Json &a = beforeJson();
    const Library &edited = after();
    for (auto _ : state) {
        Json wire = awaitTask(offloadEncodedChanges(a, edited.toJson()));
        benchmark::DoNotOptimize(wire);
    }
}
BENCHMARK(BM_OneEditFromLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();

// Applying the phone's list for one edit.
static void BM_DesiredFromChanges(benchmark::State &state)
{
    const Json &a = beforeJson();
    const Json &wire = oneEditWire();
    for (auto _ : state) {
        Json result = desiredFromLinkChanges(a, wire);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_DesiredFromChanges)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return stagora::bench::runQtBenchmarks(argc, argv);
}
