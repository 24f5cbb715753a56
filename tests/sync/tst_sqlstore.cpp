/*
 * Tests LinkSqlStore against a real SQLite file. snapshot() installs change-logging triggers once
 * and reads the tables into a library with a revision; after that it reads only the rows named in
 * stagora_row_log. apply() takes a base revision and a desired library, checks for conflicts, asks
 * the canWrite callback at several points, writes, and calls the written hook inside the
 * transaction. Each slot gets a freshly seeded file, a second connection other_ that writes behind
 * the store, and a fake clock for timestamps. Trace records the SQL run on the store's connection,
 * so tests can count full reads, trigger creation and batched reads.
 */
#include "common/sqlite.h"
#include "support/await.h"
#include "support/fake_time.h"
#include "sync/cloud_schema.h"
#include "sync/library_codec.h"
#include "sync/link_changes.h"
#include "sync/link_sql_store.h"
#include "sync_test_data.h"

#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace stagora;
using namespace stagora::testing;

namespace {

// Binds values in order to the ? placeholders and runs the statement once, for statements that
// return no rows.
void run(SqlDatabase &db, std::string_view sql, const std::vector<Json> &values = {})
{
    SqlStatement statement(db, sql);
    statement.bindAll(values);
    statement.run();
}

// Collects every result row as a JSON object in an array; an empty result gives an empty array.
Json query(SqlDatabase &db, std::string_view sql, const std::vector<Json> &values = {})
{
    SqlStatement statement(db, sql);
    statement.bindAll(values);
    Json rows = Json::array();
    while (statement.step())
        rows.push_back(statement.row());
    return rows;
}

// Inserts a live song at version 1 with a placeholder update time and empty summary, key and text
// columns.
void addSong(SqlDatabase &db, const std::string &id, const std::string &title, int order)
{
    run(db,
        "INSERT INTO songs (songs_item_id, songs_title, songs_summary_title, songs_key, songs_song, "
        "songs_order_index, songs_updated_at, songs_version) VALUES (?, ?, '', '', '', ?, 't0', 1)",
        {id, title, order});
}

// Songs A, B, C; set P holding A and B; folder F holding P.
void seed(SqlDatabase &db)
{
    // These rows are written before any store exists and so before its triggers, which means the
    // first snapshot must read them in full.
    createCloudSchema(db);
    addSong(db, "A", "a", 0);
    addSong(db, "B", "b", 1);
    addSong(db, "C", "c", 2);
    run(db, "INSERT INTO sets (sets_item_id, sets_name, sets_description, sets_date, sets_order_index, "
            "sets_updated_at, sets_version) VALUES ('P', 'p', '', '', 0, 't0', 1)");
    run(db, "INSERT INTO set_songs (set_songs_item_id, set_songs_sets_item_id, set_songs_songs_item_id, "
            "set_songs_order_index, set_songs_updated_at, set_songs_version) VALUES ('e1', 'P', 'A', 0, 't0', 1)");
    run(db, "INSERT INTO set_songs (set_songs_item_id, set_songs_sets_item_id, set_songs_songs_item_id, "
            "set_songs_order_index, set_songs_updated_at, set_songs_version) VALUES ('e2', 'P', 'B', 1, 't0', 1)");
    run(db, "INSERT INTO set_groups (set_groups_item_id, set_groups_name, set_groups_updated_at) "
            "VALUES ('F', 'f', 't0')");
    run(db, "INSERT INTO set_group_sets (sgs_item_id, sgs_group_item_id, sgs_sets_item_id, sgs_updated_at) "
            "VALUES ('m1', 'F', 'P', 't0')");
}

// The SQL text of every statement the connection runs.
class Trace {
public:
    explicit Trace(SqlDatabase &db) : db_(db)
    {
        // With SQLITE_TRACE_STMT, record receives the text of each statement as it starts running
        // on this handle.
        sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, &Trace::record, this);
    }
    // A mask of 0 removes the callback, so record never runs against a destroyed Trace.
    ~Trace() { sqlite3_trace_v2(db_.handle(), 0, nullptr, nullptr); }

