#include "common/json.h"
#include "library/records.h"
#include "sync/library_codec.h"
#include "sync/link_changes.h"
#include "sync/offload.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

using namespace stagora;

// The phone link computes the change list of every edit (after a 250 ms debounce) and applies the
// phone's lists; the cloud store hashes and projects all stored rows. A large library must keep
// the change list of one edit well under 100 ms on one core.
namespace {

constexpr int songCount = 10000;
constexpr int setCount = 1000;
constexpr int songsPerSet = 20;

QString songText(int i)
{
    QString text = QStringLiteral("{title: Song %1}\n{artist: Band %2}\n{key: Am}\n\n").arg(i).arg(i % 97);
    for (int verse = 0; verse < 4; ++verse) {
        text += QStringLiteral("{start_of_verse}\n");
        for (int line = 0; line < 6; ++line)
            text += QStringLiteral("[Am]Walking down the [F]road to[C] somewhere [G]new, line %1\n").arg(line);
        text += QStringLiteral("{end_of_verse}\n\n");
    }
    return text; // about 1.5 KB, a typical chord sheet
}

QString songId(int i)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

Library syntheticLibrary()
{
    std::vector<Song> songs;
    songs.reserve(songCount);
    const DateTime base = DateTime::fromMicrosecondsSinceEpoch(1700000000000000LL, true);
    const QString media = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08.pdf");
    for (int i = 0; i < songCount; ++i) {
        SongDisplay display = SongDisplay::defaults();
        if (i % 3 == 0)
            display = display.copyWith({.transposeKey = QStringLiteral("Bb"), .fontSize = 18.5, .bold = true});
        songs.emplace_back(Song::Fields{.id = songId(i),
                                        .title = QStringLiteral("Song %1").arg(i),
                                        .artist = QStringLiteral("Band %1").arg(i % 97),
                                        .key = QStringLiteral("Am"),
                                        .content = songText(i),
                                        .media = i % 50 == 0 ? std::optional<QString>(media) : std::nullopt,
                                        .bpm = 60 + i % 100,
                                        .durationSeconds = 180 + i % 120,
                                        .modifiedAt = base.addMicroseconds(qint64(i) * 1000123),
                                        .favorite = i % 7 == 0,
                                        .display = display});
    }
    std::vector<Setlist> sets;
    sets.reserve(setCount);
    for (int s = 0; s < setCount; ++s) {
        std::vector<SetEntry> entries;
        entries.emplace_back(QStringLiteral("note-%1").arg(s), SetEntryType::note, std::nullopt,
                             QStringLiteral("Tune to drop D"));
        SongSettings overrides;
        for (int k = 0; k < songsPerSet; ++k) {
            const QString &id = songs[std::size_t((s * 37 + k * 101) % songCount)].id();
            entries.push_back(SetEntry::song(id));
            if (k % 5 == 0)
                overrides.emplace_back(id, SongDisplay::defaults().copyWith({.chordColor = 2}));
        }
        sets.emplace_back(Setlist::Fields{.id = QStringLiteral("set-%1").arg(s),
                                          .name = QStringLiteral("Gig %1").arg(s),
                                          .date = QStringLiteral("2024-05-01T00:00:00.000"),
                                          .entries = std::move(entries),
                                          .songSettings = std::move(overrides)});
    }
    std::vector<SetGroup> groups;
    for (int g = 0; g < 50; ++g) {
        QStringList setIds;
        for (int s = g; s < setCount; s += 50)
            setIds << QStringLiteral("set-%1").arg(s);
        groups.emplace_back(QStringLiteral("group-%1").arg(g), QStringLiteral("Folder %1").arg(g),
                            defaultCollectionColor, setIds);
    }
    return Library(std::move(songs), std::move(sets), std::move(groups), 2, 1, QStringLiteral("de"));
}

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
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
