/*
 * Checks how LibraryCodec::records turns a library document into five keyed record tables, and
 * that it and LibraryCodec::validate reject the same malformed libraries in the same way. One rich
 * library is compared whole against a hand-built expected table set. A small base library is
 * broken by JSON Patch operations, and each case expects a given error kind. Further cases cover
 * the order kept by RecordTable through inserts, puts and erasures, and the 20000 limit on songs,
 * set entries and folder set lists.
 */
#include "common/errors.h"
#include "common/json.h"
#include "sync/library_codec.h"
#include "sync_test_data.h"

#include <QTest>

using namespace stagora;
using namespace stagora::testing;

namespace {

// The same media name is spliced into both the input library and the expected song row, so media
// passes through unchanged; the mutations upper-case its first 64 characters to get a rejected
// form.
const QByteArray kMedia = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08.pdf";

// Every kind of row and column: a media song with a partial display object, a song whose display
// is not an object, a set with an override, a null override, an override of a song not in the
// set, a note without text, a divider with text, a set without overrides, folders.
QByteArray richLibrary()
{
    // Some fields never reach the tables: bpm, durationSeconds, category, favorite, modifiedAt,
    // colours, preview_dark and the unknown display key. The top-level songs_font_size of 30 does
    // not either, since s2 later expects 16.0.
    return R"({"schemaVersion":3,"app_theme_mode":2,"displayDefaults":{"songs_font_size":30.0},
 "songs":[
  {"id":"s1","title":"Amazing Grace","artist":"John Newton","key":"G","bpm":90,"durationSeconds":200,
   "category":"Hymn","content":"[G]Amazing grace","favorite":true,
   "display":{"songs_transpose_key":"A","songs_font_size":12.5,"songs_font_family":2.0,"songs_key_bold":1,
              "preview_dark":false,"unknown":7},
   "media":")" +
           kMedia + R"(","modifiedAt":"2024-05-01T10:00:00.000Z"},
  {"id":"s2","title":"Blue","artist":"","key":"","bpm":0,"durationSeconds":0,"category":"","content":"",
   "display":"large"},
  {"id":"s3","title":"Ça","artist":"Édith","key":"Bb","bpm":0,"durationSeconds":0,"category":"","content":"x",
   "media":null,"display":{"songs_line_height":null,"songs_nashville_enabled":1}}
 ],
 "sets":[
  {"id":"P1","name":"Gig","description":"Friday","date":"2024-05-03T00:00:00.000","color":1,
   "entries":[{"id":"n1","type":"note"},{"id":"s1","type":"song","songId":"s1"},
              {"id":"d1","type":"divider","note":"kept out"},{"id":"x","type":"song","songId":"s2"}],
   "songIds":["s1","s2"],
   "songSettings":{"s1":{"songs_key_color":3},"s3":{"songs_key_color":5},"s2":null}},
  {"id":"P2","name":"","description":"","date":"",
   "entries":[{"id":"s1","type":"song","songId":"s1"},{"id":"n1","type":"note","note":"Capo 2"}],
   "songSettings":null}
 ],
 "groups":[{"id":"G1","name":"Summer","color":5,"setIds":["P2","P1"]},{"id":"G2","name":"Empty","setIds":[]}]
})";
}

