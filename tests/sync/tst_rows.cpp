/*
 * Tests LibraryCodec's conversion between sync table rows and the library JSON document. records()
 * spreads a library over RecordTables, and fromRecords() rebuilds a document from those tables as
 * they stand. fromRows() builds a document from stored rows, dropping deleted rows and broken
 * references and filling inherited display values. Expected documents are written as JSON text,
 * and both sides are parsed before being compared through text(). The display() helper supplies
 * the full map of display keys that each song and set entry is expected to carry.
 */
#include "common/errors.h"
#include "common/json.h"
#include "sync/library_codec.h"
#include "sync_test_data.h"

#include <QTest>

using namespace stagora;
using namespace stagora::testing;

namespace {

// The media id in its lowercase form. Stored rows keep it, while the same id in capitals and an
// empty id are both left out of the built document.
const QByteArray kMedia = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08.pdf";

// The ten display keys over a base of the given defaults, with some values replaced.
QByteArray display(const QByteArray &changes = "{}", const QByteArray &base = R"({"songs_font_size":16.0})")
{
    // Built-in value of each of the ten display keys. For example, display with changes
    // {"songs_font_size":12.5} keeps the nine other built-in values and turns the default 16.0
    // into 12.5.
    Json d = parseJson(R"({"songs_transpose_key":"","songs_font_size":16.0,"songs_line_height":1.0,)"
                       R"("songs_font_family":0,"songs_key_color":0,"songs_key_bg_color":0,"songs_key_bold":0,)"
                       R"("songs_key_italic":0,"songs_nashville_enabled":0,"songs_nashville_notation":0})");
    // The changes are applied after the base, so a per-song value replaces a library default; both
    // updates overwrite only top-level keys.
    d.update(parseJson(base));
    d.update(parseJson(changes));
    return json::writeCompactUtf8(d);
}

// Stored rows with deleted rows, values that inherit, a set that names one song twice, tied order
// indices, missing texts, bad media ids and references to what is gone.
const char *const kStoredRows = R"({
 "songs": [
  {"songs_id": 10, "songs_item_id": "s1", "songs_title": "One", "songs_summary_title": null, "songs_key": "G",
   "songs_song": "c1", "songs_order_index": 1, "songs_font_size": null, "songs_line_height": 1.2, "songs_key_bold": 1,
   "songs_media": "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08.pdf",
   "songs_updated_at": "2024-01-01T00:00:00.000Z", "songs_deleted_at": null},
  {"songs_id": 5, "songs_item_id": "s2", "songs_title": "Two", "songs_order_index": 1, "songs_font_size": 20.0,
   "songs_media": "", "songs_updated_at": "2024-01-02T00:00:00.000Z", "songs_deleted_at": null},
  {"songs_id": 7, "songs_item_id": "s3", "songs_title": "Gone", "songs_order_index": 0,
   "songs_deleted_at": "2024-02-01T00:00:00.000Z"},
  {"songs_id": 8, "songs_item_id": "s4", "songs_title": "Four", "songs_order_index": 2,
   "songs_media": "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08.pdf",
   "songs_updated_at": "2024-01-04T00:00:00.000Z"},
  {"songs_id": 9, "songs_item_id": "s5", "songs_title": null, "songs_order_index": null}
 ],
 "sets": [
  {"sets_id": 4, "sets_item_id": "P4", "sets_name": null, "sets_order_index": 5},
  {"sets_id": 2, "sets_item_id": "P2", "sets_name": "Two", "sets_description": "d", "sets_date": "2024",
   "sets_order_index": 0},
  {"sets_id": 1, "sets_item_id": "P1", "sets_name": "Gig", "sets_order_index": 0, "sets_deleted_at": null},
  {"sets_id": 3, "sets_item_id": "P3", "sets_name": "Gone", "sets_order_index": 1, "sets_deleted_at": "2024"}
 ],
 "set_songs": [
  {"set_songs_id": 22, "set_songs_sets_item_id": "P1", "set_songs_songs_item_id": "s2", "set_songs_type": null,
   "set_songs_order_index": 1},
  {"set_songs_id": 20, "set_songs_sets_item_id": "P1", "set_songs_songs_item_id": "s1", "set_songs_type": "song",
   "set_songs_order_index": 0, "set_songs_font_size": null, "set_songs_key_color": 3},
  {"set_songs_id": 21, "set_songs_sets_item_id": "P1", "set_songs_songs_item_id": "s4", "set_songs_type": "song",
   "set_songs_order_index": 1, "set_songs_font_size": 12.0},
  {"set_songs_id": 23, "set_songs_sets_item_id": "P1", "set_songs_songs_item_id": "s1", "set_songs_type": "song",
   "set_songs_order_index": 2, "set_songs_key_color": 5},
  {"set_songs_id": 24, "set_songs_item_id": "n4", "set_songs_sets_item_id": "P1", "set_songs_songs_item_id": "",
   "set_songs_type": "note", "set_songs_note": null, "set_songs_order_index": 3},
  {"set_songs_id": 25, "set_songs_sets_item_id": "P1", "set_songs_songs_item_id": "s3", "set_songs_type": "song",
   "set_songs_order_index": 4},
  {"set_songs_id": 26, "set_songs_item_id": "d6", "set_songs_sets_item_id": "P1", "set_songs_type": "chord",
   "set_songs_order_index": 5, "set_songs_deleted_at": "2024"},
  {"set_songs_id": 30, "set_songs_sets_item_id": "P2", "set_songs_songs_item_id": "s2", "set_songs_type": "song",
   "set_songs_order_index": 0, "set_songs_line_height": 1.5},
  {"set_songs_id": 31, "set_songs_item_id": "d1", "set_songs_sets_item_id": "P2", "set_songs_type": "divider",
   "set_songs_note": "Break", "set_songs_order_index": 1},
  {"set_songs_id": 40, "set_songs_sets_item_id": "P4", "set_songs_songs_item_id": "s1", "set_songs_type": "song",
   "set_songs_order_index": 0, "set_songs_deleted_at": "2024"},
  {"set_songs_id": 41, "set_songs_sets_item_id": "P4", "set_songs_songs_item_id": "s1", "set_songs_type": "song",
   "set_songs_order_index": 1},
  {"set_songs_id": 50, "set_songs_sets_item_id": "P3", "set_songs_songs_item_id": "s1", "set_songs_type": "chord"}
 ],
 "set_groups": [
  {"set_groups_id": 3, "set_groups_item_id": "G3", "set_groups_name": null},
  {"set_groups_id": 2, "set_groups_item_id": "G2", "set_groups_name": "Gone", "set_groups_deleted_at": "2024"},
  {"set_groups_id": 1, "set_groups_item_id": "G1", "set_groups_name": "Summer"}
 ],
 "set_group_sets": [
  {"sgs_id": 1, "sgs_group_item_id": "G1", "sgs_sets_item_id": "P3"},
  {"sgs_id": 2, "sgs_group_item_id": "G1", "sgs_sets_item_id": "P2"},
  {"sgs_id": 3, "sgs_group_item_id": "G1", "sgs_sets_item_id": "P2"},
  {"sgs_id": 0, "sgs_group_item_id": "G1", "sgs_sets_item_id": "P1"},
  {"sgs_id": 5, "sgs_group_item_id": "G1", "sgs_sets_item_id": "P4", "sgs_deleted_at": "2024"},
  {"sgs_id": 6, "sgs_group_item_id": "G2", "sgs_sets_item_id": "P1"}
 ],
 "display_defaults": [{"songs_font_size": 18.0, "songs_key_bg_color": null}, {"songs_font_size": 30.0}]
})";

