/*
 * Checks that shortcuts using work already done give the same results as doing the work in full.
 * planLinkWrites with a ready-made current library document must produce the writes or error of
 * the form that builds it. rowsRevision with kept per-row texts must equal a revision computed
 * from scratch through random edits. A LinkSqlStore that keeps texts between reads must report the
 * same revisions as a fresh store on a second connection.
 */
#include "common/json.h"
#include "common/sqlite.h"
#include "support/await.h"
#include "sync/cloud_schema.h"
#include "sync/library_codec.h"
#include "sync/link_changes.h"
#include "sync/link_sql_store.h"
#include "sync/merge_planner.h"
#include "sync_test_data.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace stagora;
using namespace stagora::testing;

namespace {

// Reduces a planning call to one string, either its error text or the writes as table name, row
// and values with null for absent parts, so one comparison covers both.
QString outcome(const std::function<std::vector<LinkWrite>()> &plan)
{
    std::vector<LinkWrite> writes;
    const QString error = errorOf([&] { writes = plan(); });
    if (!error.isEmpty())
        return error;
    Json list = Json::array();
    for (const LinkWrite &write : writes) {
        list.push_back({{"t", write.tableName()},
                        {"row", write.row ? *write.row : Json()},
                        {"values", write.values ? *write.values : Json()}});
    }
    return text(list);
}

} // namespace

