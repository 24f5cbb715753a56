/*
 * Drives the three-way merge planner through table-driven scenarios. The stored base rows become a
 * base library, phone edits are replayed onto a copy of those rows, and the desktop's wire changes
 * become a desired library. planLinkWrites then gets the current rows, the base and the desired
 * library. Its writes are printed one per line, or its error text is compared. Successful plans
 * are also replayed in memory to check that they reach the desired library and that planning again
 * yields nothing. Further slots check the typed error fields and that the offloaded plan gives the
 * same writes and leaves its input rows untouched.
 */
#include "common/json.h"
#include "support/await.h"
#include "sync/library_codec.h"
#include "sync/link_changes.h"
#include "sync/merge_planner.h"
#include "sync/offload.h"
#include "sync_test_data.h"

#include <QTest>

using namespace stagora;
using namespace stagora::testing;

namespace {

// Phone-side changes made to stored rows: {"t", "k", "v"}; values merge into the live row under
// the key, or make a new row (also when "new" is true); null values mark the row as deleted.
StoredRows withPhoneChanges(StoredRows rows, const Json &changes)
{
    // Changes apply in list order, so a later change sees rows made or edited by an earlier one.
    // The "two live rows" scenario uses this to add two entries under one key.
    for (const Json &change : changes) {
        const LinkTable table = *linkTableNamed(change.at("t").get<std::string>());
        const std::string key = change.at("k").get<std::string>();
        const Json &values = change.at("v");
        std::vector<LinkRow> &list = rows[table];
        LinkRow *target = nullptr;
        // Without "new", the loop keeps the last row whose key matches, not the first. With "new",
        // matching is skipped, so a second row with the same key is added.
        if (!change.value("new", false)) {
            for (LinkRow &row : list) {
                if (rowKey(table, row) == key)
                    target = &row;
            }
        }
        // A null value soft-deletes by setting deleted_at. The row stays in the list, so the
        // planner still sees it.
        if (values.is_null()) {
            (*target)[linkColumn(table, "deleted_at")] = "gone";
            continue;
        }
        if (!target) {
            LinkRow row = Json::object();
            // New ids are 100 plus the current row count. With seven stored entries, the entry the
            // phone adds gets id 107, the id the cascade scenario expects to see deleted.
            row[linkColumn(table, "id")] = std::int64_t(list.size() + 100);
            // The pointer is taken from back() after push_back, because growing the vector can
            // move the rows already in it.
            list.push_back(row);
            target = &list.back();
        }
        // Values overwrite column by column, so columns the change leaves out keep their stored
        // value.
        for (const auto &[column, value] : values.items())
            (*target)[column] = value;
    }
    return rows;
}

// One line per write: "table:row id:values", "table:new:values" or "table:row id:delete".
QString describe(const std::vector<LinkWrite> &writes)
{
    // Each write becomes one line in plan order, so the expected strings also pin the order of the
    // writes.
    QStringList lines;
    for (const LinkWrite &write : writes) {
        QString row = QStringLiteral("new");
        // Inserts carry no row and print as "new". Deletes carry no values and print as "delete".
        if (write.row)
            row = text(write.row->at(linkColumn(write.table, "id")));
        // The table name is converted from its data pointer and explicit size rather than as a
        // terminated string.
        lines << QStringLiteral("%1:%2:%3")
                     .arg(QString::fromUtf8(write.tableName().data(), qsizetype(write.tableName().size())), row,
                          write.values ? text(*write.values) : QStringLiteral("delete"));
    }
    // No writes give an empty string, which is what the no-change and no-write rows expect.
    return lines.join(u'\n');
}

// The writes carried out on rows in memory, as the SQL row store does.
StoredRows applied(StoredRows rows, const std::vector<LinkWrite> &writes)
{
    // Inserted rows get ids from 1000 up, above both the stored ids and the 100-based ids
    // withPhoneChanges hands out in these scenarios.
    std::int64_t nextId = 1000;
    for (const LinkWrite &write : writes) {
        const std::string idColumn = linkColumn(write.table, "id");
        std::vector<LinkRow> &list = rows[write.table];
        if (!write.row) {
            LinkRow row = *write.values;
            row[idColumn] = nextId++;
            // An insert without an item id gets a fresh one. Clearing deleted_at makes every
            // inserted row live.
            if (!row.contains(linkColumn(write.table, "item_id")))
                row[linkColumn(write.table, "item_id")] = newLinkId().toStdString();
            row[linkColumn(write.table, "deleted_at")] = nullptr;
            list.push_back(row);
            continue;
        }
        // Updates and deletes find rows by id, not by item key, and touch every row with that id.
        for (LinkRow &row : list) {
            if (row.at(idColumn) != write.row->at(idColumn))
                continue;
            if (write.values) {
                for (const auto &[column, value] : write.values->items())
                    row[column] = value;
                // Any update clears deleted_at. This is how an update revives a soft-deleted row,
                // such as the re-added song Z.
                row[linkColumn(write.table, "deleted_at")] = nullptr;
            } else {
                // Deletes are soft: the row stays and only its deleted_at is set.
                row[linkColumn(write.table, "deleted_at")] = "now";
            }
        }
    }
    return rows;
}

QString errorText(const std::function<void()> &f)
{
    // Only Error and its subclasses are caught and turned into their message. An empty result
    // means f finished, so an error with an empty message would read as success.
    try {
        f();
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

// A set entry for song C with every display column given. %1 takes the set id and %2 the order
// index.
const char *const kEntryC =
    R"("set_songs_sets_item_id":"%1","set_songs_songs_item_id":"C","set_songs_type":"song","set_songs_note":null,"set_songs_order_index":%2,"set_songs_transpose_key":"","set_songs_font_size":18.0,"set_songs_line_height":1.0,"set_songs_font_family":0,"set_songs_key_color":0,"set_songs_key_bg_color":0,"set_songs_key_bold":0,"set_songs_key_italic":0,"set_songs_nashville_enabled":0,"set_songs_nashville_notation":0)";

QString entryC(const QString &set, int order)
{
    // Each arg call fills the lowest remaining placeholder, so the set goes into %1 and the order
    // into %2.
    return QString::fromLatin1(kEntryC).arg(set).arg(order);
}

QString note(const QString &set, const QString &id, int order)
{
    // Note entries are keyed by set id and the entry's own item id, unlike song entries keyed
    // set/song/songId. The second arg call fills the order index %3.
    return QStringLiteral(
               R"({"t":"set_songs","k":"%1/%2","v":{"set_songs_item_id":"%2","set_songs_sets_item_id":"%1","set_songs_songs_item_id":"","set_songs_type":"note","set_songs_note":"n","set_songs_order_index":%3}})")
        .arg(set, id)
        .arg(order);
}

// Every display column of a set entry as null, the form the planner writes for entry C in the gap
// scenario.
const QString kNullDisplay = QStringLiteral(
    R"("set_songs_transpose_key":null,"set_songs_font_size":null,"set_songs_line_height":null,"set_songs_font_family":null,"set_songs_key_color":null,"set_songs_key_bg_color":null,"set_songs_key_bold":null,"set_songs_key_italic":null,"set_songs_nashville_enabled":null,"set_songs_nashville_notation":null)");

} // namespace

class TestMerge : public QObject {
    Q_OBJECT

private slots:
    void scenarios_data()
    {
        QTest::addColumn<QString>("phone");    // changes to the stored rows since the base
        QTest::addColumn<QString>("desktop");  // wire change list turning the base into desired
        QTest::addColumn<QString>("expected"); // writes, or the error's text

        // Nothing changed on either side gives no writes and no error; both read as an empty
        // string.
        QTest::newRow("no change") << "[]"
                                   << "[]"
                                   << "";
        // Phone and desktop changed different columns of song A, so only the desktop's title is
        // written to row 1.
        QTest::newRow("rename while the phone changed the key") << R"([{"t":"songs","k":"A","v":{"songs_key":"G"}}])"
                                                                << R"([{"t":"songs","k":"A","v":{"songs_title":"x"}}])"
                                                                << R"(songs:1:{"songs_title":"x"})";
        // The same column changed to different values on both sides raises a conflict naming the
        // table and key.
        QTest::newRow("both renamed differently") << R"([{"t":"songs","k":"A","v":{"songs_title":"y"}}])"
                                                  << R"([{"t":"songs","k":"A","v":{"songs_title":"x"}}])"
                                                  << "LinkConflict(songs, A)";
        // Identical edits on both sides need no write.
        QTest::newRow("both renamed alike") << R"([{"t":"songs","k":"A","v":{"songs_title":"x"}}])"
                                            << R"([{"t":"songs","k":"A","v":{"songs_title":"x"}}])"
                                            << "";
        // Deleting song C also deletes entry 107, which the phone added for C in set P. This comes
        // beside the desktop's own deletes of song row 3 and entry row 5.
        QTest::newRow("delete cascades to an entry the phone added")
            << QStringLiteral(R"([{"t":"set_songs","k":"P/song/C","v":{%1}}])").arg(entryC("P", 9))
            << R"([{"t":"songs","k":"C","v":null},{"t":"set_songs","k":"Q/song/C","v":null}])"
            << "songs:3:delete\nset_songs:5:delete\nset_songs:107:delete";
        // A title the phone changed blocks the delete. The next row shows that a changed order
        // index does not.
        QTest::newRow("delete after the phone renamed")
            << R"([{"t":"songs","k":"C","v":{"songs_title":"y"}}])"
            << R"([{"t":"songs","k":"C","v":null},{"t":"set_songs","k":"Q/song/C","v":null}])"
            << "LinkConflict(songs, C)";
        QTest::newRow("delete after the phone moved it")
            << R"([{"t":"songs","k":"C","v":{"songs_order_index":7}}])"
            << R"([{"t":"songs","k":"C","v":null},{"t":"set_songs","k":"Q/song/C","v":null}])"
            << "songs:3:delete\nset_songs:5:delete";
        // Editing a row the phone deleted is a conflict.
        QTest::newRow("edit of a row the phone deleted") << R"([{"t":"songs","k":"C","v":null}])"
                                                         << R"([{"t":"songs","k":"C","v":{"songs_title":"x"}}])"
                                                         << "LinkConflict(songs, C)";
        // Song A sits in locked set L, so deleting it fails with L's id, even though its entries
        // in P and Q alone could go.
        QTest::newRow("delete of a song a locked set holds")
            << "[]"
            << R"([{"t":"songs","k":"A","v":null},{"t":"set_songs","k":"P/song/A","v":null},
                  {"t":"set_songs","k":"Q/song/A","v":null},{"t":"set_songs","k":"L/song/A","v":null}])"
            << "LinkLockedSet(L)";
        QTest::newRow("delete of a locked set")
            << "[]"
            << R"([{"t":"sets","k":"L","v":null},{"t":"set_songs","k":"L/song/A","v":null}])"
            << "LinkLockedSet(L)";
        // The lock does not stop renaming L itself, although deleting L and changing, adding or
        // reordering its entries all fail.
        QTest::newRow("rename of a locked set") << "[]"
                                                << R"([{"t":"sets","k":"L","v":{"sets_name":"x"}}])"
                                                << R"(sets:3:{"sets_name":"x"})";
        QTest::newRow("entry display in a locked set")
            << "[]"
            << R"([{"t":"set_songs","k":"L/song/A","v":{"set_songs_font_size":20}}])"
            << "LinkLockedSet(L)";
        QTest::newRow("adding to a locked set")
            << "[]" << QStringLiteral("[%1]").arg(note("L", "X", 2)) << "LinkLockedSet(L)";
        QTest::newRow("reordering a locked set")
            << "[]" << QStringLiteral("[%1,%2]").arg(note("L", "X", 0), note("L", "Y", 1)) << "LinkLockedSet(L)";
        // Entry C goes into P at index 1, and B's move to 2 needs no write. So the new entry fits
        // without renumbering, and its display columns come out as kNullDisplay.
        QTest::newRow("entry into a gap")
            << "[]"
            << QStringLiteral(R"([{"t":"set_songs","k":"P/song/C","v":{%1}},
                                  {"t":"set_songs","k":"P/song/B","v":{"set_songs_order_index":2}}])")
                   .arg(entryC("P", 1))
            << QStringLiteral(R"(set_songs:new:{"set_songs_sets_item_id":"P","set_songs_songs_item_id":"C",)"
                              R"("set_songs_type":"song","set_songs_note":null,%1,"set_songs_order_index":1})")
                   .arg(kNullDisplay);
        // Inserting note X at 1 in Q shifts B and C to 2 and 3, which gives one update each for
        // rows 4 and 5.
        QTest::newRow("entry without a gap renumbers the rest")
            << "[]"
            << QStringLiteral(R"([%1,{"t":"set_songs","k":"Q/song/B","v":{"set_songs_order_index":2}},
                                  {"t":"set_songs","k":"Q/song/C","v":{"set_songs_order_index":3}}])")
                   .arg(note("Q", "X", 1))
            << R"(set_songs:new:{"set_songs_item_id":"X","set_songs_sets_item_id":"Q","set_songs_songs_item_id":"",)"
               R"("set_songs_type":"note","set_songs_note":"n","set_songs_order_index":1})"
               "\n"
               R"(set_songs:4:{"set_songs_order_index":2})"
               "\n"
               R"(set_songs:5:{"set_songs_order_index":3})";
        // The phone moved A and B to 3 and 4. The desktop's front note X lands just before A at 2
        // and its end note Y after B at 5. A and B keep the phone's indices, so they get no write.
        QTest::newRow("entry at the front and at the end")
            << R"([{"t":"set_songs","k":"P/song/A","v":{"set_songs_order_index":3}},
                  {"t":"set_songs","k":"P/song/B","v":{"set_songs_order_index":4}}])"
            << QStringLiteral(R"([%1,%2,{"t":"set_songs","k":"P/song/A","v":{"set_songs_order_index":1}},
                                  {"t":"set_songs","k":"P/song/B","v":{"set_songs_order_index":2}}])")
                   .arg(note("P", "X", 0), note("P", "Y", 3))
            << R"(set_songs:new:{"set_songs_item_id":"X","set_songs_sets_item_id":"P","set_songs_songs_item_id":"",)"
               R"("set_songs_type":"note","set_songs_note":"n","set_songs_order_index":2})"
               "\n"
               R"(set_songs:new:{"set_songs_item_id":"Y","set_songs_sets_item_id":"P","set_songs_songs_item_id":"",)"
               R"("set_songs_type":"note","set_songs_note":"n","set_songs_order_index":5})";
        // The new set is inserted before its entries, and the entries follow the order of the
        // change list.
        QTest::newRow("new set filled with three entries")
            << "[]"
            << QStringLiteral(R"([{"t":"sets","k":"E","v":{"sets_item_id":"E","sets_name":"e","sets_description":"",)"
                              R"("sets_date":"","sets_order_index":3}},%1,%2,%3])")
                   .arg(note("E", "X", 0), note("E", "Y", 1), note("E", "Z", 2))
            << R"(sets:new:{"sets_item_id":"E","sets_name":"e","sets_description":"","sets_date":"","sets_order_index":3})"
               "\n"
               R"(set_songs:new:{"set_songs_item_id":"X","set_songs_sets_item_id":"E","set_songs_songs_item_id":"",)"
               R"("set_songs_type":"note","set_songs_note":"n","set_songs_order_index":0})"
               "\n"
               R"(set_songs:new:{"set_songs_item_id":"Y","set_songs_sets_item_id":"E","set_songs_songs_item_id":"",)"
               R"("set_songs_type":"note","set_songs_note":"n","set_songs_order_index":1})"
               "\n"
               R"(set_songs:new:{"set_songs_item_id":"Z","set_songs_sets_item_id":"E","set_songs_songs_item_id":"",)"
               R"("set_songs_type":"note","set_songs_note":"n","set_songs_order_index":2})";
        // Moving C to the front of Q rewrites all three entries, with rows 5, 3 and 4 written in
        // their new order.
        const QString moveC = QStringLiteral(R"([{"t":"set_songs","k":"Q/song/C","v":{"set_songs_order_index":0}},
            {"t":"set_songs","k":"Q/song/A","v":{"set_songs_order_index":1}},
            {"t":"set_songs","k":"Q/song/B","v":{"set_songs_order_index":2}}])");
        QTest::newRow("move to the front")
            << "[]" << moveC
            << "set_songs:5:{\"set_songs_order_index\":0}\nset_songs:3:{\"set_songs_order_index\":1}\n"
               "set_songs:4:{\"set_songs_order_index\":2}";
        // The replace adds "new":true, so the phone's note Z is appended as a row of its own. Z
        // lies outside the desktop's reorder, and the writes match the plain move.
        QTest::newRow("reorder while the phone added an entry")
            << QStringLiteral("[%1]")
                   .arg(note("Q", "Z", 3))
                   .replace(QStringLiteral("\"k\""), QStringLiteral("\"new\":true,\"k\""))
            << moveC
            << "set_songs:5:{\"set_songs_order_index\":0}\nset_songs:3:{\"set_songs_order_index\":1}\n"
               "set_songs:4:{\"set_songs_order_index\":2}";
        // A font size of 18 is written as null while 1.2 is kept. Display columns the change left
        // out are filled with empty strings and zeros.
        QTest::newRow("new song with the default font size")
            << "[]"
            << R"([{"t":"songs","k":"D","v":{"songs_item_id":"D","songs_title":"d","songs_summary_title":"","songs_key":"",)"
               R"("songs_song":"","songs_order_index":3,"songs_font_size":18,"songs_line_height":1.2}}])"
            << R"(songs:new:{"songs_item_id":"D","songs_title":"d","songs_summary_title":"","songs_key":"","songs_song":"",)"
               R"("songs_transpose_key":"","songs_font_size":null,"songs_line_height":1.2,"songs_font_family":0,)"
               R"("songs_key_color":0,"songs_key_bg_color":0,"songs_key_bold":0,"songs_key_italic":0,)"
               R"("songs_nashville_enabled":0,"songs_nashville_notation":0,"songs_order_index":3})";
        // The phone deleted set P, so the desktop's edit to an entry in P conflicts on that
        // entry's key.
        QTest::newRow("entry edit in a set the phone deleted")
            << R"([{"t":"sets","k":"P","v":null}])"
            << R"([{"t":"set_songs","k":"P/song/A","v":{"set_songs_font_size":20}}])"
            << "LinkConflict(set_songs, P/song/A)";
        // The entry's new font size equals the song's new one, so the entry is written as null and
        // follows the song. roundTrip skips the library comparison for this row.
        QTest::newRow("entry display equal to the song's is written as null")
            << "[]"
            << R"([{"t":"set_songs","k":"Q/song/A","v":{"set_songs_font_size":20}},
                  {"t":"songs","k":"A","v":{"songs_font_size":20}}])"
            << "songs:1:{\"songs_font_size\":20}\nset_songs:3:{\"set_songs_font_size\":null}";
        // The phone's soft-deleted row 103 for song Z is updated in place instead of a second row
        // being inserted, with the display columns the change omitted filled in.
        QTest::newRow("re-adding a deleted song revives its row")
            << R"([{"t":"songs","k":"Z","v":{"songs_item_id":"Z","songs_title":"z","songs_order_index":3,"songs_deleted_at":"old"}}])"
            << R"([{"t":"songs","k":"Z","v":{"songs_item_id":"Z","songs_title":"z","songs_summary_title":"","songs_key":"",)"
               R"("songs_song":"","songs_order_index":3}}])"
            << R"(songs:103:{"songs_item_id":"Z","songs_title":"z","songs_summary_title":"","songs_key":"","songs_song":"",)"
               R"("songs_transpose_key":"","songs_font_size":16.0,"songs_line_height":1.0,"songs_font_family":0,)"
               R"("songs_key_color":0,"songs_key_bg_color":0,"songs_key_bold":0,"songs_key_italic":0,)"
               R"("songs_nashville_enabled":0,"songs_nashville_notation":0,"songs_order_index":3})";
        // Two live entries of one song left behind in a set the phone deleted; the desktop brings the
        // set back with that song.
        QTest::newRow("update matching two live rows")
            << R"([{"t":"sets","k":"X","v":{"sets_item_id":"X","sets_name":"x","sets_date":"","sets_deleted_at":"old"}},
                  {"t":"set_songs","k":"X/song/A","new":true,"v":{"set_songs_sets_item_id":"X","set_songs_songs_item_id":"A"}},
                  {"t":"set_songs","k":"X/song/A","new":true,"v":{"set_songs_sets_item_id":"X","set_songs_songs_item_id":"A"}}])"
            << QStringLiteral(R"([{"t":"sets","k":"X","v":{"sets_item_id":"X","sets_name":"x","sets_description":"",)"
                              R"("sets_date":"","sets_order_index":3}},{"t":"set_songs","k":"X/song/A","v":{%1}}])")
                   .arg(entryC("X", 0).replace(QStringLiteral("\"C\""), QStringLiteral("\"A\"")))
            << "AMBIGUOUS_RELATION";
        // Adding set Q to folder F conflicts with the phone's deletion of Q.
        QTest::newRow("folder membership of a set the phone deleted")
            << R"([{"t":"sets","k":"Q","v":null}])"
            << R"([{"t":"set_group_sets","k":"F/Q","v":{"sgs_group_item_id":"F","sgs_sets_item_id":"Q"}}])"
            << "LinkConflict(set_group_sets, F/Q)";
        // scenarios() recognises this row by its expected text and sets the font size to 100
        // itself.
        QTest::newRow("invalid desired library") << "[]"
                                                 << R"([{"t":"songs","k":"A","v":{"songs_font_size":100}}])"
                                                 << "Display value out of range";
    }

    void scenarios()
    {
        QFETCH(QString, phone);
        QFETCH(QString, desktop);
        QFETCH(QString, expected);
        // Entries that inherit a song's display follow the song's new value, unlike the desired
        // library's explicit per-set values; such edits do not come back as the desired library.
        const bool roundTrip =
            !QString::fromLatin1(QTest::currentDataTag()).contains(QStringLiteral("written as null"));

        // Each row starts from the same stored rows. base is their library form, so phone edits
        // show up as differences between current and base.
        const StoredRows baseRows = storedRowsFrom(parseJson(kMergeBaseRows));
        const Json base = LibraryCodec::fromRows(baseRows);
        const StoredRows current = withPhoneChanges(baseRows, json::parse(phone));
        Json desired;
        const Json desktopChanges = json::parse(desktop);
        // A desired library that breaks the limits cannot come through desiredFromLinkChanges.
        if (expected == QStringLiteral("Display value out of range")) {
            desired = base;
            // The edit goes straight into the library, so only planLinkWrites is left to reject
            // the out-of-range value.
            desired["songs"][0]["display"]["songs_font_size"] = 100;
        } else {
            desired = desiredFromLinkChanges(base, desktopChanges);
        }

        std::vector<LinkWrite> writes;
        // The plan runs inside errorText, so an expected error ends the row right after its
        // message is compared.
        const QString error = errorText([&] { writes = planLinkWrites(current, base, desired); });
        if (!error.isEmpty()) {
            QCOMPARE(error, expected);
            return;
        }
        QCOMPARE(describe(writes), expected);

        // Carried out on the rows, the writes give the desired library, and nothing is left to plan.
        const StoredRows after = applied(current, writes);
        // The library comparison needs an untouched phone side, because phone edits the desktop
        // never saw stay in the rows and would differ from desired.
        if (json::parse(phone).empty() && roundTrip)
            QCOMPARE(LibraryCodec::records(LibraryCodec::fromRows(after)), LibraryCodec::records(desired));
        // Planning again from the applied rows against the same base must yield no writes, so a
        // carried-out plan leaves nothing behind.
        QCOMPARE(describe(planLinkWrites(after, base, desired)), QString());
    }

    void typedErrors()
    {
        const StoredRows rows = storedRowsFrom(parseJson(kMergeBaseRows));
        const Json base = LibraryCodec::fromRows(rows);
        // Desktop and phone give song A different titles, so the plan must throw a LinkConflict
        // with both table and key set.
        const Json conflicting =
            desiredFromLinkChanges(base, parseJson(R"([{"t":"songs","k":"A","v":{"songs_title":"x"}}])"));
        const StoredRows changed =
            withPhoneChanges(rows, parseJson(R"([{"t":"songs","k":"A","v":{"songs_title":"y"}}])"));
        try {
            planLinkWrites(changed, base, conflicting);
            QFAIL("no conflict");
        } catch (const LinkConflict &e) {
            QCOMPARE(e.table(), std::optional<QString>(QStringLiteral("songs")));
            QCOMPARE(e.key(), std::optional<QString>(QStringLiteral("A")));
        }
        // A display change on an entry of locked set L is refused, with the set id carried on the
        // exception.
        const Json locked = desiredFromLinkChanges(
            base, parseJson(R"([{"t":"set_songs","k":"L/song/A","v":{"set_songs_key_bold":1}}])"));
        try {
            planLinkWrites(rows, base, locked);
            QFAIL("not locked");
        } catch (const LinkLockedSet &e) {
            QCOMPARE(e.setId(), QStringLiteral("L"));
        }
        // Stored rows the library cannot hold fail every plan with the format error.
        StoredRows bad = rows;
        // An unknown entry type in the stored rows makes even a plan from base to base fail, so
        // stored rows are checked when nothing changes.
        bad[LinkTable::setSongs][0]["set_songs_type"] = "chord";
        QCOMPARE(errorText([&] { planLinkWrites(bad, base, base); }), QStringLiteral("Unsupported set entry"));
    }

    void offloadedPlan()
    {
        const StoredRows rows = storedRowsFrom(parseJson(kMergeBaseRows));
        const Json base = LibraryCodec::fromRows(rows);
        const Json desired =
            desiredFromLinkChanges(base, parseJson(R"([{"t":"songs","k":"B","v":{"songs_title":"x"}}])"));
        // await blocks until the offloaded plan finishes and hands back its writes.
        const std::vector<LinkWrite> writes = await(offloadPlan(rows, base, desired));
        QCOMPARE(describe(writes), QStringLiteral(R"(songs:2:{"songs_title":"x"})"));
        // The caller's rows must still equal a fresh parse, so the offloaded work did not change
        // them.
        QCOMPARE(rows, storedRowsFrom(parseJson(kMergeBaseRows)));

        const StoredRows changed =
            withPhoneChanges(rows, parseJson(R"([{"t":"songs","k":"B","v":{"songs_title":"y"}}])"));
        try {
            // A conflict raised off the calling thread reaches the caller as the same LinkConflict
            // type, with its table and key.
            await(offloadPlan(changed, base, desired));
            QFAIL("no conflict");
        } catch (const LinkConflict &e) {
            QCOMPARE(e.table(), std::optional<QString>(QStringLiteral("songs")));
            QCOMPARE(e.key(), std::optional<QString>(QStringLiteral("B")));
        }
    }
};

QTEST_GUILESS_MAIN(TestMerge)
#include "tst_merge.moc"