// Traces kStoredRows through fromRows. Deleted songs, sets, groups, entries and group links
// vanish. Songs go by order index, with ties broken by row id: s2 (id 5) comes before s1 (id 10),
// and the null index of s5 sorts ahead of both. Sets and groups are ordered the same way: P1 comes
// before P2 at index 0, and G1 before G3.
QByteArray expectedFromStoredRows()
{
    // Only the first map in display_defaults counts. Its font size 18.0 becomes the base, the
    // second map's 30.0 is ignored, and its null key_bg_color falls back to the built-in 0.
    const QByteArray base = R"({"songs_font_size":18.0})";
    // s1's null font size inherits 18.0 from the defaults, while its own line height and bold flag
    // stay.
    const QByteArray s1 = display(R"({"songs_line_height":1.2,"songs_key_bold":1})", base);
    const QByteArray s2 = display(R"({"songs_font_size":20.0})", base);
    const QByteArray plain = display("{}", base);
    // Columns the song table does not hold come back as zero or empty, and null titles become
    // empty strings.
    const QByteArray song = R"("bpm":0,"durationSeconds":0,"category":"",)";
    // P1 is the only set listed as locked. It is also the only live set whose live entries name
    // one song twice (entries 20 and 23) or name a deleted song (s3). Its entries keep the first
    // s1 with key colour 3, put entry 21 before the untyped entry 22 at the tied index 1, and give
    // each song entry the song's id.
    return R"({"schemaVersion":3,"displayDefaults":)" + plain + R"(,"lockedSetIds":["P1"],
 "songs":[
  {"id":"s5","title":"","artist":"","key":"",)" +
           song + R"("content":"","favorite":false,"display":)" + plain + R"(,"modifiedAt":null},
  {"id":"s2","title":"Two","artist":"","key":"",)" +
           song + R"("content":"","favorite":false,"display":)" + s2 +
           R"(,"modifiedAt":"2024-01-02T00:00:00.000Z"},
  {"id":"s1","title":"One","artist":"","key":"G",)" +
           song + R"("content":"c1","favorite":false,"media":")" + kMedia + R"(","display":)" + s1 +
           R"(,"modifiedAt":"2024-01-01T00:00:00.000Z"},
  {"id":"s4","title":"Four","artist":"","key":"",)" +
           song + R"("content":"","favorite":false,"display":)" + plain +
           R"(,"modifiedAt":"2024-01-04T00:00:00.000Z"}],
 "sets":[
  {"id":"P1","name":"Gig","description":"","date":"",
   "entries":[{"id":"s1","type":"song","songId":"s1"},{"id":"s4","type":"song","songId":"s4"},
              {"id":"s2","type":"song","songId":"s2"},{"id":"n4","type":"note","note":""}],
   "songIds":["s1","s4","s2"],
   "songSettings":{"s1":)" +
           display(R"({"songs_line_height":1.2,"songs_key_bold":1,"songs_key_color":3})", base) + R"(,"s4":)" +
           display(R"({"songs_font_size":12.0})", base) + R"(,"s2":)" + s2 + R"(}},
  {"id":"P2","name":"Two","description":"d","date":"2024",
   "entries":[{"id":"s2","type":"song","songId":"s2"},{"id":"d1","type":"divider","note":"Break"}],
   "songIds":["s2"],"songSettings":{"s2":)" +
           display(R"({"songs_font_size":20.0,"songs_line_height":1.5})", base) + R"(}},
  {"id":"P4","name":"","description":"","date":"","entries":[{"id":"s1","type":"song","songId":"s1"}],
   "songIds":["s1"],"songSettings":{"s1":)" +
           s1 + R"(}}],
 "groups":[{"id":"G1","name":"Summer","setIds":["P1","P2"]},{"id":"G3","name":"","setIds":[]}]
})";
}

// A library with what the tables drop (tempo, colours, modification time) and what they add.
QByteArray smallLibrary()
{
    // Tempo, duration, category, favorite, colours, modifiedAt, displayDefaults and the
    // preview_dark display key are all absent from what the round trip gives back. The song entry
    // e1 returns carrying its song's id a.
    return R"({"schemaVersion":3,"displayDefaults":{"songs_font_size":30.0},
 "songs":[
  {"id":"b","title":"Bee","artist":"X","key":"Am","bpm":90,"durationSeconds":200,"category":"Pop","content":"c",
   "favorite":true,"display":{"songs_font_size":12.5,"preview_dark":false},"modifiedAt":"2024-01-01T00:00:00.000"},
  {"id":"a","title":"Ay","artist":"","key":"","bpm":0,"durationSeconds":0,"category":"","content":"",
   "media":")" +
           kMedia + R"("}],
 "sets":[{"id":"P","name":"Gig","description":"D","date":"2024","color":7,
   "entries":[{"id":"d","type":"divider","note":"x"},{"id":"e1","type":"song","songId":"a"},
              {"id":"b","type":"song","songId":"b"},{"id":"n","type":"note"}],
   "songSettings":{"b":{"songs_key_color":2}}}],
 "groups":[{"id":"G","name":"F","color":3,"setIds":["P"]},{"id":"H","name":"E","setIds":[]}]})";
}

// The result of records() followed by fromRecords() on smallLibrary. Every song gets the full
// display map over the built-in 16.0 font size. The set gains songIds in entry order and a
// songSettings map for each of its songs, and the note without text gets an empty one.
QByteArray smallLibraryFromRecords()
{
    return R"({"schemaVersion":3,"songs":[
  {"id":"b","title":"Bee","artist":"X","key":"Am","bpm":0,"durationSeconds":0,"category":"","content":"c",
   "favorite":false,"display":)" +
           display(R"({"songs_font_size":12.5})") +
           R"(},
  {"id":"a","title":"Ay","artist":"","key":"","bpm":0,"durationSeconds":0,"category":"","content":"",
   "favorite":false,"media":")" +
           kMedia + R"(","display":)" + display() + R"(}],
 "sets":[{"id":"P","name":"Gig","description":"D","date":"2024",
   "entries":[{"id":"d","type":"divider","note":""},{"id":"a","type":"song","songId":"a"},
              {"id":"b","type":"song","songId":"b"},{"id":"n","type":"note","note":""}],
   "songIds":["a","b"],
   "songSettings":{"a":)" +
           display() + R"(,"b":)" + display(R"({"songs_key_color":2})") + R"(}}],
 "groups":[{"id":"G","name":"F","setIds":["P"]},{"id":"H","name":"E","setIds":[]}]})";
}

} // namespace