QByteArray richTables()
{
    // Column names without a prefix, in table order, holding the values that rows with a missing
    // or non-object display receive.
    const QByteArray defaults = R"("transpose_key":"","font_size":16.0,"line_height":1.0,"font_family":0,)"
                                R"("key_color":0,"key_bg_color":0,"key_bold":0,"key_italic":0,)"
                                R"("nashville_enabled":0,"nashville_notation":0)";
    // Song s1's own display after the codec fills it: given keys keep their values (2.0 stays a
    // float), and missing keys take the defaults.
    const QByteArray s1Display = R"("transpose_key":"A","font_size":12.5,"line_height":1.0,"font_family":2.0,)"
                                 R"("key_color":0,"key_bg_color":0,"key_bold":1,"key_italic":0,)"
                                 R"("nashville_enabled":0,"nashville_notation":0)";
    // Prefixes every column name. transpose_key comes first with no comma before it, so it is
    // replaced on its own; the other names are matched with their leading comma to stay on key
    // positions.
    const auto display = [&](const QByteArray &columns, const QByteArray &prefix) {
        QByteArray out = columns;
        out.replace("\"transpose_key\"", "\"" + prefix + "transpose_key\"");
        for (const char *name : {"font_size", "line_height", "font_family", "key_color", "key_bg_color", "key_bold",
                                 "key_italic", "nashville_enabled", "nashville_notation"}) {
            out.replace(",\"" + QByteArray(name) + "\"", ",\"" + prefix + name + "\"");
        }
        return out;
    };
    // The P1 override for s1 carries only songs_key_color 3, yet the expected row holds the
    // defaults elsewhere and not s1's 12.5 font size. An override row starts from the defaults,
    // not from the song.
    QByteArray s1EntryOverride = display(defaults, "set_songs_");
    s1EntryOverride.replace("\"set_songs_key_color\":0", "\"set_songs_key_color\":3");
    // s3's display had a null line height, which falls back to 1.0, and nashville enabled 1, which
    // is kept.
    QByteArray s3Display = display(defaults, "songs_");
    s3Display.replace("\"songs_nashville_enabled\":0", "\"songs_nashville_enabled\":1");
    // Note and divider rows are keyed set/entry id, and song rows set/song/songId with no item id
    // column, so entry "x" becomes P1/song/s2. A divider's note is null whatever it held, and a
    // note without text gets "". A null override (s2) gives defaults, and the override for s3,
    // which is not in P1, makes no row. The set_group_sets rows follow the setIds order P2, P1.
    return R"({"songs":{
 "s1":{"songs_item_id":"s1","songs_title":"Amazing Grace","songs_summary_title":"John Newton","songs_key":"G",
       "songs_song":"[G]Amazing grace","songs_order_index":0,"songs_media":")" +
           kMedia + R"(",)" + display(s1Display, "songs_") + R"(},
 "s2":{"songs_item_id":"s2","songs_title":"Blue","songs_summary_title":"","songs_key":"","songs_song":"",
       "songs_order_index":1,)" +
           display(defaults, "songs_") + R"(},
 "s3":{"songs_item_id":"s3","songs_title":"Ça","songs_summary_title":"Édith","songs_key":"Bb","songs_song":"x",
       "songs_order_index":2,)" +
           s3Display + R"(}},
"sets":{
 "P1":{"sets_item_id":"P1","sets_name":"Gig","sets_description":"Friday","sets_date":"2024-05-03T00:00:00.000",
       "sets_order_index":0},
 "P2":{"sets_item_id":"P2","sets_name":"","sets_description":"","sets_date":"","sets_order_index":1}},
"set_songs":{
 "P1/n1":{"set_songs_item_id":"n1","set_songs_sets_item_id":"P1","set_songs_songs_item_id":"","set_songs_type":"note",
          "set_songs_note":"","set_songs_order_index":0},
 "P1/song/s1":{"set_songs_sets_item_id":"P1","set_songs_songs_item_id":"s1","set_songs_type":"song",
               "set_songs_note":null,"set_songs_order_index":1,)" +
           s1EntryOverride + R"(},
 "P1/d1":{"set_songs_item_id":"d1","set_songs_sets_item_id":"P1","set_songs_songs_item_id":"",
          "set_songs_type":"divider","set_songs_note":null,"set_songs_order_index":2},
 "P1/song/s2":{"set_songs_sets_item_id":"P1","set_songs_songs_item_id":"s2","set_songs_type":"song",
               "set_songs_note":null,"set_songs_order_index":3,)" +
           display(defaults, "set_songs_") + R"(},
 "P2/song/s1":{"set_songs_sets_item_id":"P2","set_songs_songs_item_id":"s1","set_songs_type":"song",
               "set_songs_note":null,"set_songs_order_index":0,)" +
           display(s1Display, "set_songs_") + R"(},
 "P2/n1":{"set_songs_item_id":"n1","set_songs_sets_item_id":"P2","set_songs_songs_item_id":"",
          "set_songs_type":"note","set_songs_note":"Capo 2","set_songs_order_index":1}},
"set_groups":{"G1":{"set_groups_item_id":"G1","set_groups_name":"Summer"},
              "G2":{"set_groups_item_id":"G2","set_groups_name":"Empty"}},
"set_group_sets":{"G1/P2":{"sgs_group_item_id":"G1","sgs_sets_item_id":"P2"},
                  "G1/P1":{"sgs_group_item_id":"G1","sgs_sets_item_id":"P1"}}
})";
}