    int count(const QString &part) const
    {
        // A substring match: "SELECT * FROM songs" also counts the narrower reads that go on with
        // WHERE.
        return int(
            std::count_if(statements.begin(), statements.end(), [&](const QString &s) { return s.contains(part); }));
    }
    // The number of ids of each "IN (...)" read.
    QList<int> batches() const
    {
        QList<int> sizes;
        for (const QString &statement : statements) {
            // SQLite reports statements run inside triggers as text starting with --, so those are
            // skipped. The count of ? gives the number of ids bound in one read.
            if (statement.contains(QStringLiteral(" IN (")) && !statement.startsWith(QStringLiteral("--")))
                sizes << int(statement.count(u'?'));
        }
        return sizes;
    }
    QStringList statements;

private:
    static int record(unsigned, void *context, void *, void *sql)
    {
        // context is the Trace given at registration, and the last argument is the statement's SQL
        // text.
        static_cast<Trace *>(context)->statements << QString::fromUtf8(static_cast<const char *>(sql));
        return 0;
    }
    SqlDatabase &db_;
};

// Lists songs as id=title in library order, which follows the seeded order index.
QStringList songsOf(const LinkStoreState &state)
{
    QStringList titles;
    for (const Json &song : state.library->at("songs"))
        titles << json::toQString(song.at("id")) + u'=' + json::toQString(song.at("title"));
    return titles;
}

// Applies a JSON change list to the snapshot's library. Each change names a table t, a key k and a
// row v, and a null v deletes the row.
Json edited(const LinkStoreState &state, const char *changes)
{
    return desiredFromLinkChanges(*state.library, json::parse(QByteArray(changes)));
}

} // namespace