// Each slot builds its own input, so the slots share no state.
class TestRows : public QObject {
    Q_OBJECT

private slots:
    // Goes from library to tables and back; the result must equal the trimmed and filled form, not
    // the input.
    void recordsRoundTrip()
    {
        const Json library = parseJson(smallLibrary());
        const QByteArray expected = smallLibraryFromRecords();
        QCOMPARE(text(LibraryCodec::fromRecords(LibraryCodec::records(library))), text(parseJson(expected)));
    }

    // fromRecords takes rows as given and neither fills missing columns nor rejects them, so the
    // gaps are caught only when records() is run on its result.
    void recordsTakenOverUnchecked()
    {
        // Rows as a change list may leave them: indices missing or tied, columns missing.
        RecordTables tables;
        // x has an index, y has none and z has a null one; z also carries a lone display column.
        tables[LinkTable::songs].insert("x", parseJson(R"({"songs_order_index":2,"songs_title":"X"})"));
        tables[LinkTable::songs].insert("y", parseJson(R"({"songs_title":"Y"})"));
        tables[LinkTable::songs].insert("z", parseJson(R"({"songs_order_index":null,"songs_font_size":30})"));
        tables[LinkTable::sets].insert("P", parseJson(R"({"sets_name":"p"})"));
        tables[LinkTable::setSongs].insert("P/n", parseJson(R"({"set_songs_sets_item_id":"P","set_songs_item_id":"n",)"
                                                            R"("set_songs_type":"chord","set_songs_note":null})"));
        tables[LinkTable::setGroupSets].insert("G/P", parseJson(R"({"sgs_group_item_id":"G","sgs_sets_item_id":"P"})"));
        const Json document = LibraryCodec::fromRecords(tables);
        QStringList order;
        for (const Json &song : document["songs"])
            order << json::toQString(song["id"]);
        // Songs without an index or with a null one come before x and its index 2.
        QCOMPARE(order.join(u' '), QStringLiteral("y z x"));
        // y had no songs_key column, so the key stays null rather than becoming empty.
        QVERIFY(document["songs"][0]["key"].is_null());
        QCOMPARE(text(document["songs"][1]["display"]["songs_font_size"]), QStringLiteral("30"));
        // Display columns z lacks are not filled from any defaults here.
        QVERIFY(document["songs"][1]["display"]["songs_line_height"].is_null());
        // The chord's null note still comes back as an empty string, and the chord is accepted
        // here although fromRows refuses one in a live set.
        QCOMPARE(text(document["sets"][0]["entries"]), QStringLiteral(R"([{"id":"n","type":"chord","note":""}])"));
        QVERIFY(document["sets"][0]["date"].is_null());
        // The link G/P names a group that has no row, so no group is built.
        QCOMPARE(text(document["groups"]), QStringLiteral("[]"));
        // The caller's check refuses what the tables did not hold.
        QCOMPARE(errorOf([&] { LibraryCodec::records(document); }),
                 QStringLiteral("FormatError: Invalid text or identity"));
    }