// The shortcuts taken when parts of the work are already at hand give what the full work gives.
class TestReuse : public QObject {
    Q_OBJECT

private slots:
    // Phone changes are applied to the stored rows, and desktop changes become the desired
    // document. A change with v null deletes the row with key k in table t.
    void planWithKnownLibrary_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("desktop");
        QTest::newRow("nothing changed") << "[]"
                                         << "[]";
        QTest::newRow("title edit") << "[]"
                                    << R"([{"t":"songs","k":"B","v":{"songs_title":"x"}}])";
        QTest::newRow("both edit one song") << R"([{"t":"songs","k":"B","v":{"songs_title":"y"}}])"
                                            << R"([{"t":"songs","k":"B","v":{"songs_title":"x"}}])";
        QTest::newRow("remove an entry") << "[]"
                                         << R"([{"t":"set_songs","k":"P/song/B","v":null}])";
        QTest::newRow("edits on both sides apart") << R"([{"t":"songs","k":"A","v":{"songs_title":"y"}}])"
                                                   << R"([{"t":"sets","k":"P","v":{"sets_name":"x"}}])";
        QTest::newRow("locked set") << "[]"
                                    << R"([{"t":"set_songs","k":"L/song/A","v":{"set_songs_key_bold":1}}])";
        QTest::newRow("phone deleted the edited song") << R"([{"t":"songs","k":"C","v":null}])"
                                                       << R"([{"t":"songs","k":"C","v":{"songs_title":"z"}}])";
    }

    void planWithKnownLibrary()
    {
        QFETCH(QString, phone);
        QFETCH(QString, desktop);
        // Both sides start from the shared merge fixture rows.
        const StoredRows baseRows = storedRowsFrom(parseJson(kMergeBaseRows));
        const Json base = LibraryCodec::fromRows(baseRows);
        const Json desired = desiredFromLinkChanges(base, parseJson(desktop.toUtf8()));

        // Phone edits go straight into a copy of the rows: a null change sets the row's deleted_at
        // column, and any other change merges the given columns in. A key with no matching row
        // changes nothing.
        StoredRows current = baseRows;
        for (const Json &change : parseJson(phone.toUtf8())) {
            const LinkTable table = *linkTableNamed(change.at("t").get<std::string>());
            for (LinkRow &row : current[table]) {
                if (rowKey(table, row) != change.at("k").get<std::string>())
                    continue;
                if (change.at("v").is_null())
                    row[linkColumn(table, "deleted_at")] = "gone";
                else
                    row.update(change.at("v"));
            }
        }
        // The document the shortcut form receives in place of building it from current.
        const Json currentLibrary = LibraryCodec::fromRows(current);
        const QString full = outcome([&] { return planLinkWrites(current, base, desired); });
        // The four-argument form, given the current library ready-made, must match the full form
        // exactly.
        QCOMPARE(outcome([&] { return planLinkWrites(current, currentLibrary, base, desired); }), full);
        // Nothing changed on the phone: the base may be the very document of the current library.
        if (current == baseRows)
            QCOMPARE(outcome([&] { return planLinkWrites(current, base, base, desired); }), full);
    }

    // Row texts are cached per table by row position, and a caller must keep the cache in step
    // with the rows.
    void revisionWithKnownTexts()
    {
        StoredRows rows = storedRowsFrom(parseJson(kMergeBaseRows));
        LinkRowTexts texts;
        // An empty cache must already give the full revision, and the size check below requires
        // one slot per row after each call.
        QCOMPARE(rowsRevision(rows, texts), rowsRevision(rows));
        // A fixed seed makes each run take the same 200 steps.
        QRandomGenerator random(20261214);
        for (int round = 0; round < 200; ++round) {
            const auto table = std::size_t(random.bounded(int(linkTableCount)));
            std::vector<LinkRow> &list = rows.tables[table];
            auto &known = texts[table];
            const int action = random.bounded(3);
            if (action == 0 && !list.empty()) {
                // A changed row loses its text.
                const auto at = std::size_t(random.bounded(int(list.size())));
                list[at]["extra"] = round;
                // The changed row's cached text is cleared, so the revision has to take the row's
                // new content.
                known[at].reset();
            } else if (action == 1) {
                list.push_back(Json{{"extra", round}, {"k", QString::number(random.generate()).toStdString()}});
                // An empty slot for the appended row keeps the cache positions aligned with the
                // rows.
                known.emplace_back();
            } else if (!list.empty()) {
                const auto at = std::ptrdiff_t(random.bounded(int(list.size())));
                list.erase(list.begin() + at);
                // Erasing the same position from both keeps later rows matched with their own
                // texts.
                known.erase(known.begin() + at);
            }
            QCOMPARE(rowsRevision(rows, texts), rowsRevision(rows));
            QCOMPARE(known.size(), list.size());
        }
    }

    // The store keeps the texts of unchanged rows between reads; its revisions stay those a fresh
    // store reads in full, also once deleted rows are compacted away.
    void storeRevisionsMatchAFullRead()
    {
        // The database lives in a temporary directory, so each run starts empty.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("account.sqlite"));
        SqlDatabase db(path);
        createCloudSchema(db);
        // A second connection to the same file writes changes from outside the store and backs the
        // fresh stores used for full reads.
        SqlDatabase other(path);
        const auto exec = [&](std::string_view sql, const std::vector<Json> &values = {}) {
            SqlStatement statement(other, sql);
            statement.bindAll(values);
            statement.run();
        };
        // Each song gets id "S" plus n, title "s" plus n, order index n and fixed timestamp and
        // version values.
        const auto addSong = [&](int n) {
            exec("INSERT INTO songs (songs_item_id, songs_title, songs_summary_title, songs_key, songs_song, "
                 "songs_order_index, songs_updated_at, songs_version) VALUES (?, ?, '', '', '', ?, 't0', 1)",
                 {"S" + std::to_string(n), "s" + std::to_string(n), n});
        };
        for (int n = 0; n < 200; ++n)
            addSong(n);
        const auto defaults = [] { return Json{{"songs_font_size", 18.0}}; };
        // The store under test, reading through the first connection with defaults of font size
        // 18.
        LinkSqlStore store(db, {}, {}, defaults);
        // A full read empties the change log: it always comes after the store's own read.
        const auto fullRead = [&] {
            LinkSqlStore fresh(other, {}, {}, defaults);
            return await(fresh.snapshot()).revision;
        };
        // The store's read must come first, as the fullRead comment requires.
        const auto same = [&] {
            const QString revision = await(store.snapshot()).revision;
            return revision == fullRead();
        };
        QVERIFY(same());

        // Changes every row whose songs_id is a multiple of 7, so the store must drop the texts it
        // kept for those rows.
        exec("UPDATE songs SET songs_title = 'changed' WHERE songs_id % 7 = 0");
        QVERIFY(same());

        // Enough deletes to close the holes they leave.
        exec("DELETE FROM songs WHERE songs_id % 4 != 0");
        // A song added after the deletions must be read together with the remaining 50 rows.
        addSong(500);
        QVERIFY(same());

        exec("UPDATE songs SET songs_title = 'again' WHERE songs_id % 8 = 0");
        const LinkStoreState state = await(store.snapshot());
        QCOMPARE(fullRead(), state.revision);
        // A write through the store itself: songs[3] gets a new title and is applied against the
        // revision just read.
        Json desired = *state.library;
        desired["songs"][3]["title"] = "through the store";
        const LinkStoreState applied = await(store.apply(state.revision, desired));
        // After apply, both the store and a fresh full read report the revision that apply
        // returned.
        QCOMPARE(await(store.snapshot()).revision, applied.revision);
        QCOMPARE(fullRead(), applied.revision);
    }
};

QTEST_GUILESS_MAIN(TestReuse)
#include "tst_reuse.moc"
