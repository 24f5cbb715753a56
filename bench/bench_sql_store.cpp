/*
 * Measures the cloud store's apply-then-snapshot cycle and its parts on a SQLite database that
 * holds the synthetic library in a temporary folder. fill creates the schema and inserts each
 * record row with bookkeeping columns inside one transaction; allRows reads every link table back
 * into StoredRows for the benchmarks that plan or project without the store. awaitTask drives a
 * coroutine task to completion on a local event loop, which is why main goes through
 * runQtBenchmarks and its application object.
 */
#include "common/json.h"
#include "common/sqlite.h"
#include "library/records.h"
#include "sync/cloud_schema.h"
#include "sync/library_codec.h"
#include "sync/link_sql_store.h"
#include "sync/merge_planner.h"
#include "qt_benchmark_main.h"
#include "synthetic_library.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace stagora;
using namespace stagora::bench;

// The cloud store answers every push with apply and the workspace reads it back with snapshot; both
// run inside the account's worker while the user edits. One song edit in a large library must stay
// well under 100 ms for the pair.
namespace {

// Starts runner, which awaits the task, stores its result and quits the loop; if the task already
// finished during the call, result is set and the loop is skipped, otherwise exec spins until
// runner calls quit.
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

// The synthetic library stored as the phone's rows.
void fill(SqlDatabase &db)
{
    createCloudSchema(db);
    const RecordTables tables = LibraryCodec::records(syntheticLibrary().toJson());
    // All inserts share one transaction, committed once at the end.
    SqlTransaction transaction(db);
    for (const LinkTableInfo &info : linkTables) {
        for (const RecordTable::Entry &entry : tables[info.table]) {
            LinkRow row = entry.row;
            // Rows that already carry an item id keep it; the others get a fresh one.
            if (!row.contains(linkColumn(info.table, "item_id")))
                row[linkColumn(info.table, "item_id")] = newLinkId().toStdString();
            // Every row gets the same timestamp and version 1, as rows stored once and never
            // edited.
            row[linkColumn(info.table, "updated_at")] = "2024-05-01T10:00:00.000Z";
            row[linkColumn(info.table, "version")] = 1;
            // The column list and placeholders come from the row's own keys in iteration order, so
            // each insert names exactly the columns that row has; columns a and b give "INSERT
            // INTO t (a, b) VALUES (?, ?)".
            std::string sql = "INSERT INTO " + std::string(info.name) + " (";
            std::string marks;
            std::vector<Json> values;
            for (const auto &[column, value] : row.items()) {
                sql += (values.empty() ? "" : ", ") + column;
                marks += values.empty() ? "?" : ", ?";
                values.push_back(value);
            }
            SqlStatement insert(db, sql + ") VALUES (" + marks + ")");
            insert.bindAll(values);
            insert.run();
        }
    }
    transaction.commit();
}

StoredRows allRows(SqlDatabase &db)
{
    StoredRows rows;
    for (const LinkTableInfo &info : linkTables) {
        SqlStatement select(db, "SELECT * FROM " + std::string(info.name));
        while (select.step())
            rows[info.table].push_back(select.row());
    }
    // The display defaults are added as their own row set, beside the table rows.
    rows.displayDefaults.push_back(SongDisplay::defaults().toJson());
    return rows;
}

} // namespace

static void BM_ApplyOneEditThenSnapshot(benchmark::State &state)
{
    QTemporaryDir dir;
    SqlDatabase db(dir.filePath(QStringLiteral("account.sqlite")));
    fill(db);
    LinkSqlStore store(db, {}, {}, [] { return SongDisplay::defaults().toJson(); });
    // The first snapshot supplies the revision and library that the first apply builds on.
    LinkStoreState current = awaitTask(store.snapshot());
    int round = 0;
    for (auto _ : state) {
        // Copying the library and building the edit are left out of the timing; only apply and the
        // snapshot after it are timed.
        state.PauseTiming();
        Json desired = *current.library;
        // Index 4321 lies within the 10,000 synthetic songs.
        Json &song = desired["songs"][4321];
        // The round number makes each iteration's content differ from what is stored, so every
        // apply has a real change to write.
        song["content"] = song["content"].get<std::string>() + "[G]One more line " + std::to_string(++round) + "\n";
        state.ResumeTiming();
        LinkStoreState applied = awaitTask(store.apply(current.revision, std::move(desired)));
        // This snapshot's revision is passed to the next apply, so each edit builds on the latest
        // stored state.
        current = awaitTask(store.snapshot());
        benchmark::DoNotOptimize(applied);
    }
    state.counters["songs"] = songCount;
    state.counters["sets"] = setCount;
}
BENCHMARK(BM_ApplyOneEditThenSnapshot)->Unit(benchmark::kMillisecond);

// A snapshot with nothing changed since the last one: only the change log is read.
static void BM_SnapshotOnly(benchmark::State &state)
{
    QTemporaryDir dir;
    SqlDatabase db(dir.filePath(QStringLiteral("account.sqlite")));
    fill(db);
    LinkSqlStore store(db, {}, {}, [] { return SongDisplay::defaults().toJson(); });
    // A first snapshot outside the loop, so the timed ones see nothing changed since the previous
    // one.
    awaitTask(store.snapshot());
    for (auto _ : state) {
        LinkStoreState current = awaitTask(store.snapshot());
        benchmark::DoNotOptimize(current);
    }
}
BENCHMARK(BM_SnapshotOnly)->Unit(benchmark::kMillisecond);

// The two parts of an apply that grow with the library: planning and projecting.
static void BM_PlanOnly(benchmark::State &state)
{
    QTemporaryDir dir;
    SqlDatabase db(dir.filePath(QStringLiteral("account.sqlite")));
    fill(db);
    const StoredRows rows = allRows(db);
    const Json base = LibraryCodec::fromRows(rows);
    Json desired = base;
    // One song's content changes, so the plan has a single edit to find among all rows.
    desired["songs"][4321]["content"] = "x";
    for (auto _ : state) {
        auto writes = planLinkWrites(rows, base, desired);
        benchmark::DoNotOptimize(writes);
    }
}
BENCHMARK(BM_PlanOnly)->Unit(benchmark::kMillisecond);

static void BM_ProjectionOnly(benchmark::State &state)
{
    QTemporaryDir dir;
    SqlDatabase db(dir.filePath(QStringLiteral("account.sqlite")));
    fill(db);
    const StoredRows rows = allRows(db);
    for (auto _ : state) {
        // Revision and projection are computed from the same rows, as a snapshot needs both.
        QString revision = rowsRevision(rows);
        Json library = LibraryCodec::fromRows(rows);
        benchmark::DoNotOptimize(revision);
        benchmark::DoNotOptimize(library);
    }
}
BENCHMARK(BM_ProjectionOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return stagora::bench::runQtBenchmarks(argc, argv);
}