    void storedRows()
    {
        // Compares the whole document built from kStoredRows with the trace in
        // expectedFromStoredRows.
        const Json document = LibraryCodec::fromRows(storedRowsFrom(parseJson(kStoredRows)));
        QCOMPARE(text(document), text(parseJson(expectedFromStoredRows())));
    }

    // With no display_defaults, or with a list whose first element is not a map, the built-in
    // defaults with font size 16.0 apply.
    void storedRowsWithoutDefaults()
    {
        Json rows = parseJson(R"({"songs":[{"songs_item_id":"a","songs_deleted_at":null}]})");
        QCOMPARE(text(LibraryCodec::fromRows(storedRowsFrom(rows))["songs"][0]["display"]),
                 QString::fromUtf8(display()));
        rows["display_defaults"] = parseJson(R"(["not a map"])");
        QCOMPARE(text(LibraryCodec::fromRows(storedRowsFrom(rows))["songs"][0]["display"]),
                 QString::fromUtf8(display()));
    }

    void noRows()
    {
        // Empty StoredRows still give schema version 3, the built-in display defaults and empty
        // lists.
        QCOMPARE(text(LibraryCodec::fromRows(StoredRows{})),
                 QStringLiteral(R"({"schemaVersion":3,"displayDefaults":)") + QString::fromUtf8(display()) +
                     QStringLiteral(R"(,"lockedSetIds":[],"songs":[],"sets":[],"groups":[]})"));
    }