// A small valid library that the mutations below break.
const char *const kBase = R"({"schemaVersion":3,
 "songs":[{"id":"A","title":"a","artist":"","key":"","content":"","display":{}},
          {"id":"B","title":"b","artist":"","key":"","content":""}],
 "sets":[{"id":"P","name":"p","description":"","date":"",
          "entries":[{"id":"A","type":"song","songId":"A"},{"id":"N","type":"note","note":"n"}],"songSettings":{}}],
 "groups":[{"id":"G","name":"g","setIds":["P"]}]})";

// Adds quotes without escaping, so callers pass only text that needs no JSON escapes.
QByteArray quoted(const QByteArray &text)
{
    return "\"" + text + "\"";
}

// JSON Patch operations; "add" on an object member replaces it.
QByteArray put(const char *path, const QByteArray &value)
{
    // Builds a JSON Patch "add" operation; on an existing object member it overwrites, and "/-" on
    // an array appends.
    return R"({"op":"add","path":")" + QByteArray(path) + R"(","value":)" + value + "}";
}
// A JSON Patch "remove" operation, used to make a required member missing.
QByteArray drop(const char *path)
{
    return R"({"op":"remove","path":")" + QByteArray(path) + R"("})";
}
// A JSON Patch "replace" operation; unlike put, its path must already exist.
QByteArray swap(const char *path, const QByteArray &value)
{
    return R"({"op":"replace","path":")" + QByteArray(path) + R"(","value":)" + value + "}";
}

// Joins the operations into one patch array; with no operations the patch is "[]" and the base
// stays as it is. An empty expected string means the library must pass.
void mutation(const char *name, std::initializer_list<QByteArray> ops, const char *expected)
{
    QByteArrayList list(ops);
    QTest::newRow(name) << "[" + list.join(',') + "]" << QString::fromUtf8(expected);
}

// The exact messages compared in full; only TypeError is matched by prefix, through errorKind.
const char *const kSize = "FormatError: Invalid collection size";
const char *const kText = "FormatError: Invalid text or identity";
const char *const kMediaError = "FormatError: Invalid media id";
const char *const kDuplicate = "FormatError: Duplicate identity";
const char *const kEntryType = "FormatError: Invalid entry type";
const char *const kSongRef = "FormatError: Invalid song reference";
const char *const kSetRef = "FormatError: Invalid set reference";
const char *const kDisplayValue = "FormatError: Invalid display value";
const char *const kRange = "FormatError: Display value out of range";
// TypeError cases come from reading a wrong JSON kind, where the message after the prefix is not
// compared.
const char *const kType = "TypeError";

// Cuts any message starting with TypeError down to that word, leaving other messages and the empty
// string unchanged.
QString errorKind(const QString &error)
{
    return error.startsWith(u"TypeError") ? QStringLiteral("TypeError") : error;
}

} // namespace

// Each slot builds its input in memory and compares the codec output or error text.
class TestRecords : public QObject {
    Q_OBJECT

private slots:
    // Both sides go through parseJson and text, so the layout of the expected literal does not
    // matter.
    void richLibraryTables()
    {
        const RecordTables tables = LibraryCodec::records(parseJson(richLibrary()));
        QCOMPARE(text(tables.toJson()), text(parseJson(richTables())));
    }