// Every slot starts from init()'s fresh file and store; the members below are what the store's
// callbacks read and write.
class TestSqlStore : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<SqlDatabase> db_;
    std::unique_ptr<SqlDatabase> other_; // a second writer of the same file (the cloud's sync)
    std::unique_ptr<LinkSqlStore> store_;
    FakeClock clock_;
    QList<bool> canWriteAnswers_; // answered in turn; true once they run out
    // Counts calls to canWrite; a successful apply makes three.
    int canWriteCalls_ = 0;
    // One element per call of the written hook, holding the rows that apply changed.
    std::vector<std::vector<LinkWrittenRow>> written_;
    // When true, the written hook throws after recording, which must roll the apply back.
    bool failWritten_ = false;

    // Both connections and every store in a slot open this same file.
    QString path() const { return dir_->filePath(QStringLiteral("account-u.sqlite")); }

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        db_ = std::make_unique<SqlDatabase>(path());
        seed(*db_);
        other_ = std::make_unique<SqlDatabase>(path());
        canWriteAnswers_.clear();
        canWriteCalls_ = 0;
        written_.clear();
        failWritten_ = false;
        Clock::setInstance(&clock_);
        // The third callback supplies the store's display defaults, which show up as the library's
        // displayDefaults.
        store_ = std::make_unique<LinkSqlStore>(
            *db_,
            [this]() -> QCoro::Task<bool> {
                ++canWriteCalls_;
                // One answer is used per call, so the list {true, false} refuses at the second
                // check.
                co_return canWriteAnswers_.isEmpty() ? true : canWriteAnswers_.takeFirst();
            },
            [this](SqlTransaction &, std::vector<LinkWrittenRow> rows) -> QCoro::Task<void> {
                written_.push_back(rows);
                if (failWritten_)
                    throw StateError(QStringLiteral("HOOK_FAILED"));
                co_return;
            },
            [] {
                return Json{{"songs_font_size", 18.0}};
            });
    }

    void cleanup()
    {
        // The store holds a reference to db_, so it goes first, and both connections close before
        // the directory and its file are removed.
        store_.reset();
        other_.reset();
        db_.reset();
        dir_.reset();
        // Clears the fake clock so it does not outlive this slot.
        Clock::setInstance(nullptr);
    }

    void trackingIsInstalledOnce()
    {
        Trace trace(*db_);
        const LinkStoreState first = await(store_->snapshot());
        QCOMPARE(songsOf(first), QStringList({"A=a", "B=b", "C=c"}));
        QCOMPARE(text(first.library->at("displayDefaults").at("songs_font_size")), QStringLiteral("18.0"));
        // Five tracked tables, each with a delete, insert and update trigger.
        QCOMPARE(trace.count(QStringLiteral("CREATE TRIGGER")), 15);
        // The first snapshot reads the songs table in full exactly once.
        QCOMPARE(trace.count(QStringLiteral("SELECT * FROM songs")), 1);

        QStringList names;
        for (const Json &row : query(*db_, "SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"))
            names << json::toQString(row.at("name"));
        QStringList expected;
        for (const char *table : {"set_group_sets", "set_groups", "set_songs", "sets", "songs"}) {
            for (const char *kind : {"del", "ins", "upd"})
                expected << QStringLiteral("stagora_log_%1_%2").arg(QLatin1String(table), QLatin1String(kind));
        }
        expected.sort();
        QCOMPARE(names, expected);

        // The second read only looks at the (empty) log.
        trace.statements.clear();
        const LinkStoreState second = await(store_->snapshot());
        // Nothing changed in between, so the revision is the same.
        QCOMPARE(second.revision, first.revision);
        QCOMPARE(trace.count(QStringLiteral("CREATE")), 0);
        QCOMPARE(trace.count(QStringLiteral("SELECT * FROM")), 0);
        QCOMPARE(trace.count(QStringLiteral("FROM stagora_row_log")), 1);

        // A store opened later on the same file trusts the triggers that are there.
        LinkSqlStore later(*db_, {}, {}, [] { return Json{{"songs_font_size", 18.0}}; });
        trace.statements.clear();
        // Empty callbacks suffice because this store only reads; the same content gives the first
        // store's revision.
        QCOMPARE(await(later.snapshot()).revision, first.revision);
        QCOMPARE(trace.count(QStringLiteral("CREATE")), 0);
    }

    void otherWritersShowUp()
    {
        const LinkStoreState before = await(store_->snapshot());
        // Writes through other_ reach the log through the triggers, including the hard DELETE,
        // which removes C from the library.
        run(*other_, "UPDATE songs SET songs_title = 'bee' WHERE songs_item_id = 'B'");
        run(*other_, "DELETE FROM songs WHERE songs_item_id = 'C'");
        addSong(*other_, "D", "d", 3);
        Trace trace(*db_);
        const LinkStoreState after = await(store_->snapshot());
        QCOMPARE(songsOf(after), QStringList({"A=a", "B=bee", "D=d"}));
        QVERIFY(after.revision != before.revision);
        // Only the logged songs are read back, by id, in a single IN read.
        QCOMPARE(trace.count(QStringLiteral("SELECT * FROM songs WHERE songs_id IN")), 1);

        // What the cache now holds is what a fresh store reads in full.
        LinkSqlStore fresh(*other_, {}, {}, [] { return Json{{"songs_font_size", 18.0}}; });
        // The revision depends on content alone, not on whether it was reached through the log or
        // by a full read.
        QCOMPARE(await(fresh.snapshot()).revision, after.revision);
    }

    void loggedRowsAreReadInBatches()
    {
        await(store_->snapshot());
        run(*other_, "BEGIN");
        // 1201 rows committed in one transaction are all logged before the next snapshot.
        for (int i = 0; i < 1201; ++i)
            addSong(*other_, "n" + std::to_string(i), "n", 10 + i);
        run(*other_, "COMMIT");
        Trace trace(*db_);
        const LinkStoreState state = await(store_->snapshot());
        // Logged ids are read 500 at a time, so 1201 gives two full batches and one of 201.
        QCOMPARE(trace.batches(), QList<int>({500, 500, 201}));
        // 3 seeded songs plus 1201 new ones.
        QCOMPARE(state.library->at("songs").size(), std::size_t(1204));
    }

    void baseCacheKeepsTheLastEight()
    {
        // Keeps eight bases and forgets the least recently remembered, so nine inserts drop 0.
        LinkBaseCache cache(8);
        for (int i = 0; i < 9; ++i)
            cache.remember(QString::number(i), std::make_shared<const Json>(i));
        QVERIFY(!cache.lookup(QStringLiteral("0")));
        QCOMPARE(text(*cache.lookup(QStringLiteral("1"))), QStringLiteral("1"));
        cache.remember(QStringLiteral("1"), std::make_shared<const Json>(1)); // now the newest
        // With 1 refreshed, the oldest entry is 2, so adding 9 drops 2 while 1 stays.
        cache.remember(QStringLiteral("9"), std::make_shared<const Json>(9));
        QVERIFY(cache.lookup(QStringLiteral("1")));
        QVERIFY(!cache.lookup(QStringLiteral("2")));
        QCOMPARE(cache.size(), std::size_t(8));

        // Through the store: a base older than the last eight revisions is refused without a key.
        std::vector<LinkStoreState> states{await(store_->snapshot())};
        // Eight more revisions make nine in all, so the first falls out of the eight kept.
        for (int i = 0; i < 8; ++i) {
            run(*other_, "UPDATE songs SET songs_title = ? WHERE songs_item_id = 'A'", {std::to_string(i)});
            states.push_back(await(store_->snapshot()));
        }
        const Json desired = edited(states.front(), R"([{"t":"songs","k":"B","v":{"songs_title":"x"}}])");
        try {
            await(store_->apply(states.front().revision, desired));
            QFAIL("old base accepted");
        } catch (const LinkConflict &e) {
            // A base that is not remembered gives a conflict with neither table nor key, before
            // any canWrite call.
            QVERIFY(!e.table() && !e.key());
        }
        QCOMPARE(canWriteCalls_, 0);
        const LinkStoreState applied = await(
            store_->apply(states[1].revision, edited(states[1], R"([{"t":"songs","k":"B","v":{"songs_title":"x"}}])")));
        // A's title from the last update is 7. states[1] was still among the eight kept, and the
        // edit to B does not clash with the changes to A.
        QCOMPARE(songsOf(applied), QStringList({"A=7", "B=x", "C=c"}));
    }

    void deleteMarksTheRow()
    {
        const LinkStoreState base = await(store_->snapshot());
        const Json desired = edited(base, R"([{"t":"songs","k":"C","v":null}])");
        const LinkStoreState after = await(store_->apply(base.revision, desired));
        // C leaves the library, but its row stays, marked deleted.
        QCOMPARE(songsOf(after), QStringList({"A=a", "B=b"}));
        const Json rows = query(*db_, "SELECT songs_deleted_at, songs_updated_at, songs_version FROM songs "
                                      "WHERE songs_item_id = 'C'");
        QCOMPARE(rows.size(), std::size_t(1));
        // Both the deletion and the update time take the fake clock's time, and the version goes
        // from 1 to 2.
        QCOMPARE(text(rows[0].at("songs_deleted_at")), QStringLiteral("\"2023-11-14T22:13:20.000Z\""));
        QCOMPARE(text(rows[0].at("songs_updated_at")), QStringLiteral("\"2023-11-14T22:13:20.000Z\""));
        QCOMPARE(text(rows[0].at("songs_version")), QStringLiteral("2"));
        QCOMPARE(written_.size(), std::size_t(1));
        QCOMPARE(written_[0], std::vector<LinkWrittenRow>({{QStringLiteral("C"), QStringLiteral("songs")}}));
        // canWrite is asked three times on a successful apply, matching the three busy points in
        // refusals.
        QCOMPARE(canWriteCalls_, 3);
    }

    void insertGetsItsOwnIdAndOneTimestamp()
    {
        const LinkStoreState base = await(store_->snapshot());
        // The 1500 microsecond advance shows as the six-digit fraction of the timestamps below.
        clock_.advance(std::chrono::microseconds(1500));
        const Json desired = edited(base, R"([{"t":"set_songs","k":"P/song/C","v":{"set_songs_sets_item_id":"P",
            "set_songs_songs_item_id":"C","set_songs_type":"song","set_songs_note":null,"set_songs_order_index":2,
            "set_songs_font_size":20}},{"t":"songs","k":"A","v":{"songs_title":"aa"}}])");
        await(store_->apply(base.revision, desired));
        const Json entry = query(*db_, "SELECT * FROM set_songs WHERE set_songs_songs_item_id = 'C'").at(0);
        const QString itemId = json::toQString(entry.at("set_songs_item_id"));
        // The new entry gets a 36-character item id made by the store, since the change's key
        // P/song/C is not an item id.
        QCOMPARE(itemId.size(), 36);
        QCOMPARE(text(entry.at("set_songs_version")), QStringLiteral("1"));
        QVERIFY(entry.at("set_songs_deleted_at").is_null());
        QCOMPARE(text(entry.at("set_songs_order_index")), QStringLiteral("2"));
        QCOMPARE(text(entry.at("set_songs_font_size")), QStringLiteral("20.0"));
        QVERIFY(entry.at("set_songs_line_height").is_null()); // inherited, so stored as NULL
        const Json song = query(*db_, "SELECT * FROM songs WHERE songs_item_id = 'A'").at(0);
        QCOMPARE(text(song.at("songs_version")), QStringLiteral("2"));
        QCOMPARE(text(song.at("songs_updated_at")), QStringLiteral("\"2023-11-14T22:13:20.001500Z\""));
        // Every row written in one apply shares one timestamp.
        QCOMPARE(text(entry.at("set_songs_updated_at")), text(song.at("songs_updated_at")));
        // Rows are reported by item id and table, with the songs row ahead of the set_songs row.
        QCOMPARE(written_.at(0), std::vector<LinkWrittenRow>({{QStringLiteral("A"), QStringLiteral("songs")},
                                                              {itemId, QStringLiteral("set_songs")}}));
    }

    void unchangedEditWritesNothing()
    {
        const LinkStoreState base = await(store_->snapshot());
        run(*other_, "UPDATE songs SET songs_title = 'phone' WHERE songs_item_id = 'A'");
        // Applying the unchanged base library writes nothing, so the other writer's change to A is
        // neither overwritten nor treated as a conflict.
        const LinkStoreState after = await(store_->apply(base.revision, *base.library));
        QCOMPARE(songsOf(after), QStringList({"A=phone", "B=b", "C=c"}));
        QVERIFY(written_.empty());
        // Version 1 shows that no write reached A.
        QCOMPARE(text(query(*db_, "SELECT songs_version FROM songs WHERE songs_item_id = 'A'")),
                 QStringLiteral("[{\"songs_version\":1}]"));
    }

    void refusals_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("hookFails");
        QTest::addColumn<QString>("error");
        // The three busy rows refuse at the first, second and third canWrite call in turn.
        QTest::newRow("busy before") << QList<bool>{false} << false << "LIBRARY_BUSY";
        QTest::newRow("busy after planning") << QList<bool>{true, false} << false << "LIBRARY_BUSY";
        QTest::newRow("busy before the hook") << QList<bool>{true, true, false} << false << "LIBRARY_BUSY";
        // No answers let every check pass, so the hook runs and throws.
        QTest::newRow("hook fails") << QList<bool>{} << true << "HOOK_FAILED";
    }

    void refusals()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(bool, hookFails);
        QFETCH(QString, error);
        const LinkStoreState base = await(store_->snapshot());
        canWriteAnswers_ = answers;
        failWritten_ = hookFails;
        const Json desired = edited(base, R"([{"t":"songs","k":"A","v":{"songs_title":"x"}},
                                              {"t":"songs","k":"B","v":null},{"t":"set_songs","k":"P/song/B","v":null}])");
        QCOMPARE(errorOf([&] { await(store_->apply(base.revision, desired)); }),
                 QStringLiteral("StateError: ") + error);
        // Read through other_ to see what was committed: none of the rename, the deletion or the
        // entry removal.
        QCOMPARE(text(query(*other_, "SELECT songs_title, songs_version FROM songs WHERE songs_item_id = 'A'")),
                 QStringLiteral(R"([{"songs_title":"a","songs_version":1}])"));
        QCOMPARE(text(query(*other_, "SELECT COUNT(*) AS n FROM songs WHERE songs_deleted_at IS NOT NULL")),
                 QStringLiteral(R"([{"n":0}])"));

        // Nothing of the rolled-back apply lingers: the same state, and the same edit goes through.
        const LinkStoreState again = await(store_->snapshot());
        // The revision is the base's again, so the same base can still be used.
        QCOMPARE(again.revision, base.revision);
        canWriteAnswers_.clear();
        failWritten_ = false;
        written_.clear();
        const LinkStoreState after = await(store_->apply(base.revision, desired));
        // B is deleted along with its set entry, and A is renamed.
        QCOMPARE(songsOf(after), QStringList({"A=x", "C=c"}));
        QCOMPARE(written_.size(), std::size_t(1));
    }

    void rolledBackRevisionsAreNoBases()
    {
        const LinkStoreState base = await(store_->snapshot());
        const Json desired = edited(base, R"([{"t":"songs","k":"A","v":{"songs_title":"x"}}])");
        // The same edit on a copy of the file gives the revision the rolled-back apply produced.
        const QString copyPath = dir_->filePath(QStringLiteral("copy.sqlite"));
        // VACUUM INTO writes a copy of the file; with the same content, its store reports the same
        // revision.
        run(*db_, "VACUUM INTO ?", {copyPath.toStdString()});
        SqlDatabase copy(copyPath);
        LinkSqlStore copyStore(copy, {}, {}, [] { return Json{{"songs_font_size", 18.0}}; });
        const LinkStoreState copyBase = await(copyStore.snapshot());
        QCOMPARE(copyBase.revision, base.revision);
        // phantom is the revision the main store's apply would have reached had it committed.
        const QString phantom = await(copyStore.apply(copyBase.revision, desired)).revision;

        failWritten_ = true;
        QCOMPARE(errorOf([&] { await(store_->apply(base.revision, desired)); }),
                 QStringLiteral("StateError: HOOK_FAILED"));
        // The failed apply must not remember its revision as a base, so phantom is refused like
        // any unknown base.
        QCOMPARE(errorOf([&] { await(store_->apply(phantom, desired)); }),
                 QStringLiteral("Error: LinkConflict(null, null)"));
    }

    void invalidRequests()
    {
        const LinkStoreState base = await(store_->snapshot());
        Json bad = *base.library;
        // A number where a title is expected is rejected as a format error before any write check.
        bad["songs"][0]["title"] = 5;
        QCOMPARE(errorOf([&] { await(store_->apply(base.revision, bad)); }),
                 QStringLiteral("FormatError: Invalid text or identity"));
        QCOMPARE(errorOf([&] { await(store_->apply(QString(64, u'0'), *base.library)); }),
                 QStringLiteral("Error: LinkConflict(null, null)"));
        // Neither bad request reached a canWrite check.
        QCOMPARE(canWriteCalls_, 0);

        // A conflicting edit rolls back and names the row.
        run(*other_, "UPDATE songs SET songs_title = 'phone' WHERE songs_item_id = 'A'");
        const Json desired = edited(base, R"([{"t":"songs","k":"A","v":{"songs_title":"x"}}])");
        QCOMPARE(errorOf([&] { await(store_->apply(base.revision, desired)); }),
                 QStringLiteral("Error: LinkConflict(songs, A)"));
        // The rolled-back apply leaves the other writer's title in place.
        QCOMPARE(songsOf(await(store_->snapshot())), QStringList({"A=phone", "B=b", "C=c"}));
    }
};

QTEST_GUILESS_MAIN(TestSqlStore)
#include "tst_sqlstore.moc"