    // An empty expected string stands for no error. In these rows a chord is refused only when
    // both the entry and its set are live, and a type that is not a string is refused as well.
    void unsupportedEntry_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chord in a live set") << QByteArray(R"({"set_songs_sets_item_id":"P","set_songs_type":"chord"})")
                                             << "FormatError: Unsupported set entry";
        QTest::newRow("type a number") << QByteArray(R"({"set_songs_sets_item_id":"P","set_songs_type":1})")
                                       << "FormatError: Unsupported set entry";
        QTest::newRow("deleted chord entry")
            << QByteArray(R"({"set_songs_sets_item_id":"P","set_songs_type":"chord","set_songs_deleted_at":"x"})")
            << "";
        QTest::newRow("chord in a deleted set")
            << QByteArray(R"({"set_songs_sets_item_id":"Q","set_songs_type":"chord"})") << "";
        QTest::newRow("chord in no set") << QByteArray(R"({"set_songs_sets_item_id":"R","set_songs_type":"chord"})")
                                         << "";
    }

    void unsupportedEntry()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, expected);
        StoredRows rows;
        // P is live and Q deleted, and R has no row, so each entry's set id picks one of the
        // cases.
        rows[LinkTable::sets].push_back(parseJson(R"({"sets_item_id":"P"})"));
        rows[LinkTable::sets].push_back(parseJson(R"({"sets_item_id":"Q","sets_deleted_at":"x"})"));
        rows[LinkTable::setSongs].push_back(parseJson(entry));
        QCOMPARE(errorOf([&] { LibraryCodec::fromRows(rows); }), expected);
    }

    void storedRowsReadAsALibrary()
    {
        // What fromRows builds is a valid library document for the record tables.
        const Json document = LibraryCodec::fromRows(storedRowsFrom(parseJson(kStoredRows)));
        const RecordTables tables = LibraryCodec::records(document);
        // Seven set_songs rows: four live entries in P1, two in P2 and one in P4, since dropped
        // entries never reach the document.
        QCOMPARE(tables[LinkTable::setSongs].size(), std::size_t(7));
        // Song entries are keyed set/type/song. The row spreads the entry's settings into
        // set_songs_ columns, including the inherited 18.0 font size, s1's line height and the
        // entry's key colour 3. It also holds a null note and the entry's position as order index.
        QCOMPARE(
            text(*tables[LinkTable::setSongs].find("P1/song/s1")),
            text(parseJson(
                R"({"set_songs_sets_item_id":"P1",)"
                R"("set_songs_songs_item_id":"s1","set_songs_type":"song","set_songs_note":null,"set_songs_order_index":0,)"
                R"("set_songs_transpose_key":"","set_songs_font_size":18.0,"set_songs_line_height":1.2,"set_songs_font_family":0,)"
                R"("set_songs_key_color":3,"set_songs_key_bg_color":0,"set_songs_key_bold":1,"set_songs_key_italic":0,)"
                R"("set_songs_nashville_enabled":0,"set_songs_nashville_notation":0})")));
    }
};

QTEST_GUILESS_MAIN(TestRows)
#include "tst_rows.moc"