    // Even with no rows, all five tables appear as empty objects, and schemaVersion is not
    // required.
    void emptyLibrary()
    {
        const RecordTables tables = LibraryCodec::records(parseJson(R"({"songs":[],"sets":[],"groups":[]})"));
        QCOMPARE(text(tables.toJson()),
                 QStringLiteral(R"({"songs":{},"sets":{},"set_songs":{},"set_groups":{},"set_group_sets":{}})"));
    }

    // The base set P has an empty songSettings, so entry P/song/A takes song A's display.
    void entriesFollowTheirSong()
    {
        // Without an override an entry carries the song's own values, so a song edit reaches it.
        Json library = parseJson(kBase);
        // Song A's display starts as {}, so this key is the only one that differs from the
        // defaults.
        library["songs"][0]["display"]["songs_font_size"] = 20;
        const RecordTables tables = LibraryCodec::records(library);
        QCOMPARE(text((*tables[LinkTable::setSongs].find("P/song/A"))["set_songs_font_size"]), QStringLiteral("20"));
        // Two sets may name the same song.
        library["sets"].push_back(library["sets"][0]);
        library["sets"][1]["id"] = "Q";
        // Two sets with two entries each give 4 rows. The note N appears in both without clashing,
        // because its key begins with the set id.
        QCOMPARE(LibraryCodec::records(library)[LinkTable::setSongs].size(), std::size_t(4));
    }

    // Inserts "0" to "199", erases every key not divisible by 4 and leaves 50 rows. It then checks
    // positions after a put on a kept key, a put of a new key and a re-insert of an erased one.
    void tableKeepsOrderThroughRemovals()
    {
        RecordTable table;
        for (int i = 0; i < 200; ++i)
            QVERIFY(table.insert(std::to_string(i), Json(i)));
        // insert refuses a key that is already there, while put overwrites.
        QVERIFY(!table.insert("7", Json(-1)));
        // Removing most rows also drops the removed slots; positions must stay right after that.
        for (int i = 0; i < 200; ++i) {
            if (i % 4 != 0)
                QVERIFY(table.erase(std::to_string(i)));
        }
        // Erasing a key already removed reports false.
        QVERIFY(!table.erase("1"));
        // put on an existing key replaces the value in place; the later toJson check shows "8"
        // still third.
        table.put("8", Json("eight"));
        table.put("new", Json("last"));
        // A key erased earlier is inserted again at the end, not in its old place.
        QVERIFY(table.insert("1", Json("back")));
        // 50 kept rows plus "new" plus "1" give 52.
        QCOMPARE(table.size(), std::size_t(52));
        QStringList keys;
        for (const RecordTable::Entry &entry : table)
            keys << QString::fromStdString(entry.key);
        QCOMPARE(keys.mid(0, 4).join(u' '), QStringLiteral("0 4 8 12"));
        // Indexes 49 to 51: the last kept key 196, then the two rows added afterwards in the order
        // they were added.
        QCOMPARE(keys.mid(49).join(u' '), QStringLiteral("196 new 1"));
        QCOMPARE(text(*table.find("8")), QStringLiteral("\"eight\""));
        QCOMPARE(text(*table.find("196")), QStringLiteral("196"));
        QVERIFY(!table.find("5"));
        // The first 24 characters cover exactly the first three members, so this checks that
        // toJson follows the table order.
        QCOMPARE(text(table.toJson()).left(24), QStringLiteral(R"({"0":0,"4":4,"8":"eight")"));
    }

    // Each row is a patch on kBase plus the error it must give. Several rows break two things to
    // show which check runs first.
    void mutations_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("expected");
        // 128 is the longest id accepted and 129 the shortest rejected.
        const QByteArray id128(128, 'i'), id129(129, 'i');
        // 1000 UTF-16 units in 2000 bytes, 1000 units as 500 surrogate pairs, and one pair more.
        QByteArray eAcute, astral500;
        for (int i = 0; i < 1000; ++i)
            eAcute += "é";
        for (int i = 0; i < 500; ++i)
            astral500 += "\xF0\x9F\x8E\xB8";
        // Same name with its first 64 characters in upper case and ".pdf" kept; it must be
        // rejected.
        const QByteArray upperMedia = kMedia.left(64).toUpper() + ".pdf";

        mutation("valid base", {}, "");
        // collections
        mutation("groups missing", {drop("/groups")}, kSize);
        mutation("songs an object", {swap("/songs", "{}")}, kSize);
        // A non-object song would give TypeError, but the missing groups wins, so collection sizes
        // are checked before any element.
        mutation("size before elements", {swap("/songs/0", "5"), drop("/groups")}, kSize);
        mutation("entries missing", {drop("/sets/0/entries")}, kSize);
        mutation("setIds missing", {drop("/groups/0/setIds")}, kSize);
        // songs
        mutation("song not an object", {swap("/songs/0", "5")}, kType);
        // The entry's songId changes with the song id so that the 128-character id still resolves.
        mutation("id of 128", {put("/songs/0/id", quoted(id128)), put("/sets/0/entries/0/songId", quoted(id128))}, "");
        mutation("id of 129", {put("/songs/0/id", quoted(id129))}, kText);
        mutation("empty id", {put("/songs/0/id", "\"\"")}, kText);
        // A slash is the character that joins ids in link-table keys such as P1/song/s1.
        mutation("id with slash", {put("/songs/0/id", "\"a/b\"")}, kText);
        mutation("id a number", {put("/songs/0/id", "7")}, kText);
        mutation("title of 1000 units in 2000 bytes", {put("/songs/0/title", quoted(eAcute))}, "");
        mutation("title of 500 surrogate pairs", {put("/songs/0/title", quoted(astral500))}, "");
        mutation("title of 1001 units", {put("/songs/0/title", quoted(astral500 + "x"))}, kText);
        mutation("title null", {put("/songs/0/title", "null")}, kText);
        // Song B has no display or media, so only the missing artist can fail here.
        mutation("artist missing", {drop("/songs/1/artist")}, kText);
        // A key of 32 characters or fewer passes and 33 fails.
        mutation("key of 33", {put("/songs/0/key", quoted(QByteArray(33, 'k')))}, kText);
        mutation("content a number", {put("/songs/0/content", "1")}, kText);
        // Content allows 1000000 units; the one-byte characters make bytes and units equal.
        mutation("content of 1000001", {put("/songs/0/content", quoted(QByteArray(1000001, 'c')))}, kText);
        mutation("media null", {put("/songs/0/media", "null")}, "");
        mutation("media upper-case", {put("/songs/0/media", quoted(upperMedia))}, kMediaError);
        mutation("media a number", {put("/songs/0/media", "1")}, kMediaError);
        // Both title and media are numbers; the text error wins, so text fields are checked before
        // media.
        mutation("text before media", {put("/songs/0/media", "1"), put("/songs/0/title", "2")}, kText);
        mutation("duplicate song", {put("/songs/1/id", "\"A\"")}, kDuplicate);
        // Media and display are checked for each song before its id is compared with earlier ones.
        mutation("media before duplicate", {put("/songs/1/id", "\"A\""), put("/songs/1/media", "1")}, kMediaError);
        mutation("display before duplicate",
                 {put("/songs/1/id", "\"A\""), put("/songs/1/display", R"({"songs_key_color":9})")}, kRange);
        // display values
        mutation("font size 12.5", {put("/songs/0/display/songs_font_size", "12.5")}, "");
        // 12.5, 20 and 30 pass while 7.99 and 41 fail.
        mutation("font size 41", {put("/songs/0/display/songs_font_size", "41")}, kRange);
        mutation("font size 7.99", {put("/songs/0/display/songs_font_size", "7.99")}, kRange);
        mutation("line height 1.5", {put("/songs/0/display/songs_line_height", "1.5")}, "");
        mutation("line height 0.79", {put("/songs/0/display/songs_line_height", "0.79")}, kRange);
        // A float with no fractional part is taken as an index, but 2.5 is not.
        mutation("font index 2.0", {put("/songs/0/display/songs_font_family", "2.0")}, "");
        mutation("font index 2.5", {put("/songs/0/display/songs_font_family", "2.5")}, kRange);
        // A wrong JSON kind gives kDisplayValue and a number outside the allowed values gives
        // kRange; a boolean counts as a wrong kind even though flags are 0 or 1.
        mutation("chord colour as text", {put("/songs/0/display/songs_key_color", "\"3\"")}, kDisplayValue);
        mutation("bold as boolean", {put("/songs/0/display/songs_key_bold", "true")}, kDisplayValue);
        mutation("background -1", {put("/songs/0/display/songs_key_bg_color", "-1")}, kRange);
        mutation("notation 4", {put("/songs/0/display/songs_nashville_notation", "4")}, kRange);
        // The transposition key follows the text rule of 32 characters, not the display-value
        // rules.
        mutation("transposition key of 33", {put("/songs/0/display/songs_transpose_key", quoted(QByteArray(33, 'k')))},
                 kText);
        mutation("transposition key a number", {put("/songs/0/display/songs_transpose_key", "1")}, kText);
        // A display that is not an object is ignored, as with "large" in the rich library.
        mutation("display a list", {put("/songs/0/display", "[1]")}, "");
        // sets
        mutation("set not an object", {swap("/sets/0", "[]")}, kType);
        mutation("set name null", {put("/sets/0/name", "null")}, kText);
        mutation("set description missing", {drop("/sets/0/description")}, kText);
        // Dates allow 64 characters and descriptions 10000.
        mutation("set date of 65", {put("/sets/0/date", quoted(QByteArray(65, '2')))}, kText);
        mutation("set description of 10001", {put("/sets/0/description", quoted(QByteArray(10001, 'd')))}, kText);
        // The appended set's entries are a number, yet the duplicate id is reported first.
        mutation("duplicate set", {put("/sets/-", R"({"id":"P","name":"","description":"","date":"","entries":5})")},
                 kDuplicate);
        mutation("songSettings a number", {put("/sets/0/songSettings", "5")}, kType);
        // songSettings may be absent, but when present it must be an object.
        mutation("songSettings missing", {drop("/sets/0/songSettings")}, "");
        // entries
        mutation("entry not an object", {swap("/sets/0/entries/1", "\"N\"")}, kType);
        mutation("entry type unknown", {put("/sets/0/entries/1/type", "\"chord\"")}, kEntryType);
        mutation("entry type missing", {drop("/sets/0/entries/1/type")}, kEntryType);
        // The id is made a number too, but the unknown type is reported first.
        mutation("type before id", {put("/sets/0/entries/1/type", "\"x\""), put("/sets/0/entries/1/id", "1")},
                 kEntryType);
        mutation("song entry without songId", {drop("/sets/0/entries/0/songId")}, kText);
        // Song entries are keyed by songId but must still carry a text id.
        mutation("song entry without id", {drop("/sets/0/entries/0/id")}, kText);
        mutation("unknown song", {put("/sets/0/entries/0/songId", "\"Z\"")}, kSongRef);
        mutation("id before reference", {put("/sets/0/entries/0/songId", "\"Z\""), put("/sets/0/entries/0/id", "\"\"")},
                 kText);
        // Naming one song twice in a set is a reference error here, while the same song in two
        // sets is allowed, as in entriesFollowTheirSong.
        mutation("song twice", {put("/sets/0/entries/1", R"({"id":"A2","type":"song","songId":"A"})")}, kSongRef);
        mutation("note of 100000", {put("/sets/0/entries/1/note", quoted(QByteArray(100000, 'n')))}, "");
        mutation("note of 100001", {put("/sets/0/entries/1/note", quoted(QByteArray(100001, 'n')))}, kText);
        mutation("note a number", {put("/sets/0/entries/1/note", "1")}, kText);
        // A divider's note is not checked, matching the rich library, where a divider's text is
        // dropped.
        mutation("divider text unchecked", {put("/sets/0/entries/1", R"({"id":"D","type":"divider","note":1})")}, "");
        // Notes and dividers share one id space within a set.
        mutation("two notes, one id", {put("/sets/0/entries/-", R"({"id":"N","type":"note"})")}, kDuplicate);
        mutation("note and divider, one id", {put("/sets/0/entries/-", R"({"id":"N","type":"divider"})")}, kDuplicate);
        mutation("override out of range", {put("/sets/0/songSettings/A", R"({"songs_font_size":100})")}, kRange);
        // B is not in set P, so its override is not range-checked.
        mutation("override of a song not in the set", {put("/sets/0/songSettings/B", R"({"songs_font_size":100})")},
                 "");
        // folders
        mutation("folder not an object", {swap("/groups/0", "null")}, kType);
        mutation("folder name null", {put("/groups/0/name", "null")}, kText);
        // As with sets, the duplicate id is found before this folder's invalid setIds.
        mutation("duplicate folder", {put("/groups/-", R"({"id":"G","name":"","setIds":5})")}, kDuplicate);
        mutation("set id a number", {put("/groups/0/setIds/-", "1")}, kText);
        mutation("unknown set", {put("/groups/0/setIds/-", "\"Q\"")}, kSetRef);
        mutation("set listed twice", {put("/groups/0/setIds/-", "\"P\"")}, kDuplicate);
    }

    // Runs each patched library through both records and validate, which must give the same error
    // kind.
    void mutations()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, expected);
        // The patch is applied to a fresh parse of kBase for every row.
        const Json library = parseJson(kBase).patch(parseJson(patch));
        QCOMPARE(errorKind(errorOf([&] { LibraryCodec::records(library); })), expected);
        // The checks alone fail the same way.
        QCOMPARE(errorKind(errorOf([&] { LibraryCodec::validate(library); })), expected);
    }

    // The limit is 20000 for songs, for one set's entries and for one folder's setIds; 20001 must
    // fail on size.
    void collectionLimits_data()
    {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("expected");
        for (const char *collection : {"songs", "entries", "setIds"}) {
            QTest::addRow("%s 20000", collection) << collection << 20000 << "";
            QTest::addRow("%s 20001", collection) << collection << 20001 << kSize;
        }
    }

    // Builds a library whose only possible fault is the size of the chosen collection. The full
    // error text is compared, since no TypeError is expected.
    void collectionLimits()
    {
        QFETCH(QString, collection);
        QFETCH(int, size);
        QFETCH(QString, expected);
        Json library = parseJson(R"({"songs":[],"sets":[],"groups":[]})");
        const auto song = [](int i) {
            return parseJson(
                QStringLiteral(R"({"id":"s%1","title":"","artist":"","key":"","content":""})").arg(i).toUtf8());
        };
        if (collection == u"songs") {
            for (int i = 0; i < size; ++i)
                library["songs"].push_back(song(i));
        } else if (collection == u"entries") {
            // A single song keeps the library valid; the entries are notes with distinct ids, so
            // neither references nor duplicates can fail.
            library["songs"].push_back(song(0));
            Json set = parseJson(R"({"id":"P","name":"","description":"","date":"","entries":[]})");
            for (int i = 0; i < size; ++i)
                set["entries"].push_back(parseJson(QStringLiteral(R"({"id":"n%1","type":"note"})").arg(i).toUtf8()));
            library["sets"].push_back(std::move(set));
        } else {
            Json group = parseJson(R"({"id":"G","name":"","setIds":[]})");
            // Each listed set is created too, so every setIds member resolves to a distinct set.
            for (int i = 0; i < size; ++i) {
                library["sets"].push_back(
                    parseJson(QStringLiteral(R"({"id":"P%1","name":"","description":"","date":"","entries":[]})")
                                  .arg(i)
                                  .toUtf8()));
                group["setIds"].push_back(QStringLiteral("P%1").arg(i).toStdString());
            }
            library["groups"].push_back(std::move(group));
        }
        QCOMPARE(errorOf([&] { LibraryCodec::records(library); }), expected);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
