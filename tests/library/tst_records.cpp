/*
 * Tests for the library records: reading a library document from JSON, writing it back, and the
 * copy-with operations on songs, setlists, folders and the library. A table of documents drives
 * fromJson. Each row either names the error the read must throw, or gives a JSON pointer into the
 * rewritten document and the compact text expected there. Helpers build documents and rows, and
 * turn setlist entries into a short token layout and back, so entry changes compare as plain
 * strings. initTestCase fixes the time zone and installs a fake clock before any test, so times
 * taken from "now" and local-time text are reproducible.
 */
#include "common/errors.h"
#include "common/json.h"
#include "library/json_read.h"
#include "library/records.h"
#include "support/fake_time.h"

#include <QTest>

#include <ctime>

using namespace stagora;

namespace {

// Compared with FormatError::message(); kTypeError is only a row marker, matched when a TypeError
// of any message is caught.
const QString kUnsupported = QStringLiteral("Unsupported library version");
const QString kInvalid = QStringLiteral("Invalid library relationships");
const QString kTypeError = QStringLiteral("TypeError");

// The default display settings as written.
const char *const kDefaultDisplay =
    R"({"songs_transpose_key":"","songs_font_size":16.0,"songs_line_height":1.0,"songs_font_family":0,)"
    R"("songs_key_color":0,"songs_key_bg_color":0,"songs_key_bold":0,"songs_key_italic":0,)"
    R"("songs_nashville_enabled":0,"songs_nashville_notation":0,"preview_dark":true,)"
    R"("preview_follow_app_theme":true,"hide_lyrics":false})";

// The fake clock's start (2023-11-14T22:13:20Z) in the test's zone.
const QString kNow = QStringLiteral("\"2023-11-14T23:13:20.000\"");

// Builds one song object with every required key present and empty or zero. extra is spliced in
// before the closing brace, so it must start with a comma, as in R"(,"favorite":true)".
QByteArray song(const char *id, const char *extra = "")
{
    return QByteArray(R"({"id":")") + id +
           R"(","title":"T","artist":"","key":"","bpm":0,"durationSeconds":0,"category":"","content":"")" + extra + "}";
}

// songs, sets and groups are raw, comma-joined object texts placed inside the three arrays; an
// empty argument gives []. Passing head replaces the whole head, so a head without "schemaVersion"
// produces a document with no version.
QByteArray lib(const QByteArray &songs, const QByteArray &sets = {}, const QByteArray &groups = {},
               const QByteArray &head = R"("schemaVersion":3)")
{
    return "{" + head + R"(,"songs":[)" + songs + R"(],"sets":[)" + sets + R"(],"groups":[)" + groups + "]}";
}

// Adds a row for a read that must succeed; the empty error column is what fromJson() tests to
// choose this path.
void reads(const char *name, const QByteArray &document, const char *pointer, const QString &expected)
{
    QTest::newRow(name) << document << QString() << QString::fromUtf8(pointer) << expected;
}

// Adds a row for a read that must throw; pointer and expected stay empty because they are never
// looked at on this path.
void fails(const char *name, const QByteArray &document, const QString &error)
{
    QTest::newRow(name) << document << error << QString() << QString();
}

// Entries written as "N:id" (note), "D:id" (divider), "A" (song entry of song A with id A) or
// "e1=A" (song entry e1 of song A).
std::vector<SetEntry> entriesFrom(const QString &layout)
{
    std::vector<SetEntry> entries;
    // SkipEmptyParts makes an empty or all-space layout give no entries, which the "from empty"
    // row relies on.
    for (const QString &token : layout.split(u' ', Qt::SkipEmptyParts)) {
        // Notes and dividers get a fixed text and no song id; layoutOf never prints the text, so
        // layouts compare only ids, types and songs.
        if (token.startsWith(u"N:"))
            entries.emplace_back(token.mid(2), SetEntryType::note, std::nullopt, QStringLiteral("note"));
        else if (token.startsWith(u"D:"))
            entries.emplace_back(token.mid(2), SetEntryType::divider, std::nullopt, QStringLiteral("divider"));
        else if (token.contains(u'='))
            entries.emplace_back(token.section(u'=', 0, 0), SetEntryType::song, token.section(u'=', 1));
        else
            entries.push_back(SetEntry::song(token));
    }
    return entries;
}

// Inverse of entriesFrom(), used to compare results as strings such as "N:n A D:d B".
QString layoutOf(const std::vector<SetEntry> &entries)
{
    QStringList tokens;
    for (const SetEntry &e : entries) {
        switch (e.type()) {
        case SetEntryType::note:
            tokens << QStringLiteral("N:") + e.id();
            break;
        case SetEntryType::divider:
            tokens << QStringLiteral("D:") + e.id();
            break;
        case SetEntryType::song:
            // A song entry whose id equals its song id prints bare. Otherwise it prints
            // "id=songId", with "?" when there is no song id, so a song entry that lost its song
            // stays visible in a comparison.
            tokens << (e.id() == e.songId() ? e.id() : e.id() + u'=' + e.songId().value_or(QStringLiteral("?")));
            break;
        }
    }
    return tokens.join(u' ');
}

// The default modifiedAt is a fixed instant rather than the clock, so songs built here compare
// equal regardless of when they were made.
Song makeSong(const QString &id, DateTime modifiedAt = DateTime::fromMicrosecondsSinceEpoch(0, true))
{
    return Song({.id = id, .title = QStringLiteral("Title ") + id, .modifiedAt = modifiedAt});
}

} // namespace

// Each *_data slot fills the rows that QTest feeds to the slot of the same name without the
// suffix.
class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void fromJson_data();
    void fromJson();
    void roundTrip();
    void setCopyWithSongIds_data();
    void setCopyWithSongIds();
    void setOverrides();
    void libraryCopyWithKeepsLists();
    void songCopyWith();
    void displayName_data();
    void displayName();
    void groupCopyWith();

private:
    // Installed as the global Clock for the whole run. songCopyWith moves it and then puts it back
    // at a fresh FakeClock's start.
    testing::FakeClock clock_;
};

void TestRecords::initTestCase()
{
    // kNow relies on this zone: in November Berlin is UTC+1, so the fake start 22:13:20Z is
    // written as local 23:13:20.000.
    qputenv("TZ", "Europe/Berlin");
    // tzset() makes the C library read the TZ just set; without it local-time conversions could
    // keep the earlier zone.
    tzset();
    // Reads that fill a missing or unreadable modifiedAt take "now" from this clock, which is what
    // produces kNow in the rows below.
    Clock::setInstance(&clock_);
}

void TestRecords::cleanupTestCase()
{
    // Clears the global pointer so nothing after the test case uses the member clock once the test
    // object is gone.
    Clock::setInstance(nullptr);
}

void TestRecords::fromJson_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("error");    // empty: the read succeeds
    QTest::addColumn<QString>("pointer");  // where to look in the document written back
    QTest::addColumn<QString>("expected"); // compact JSON there, or "absent"

    // The document as a whole.
    reads("minimal", lib(""), "",
          QStringLiteral(R"({"schemaVersion":3,"app_theme_mode":0,"song_display_theme_mode":0,"displayDefaults":)") +
              kDefaultDisplay + R"(,"songs":[],"sets":[],"groups":[]})");
    // A real 3.0 is accepted as a version and written back as the integer 3.
    reads("version as real", lib("", "", "", R"("schemaVersion":3.0)"), "/schemaVersion", "3");
    // Older versions are accepted, and writing always emits version 3.
    reads("version 1", lib("", "", "", R"("schemaVersion":1)"), "/schemaVersion", "3");
    reads("other keys ignored", lib("", "", "", R"("schemaVersion":3,"lockedSetIds":["x"])"), "/lockedSetIds",
          "absent");
    // This head has no "schemaVersion" at all; that counts as an unsupported version, not a type
    // error.
    fails("version missing", lib("", "", "", R"("x":3)"), kUnsupported);
    fails("version 4", lib("", "", "", R"("schemaVersion":4)"), kUnsupported);
    fails("version 0", lib("", "", "", R"("schemaVersion":0)"), kUnsupported);
    // 3.0 is accepted but 2.5 is not, so a real version must be whole; text and booleans are
    // rejected as well.
    fails("version 2.5", lib("", "", "", R"("schemaVersion":2.5)"), kUnsupported);
    fails("version as text", lib("", "", "", R"("schemaVersion":"3")"), kUnsupported);
    fails("version true", lib("", "", "", R"("schemaVersion":true)"), kUnsupported);
    // A root that is not an object fails with a type error before any version check.
    fails("not an object", "[]", kTypeError);
    // Each of the three lists must be present and be an array; missing, null or an object all
    // fail.
    fails("songs missing", R"({"schemaVersion":3,"sets":[],"groups":[]})", kTypeError);
    fails("sets null", R"({"schemaVersion":3,"songs":[],"sets":null,"groups":[]})", kTypeError);
    fails("groups an object", R"({"schemaVersion":3,"songs":[],"sets":[],"groups":{}})", kTypeError);
    // lib("1") puts a bare number into the songs array.
    fails("song not an object", lib("1"), kTypeError);

    // Theme modes, language, display defaults.
    reads("theme mode missing", lib(""), "/app_theme_mode", "0");
    // Theme modes are clamped into 0..2 on read: 7 gives 2, and -1, null or a missing key give 0.
    reads("theme mode above", lib("", "", "", R"("schemaVersion":3,"app_theme_mode":7)"), "/app_theme_mode", "2");
    reads("theme mode below", lib("", "", "", R"("schemaVersion":3,"app_theme_mode":-1)"), "/app_theme_mode", "0");
    reads("theme mode null", lib("", "", "", R"("schemaVersion":3,"app_theme_mode":null)"), "/app_theme_mode", "0");
    reads("song theme above", lib("", "", "", R"("schemaVersion":3,"song_display_theme_mode":5)"),
          "/song_display_theme_mode", "2");
    // Unlike the schema version, a theme mode may not be real even when whole: 1.0 fails just like
    // 1.5.
    fails("theme mode real", lib("", "", "", R"("schemaVersion":3,"app_theme_mode":1.5)"), kTypeError);
    fails("theme mode whole real", lib("", "", "", R"("schemaVersion":3,"app_theme_mode":1.0)"), kTypeError);
    fails("theme mode text", lib("", "", "", R"("schemaVersion":3,"song_display_theme_mode":"1")"), kTypeError);
    reads("language", lib("", "", "", R"("schemaVersion":3,"language":"de")"), "/language", "\"de\"");
    // A language that is not a string, or is empty, is dropped, so the key is absent on write
    // rather than failing the read.
    reads("language number", lib("", "", "", R"("schemaVersion":3,"language":5)"), "/language", "absent");
    reads("language empty", lib("", "", "", R"("schemaVersion":3,"language":"")"), "/language", "absent");
    // A displayDefaults value that is not an object falls back to the defaults. A wrong type
    // inside the object still fails the read (next rows).
    reads("defaults not an object", lib("", "", "", R"("schemaVersion":3,"displayDefaults":"x")"), "/displayDefaults",
          kDefaultDisplay);
    // The integer 20 comes back as the real 20.0, because compact text compares the number format
    // too.
    reads("defaults read", lib("", "", "", R"("schemaVersion":3,"displayDefaults":{"songs_font_size":20})"),
          "/displayDefaults/songs_font_size", "20.0");
    fails("defaults wrong type inside",
          lib("", "", "", R"("schemaVersion":3,"displayDefaults":{"songs_font_size":"20"})"), kTypeError);

    // Songs.
    reads("song defaults", lib(song("a")), "/songs/0",
          QStringLiteral(R"({"id":"a","title":"T","artist":"","key":"","bpm":0,"durationSeconds":0,"category":"",)"
                         R"("content":"","favorite":false,"display":)") +
              kDefaultDisplay + R"(,"modifiedAt":)" + kNow + "}");
    // The song rows vary one optional field at a time on top of song("a").
    reads("favorite", lib(song("a", R"(,"favorite":true)")), "/songs/0/favorite", "true");
    // null counts as absent: favorite becomes false and media is left out on write.
    reads("favorite null", lib(song("a", R"(,"favorite":null)")), "/songs/0/favorite", "false");
    reads("media", lib(song("a", R"(,"media":"ab.pdf")")), "/songs/0/media", "\"ab.pdf\"");
    reads("media null", lib(song("a", R"(,"media":null)")), "/songs/0/media", "absent");
    reads("display null", lib(song("a", R"(,"display":null)")), "/songs/0/display", kDefaultDisplay);
    reads("display read", lib(song("a", R"(,"display":{"songs_key_bold":1})")), "/songs/0/display/songs_key_bold", "1");
    // 4294967296 is 2^32 and is kept exactly, so bpm must be read and stored wider than 32 bits.
    reads("bpm beyond 32 bits", lib(song("a", R"(,"bpm":4294967296)")), "/songs/0/bpm", "4294967296");
    // A UTC time keeps its microseconds and its Z on write.
    reads("time utc micros", lib(song("a", R"(,"modifiedAt":"2024-01-31T10:20:30.123456Z")")), "/songs/0/modifiedAt",
          "\"2024-01-31T10:20:30.123456Z\"");
    // An offset is converted to UTC: 10:20:30 at +01:00 becomes 09:20:30Z, written with
    // milliseconds.
    reads("time offset", lib(song("a", R"(,"modifiedAt":"2024-01-31T10:20:30+01:00")")), "/songs/0/modifiedAt",
          "\"2024-01-31T09:20:30.000Z\"");
    // A time with no zone stays local and is written without Z; a space in place of the T is
    // accepted.
    reads("time local", lib(song("a", R"(,"modifiedAt":"2024-01-31 10:20:30")")), "/songs/0/modifiedAt",
          "\"2024-01-31T10:20:30.000\"");
    // A number is expected to read as the date 2024-01-31 at local midnight.
    reads("time as number", lib(song("a", R"(,"modifiedAt":20240131)")), "/songs/0/modifiedAt",
          "\"2024-01-31T00:00:00.000\"");
    // Unreadable or null times are replaced by the clock's now rather than failing the read.
    reads("time unreadable", lib(song("a", R"(,"modifiedAt":"yesterday")")), "/songs/0/modifiedAt", kNow);
    reads("time null", lib(song("a", R"(,"modifiedAt":null)")), "/songs/0/modifiedAt", kNow);
    fails("title missing",
          lib(R"({"id":"a","artist":"","key":"","bpm":0,"durationSeconds":0,"category":"",)"
              R"("content":""})"),
          kTypeError);
    // replace() swaps one exact key-value text in song("a"), so each row changes a single field to
    // a wrong type.
    fails("id null", lib(song("a").replace(R"("id":"a")", R"("id":null)")), kTypeError);
    // bpm must be an integer; 120.0 fails even though it is whole.
    fails("bpm real", lib(song("a").replace(R"("bpm":0)", R"("bpm":120.0)")), kTypeError);
    fails("bpm text", lib(song("a").replace(R"("bpm":0)", R"("bpm":"120")")), kTypeError);
    fails("content number", lib(song("a").replace(R"("content":"")", R"("content":1)")), kTypeError);
    fails("favorite number", lib(song("a", R"(,"favorite":1)")), kTypeError);
    fails("media number", lib(song("a", R"(,"media":5)")), kTypeError);
    fails("display text", lib(song("a", R"(,"display":"big")")), kTypeError);
    fails("display array", lib(song("a", R"(,"display":[])")), kTypeError);

    // Sets and entries.
    const QByteArray ab = song("a") + "," + song("b");
    // With only songIds, one song entry is made per id, and the entry id equals the song id.
    // Missing description, date and songSettings are written empty, and the colour is written with
    // its default.
    reads("set from song ids", lib(ab, R"({"id":"s","name":"N","songIds":["a","b"]})"), "/sets/0",
          R"({"id":"s","name":"N","description":"","date":"","songIds":["a","b"],"entries":[)"
          R"({"id":"a","type":"song","songId":"a"},{"id":"b","type":"song","songId":"b"}],)"
          R"("color":4282031103,"songSettings":{}})");
    // When entries are given, songIds is not read; the written songIds come from the song entries,
    // and a lone note gives [].
    reads("entries win over song ids",
          lib(ab, R"({"id":"s","name":"N","songIds":["a"],"entries":[{"id":"n","type":"note","note":"Hi"}]})"),
          "/sets/0/songIds", "[]");
    // entries null counts as absent, so the set is built from songIds instead.
    reads("entries null", lib(ab, R"({"id":"s","name":"N","songIds":["b"],"entries":null})"), "/sets/0/entries",
          R"([{"id":"b","type":"song","songId":"b"}])");
    // Since entries are given, songIds is never read, so [1] is not a type error here; compare
    // "song ids hold a number" below.
    reads("song ids unused", lib(ab, R"({"id":"s","name":"N","songIds":[1],"entries":[]})"), "/sets/0/songIds", "[]");
    // A divider or note without text gets "".
    reads("note text missing", lib("", R"({"id":"s","name":"N","entries":[{"id":"d","type":"divider"}]})"),
          "/sets/0/entries/0", R"({"id":"d","type":"divider","note":""})");
    // A song entry's note text is not kept on write.
    reads("song entry text dropped",
          lib(ab, R"({"id":"s","name":"N","entries":[{"id":"a","type":"song","songId":"a","note":"x"}]})"),
          "/sets/0/entries/0", R"({"id":"a","type":"song","songId":"a"})");
    reads("description null", lib("", R"({"id":"s","name":"N","description":null})"), "/sets/0/description", "\"\"");
    reads("colour", lib("", R"({"id":"s","name":"N","color":255})"), "/sets/0/color", "255");
    // The override for b, which is not in the set, is dropped. The override for a is written as a
    // full display with only songs_key_bold changed.
    reads("override of a song outside the set",
          lib(ab, R"({"id":"s","name":"N","songIds":["a"],"songSettings":{"b":{},"a":{"songs_key_bold":1}}})"),
          "/sets/0/songSettings",
          QStringLiteral(R"({"a":)") +
              QString::fromUtf8(kDefaultDisplay)
                  .replace(QStringLiteral(R"("songs_key_bold":0)"), QStringLiteral(R"("songs_key_bold":1)")) +
              QStringLiteral("}"));
    reads("overrides null", lib(ab, R"({"id":"s","name":"N","songSettings":null})"), "/sets/0/songSettings", "{}");
    fails("song ids hold a number", lib(ab, R"({"id":"s","name":"N","songIds":["a",1]})"), kTypeError);
    fails("entry not an object", lib(ab, R"({"id":"s","name":"N","entries":["a"]})"), kTypeError);
    // The entry type must be one of the known names; an unknown or missing type is a type error.
    fails("entry type unknown", lib(ab, R"({"id":"s","name":"N","entries":[{"id":"c","type":"chorus"}]})"), kTypeError);
    fails("entry type missing", lib(ab, R"({"id":"s","name":"N","entries":[{"id":"c"}]})"), kTypeError);
    fails("entry song id number", lib(ab, R"({"id":"s","name":"N","entries":[{"id":"c","type":"song","songId":1}]})"),
          kTypeError);
    // Set and folder colours must be integers; a whole real fails.
    fails("set colour real", lib("", R"({"id":"s","name":"N","color":1.0})"), kTypeError);
    fails("set name missing", lib("", R"({"id":"s"})"), kTypeError);
    fails("overrides text", lib(ab, R"({"id":"s","name":"N","songSettings":"x"})"), kTypeError);
    fails("override not an object", lib(ab, R"({"id":"s","name":"N","songIds":["a"],"songSettings":{"a":5}})"),
          kTypeError);

    // Folders, and folding "groupId" of older documents.
    const QByteArray sets = R"({"id":"s1","name":"1","groupId":"g"},{"id":"s2","name":"2"},)"
                            R"({"id":"s3","name":"3","groupId":"g"},{"id":"s4","name":"4","groupId":"h"},)"
                            R"({"id":"s5","name":"5","groupId":5})";
    reads("folder defaults", lib("", "", R"({"id":"g","name":"G"})"), "/groups/0",
          R"({"id":"g","name":"G","color":4282031103,"setIds":[]})");
    // Before version 3, a set's "groupId" adds the set to that folder. The listed s2 stays first,
    // then s1 and s3 follow in set order. s4 names no existing folder and s5's groupId is a
    // number, and neither fails the read.
    reads("version 2 folds group ids",
          lib("", sets, R"({"id":"g","name":"G","setIds":["s2"]})", R"("schemaVersion":2)"), "/groups/0/setIds",
          R"(["s2","s1","s3"])");
    reads("version 1 folds group ids", lib("", sets, R"({"id":"g","name":"G"})", R"("schemaVersion":1)"),
          "/groups/0/setIds", R"(["s1","s3"])");
    // Before version 3 duplicates are folded: s3 s2 s3 keeps s3 s2, and s1 is appended while s3,
    // already listed, is not added again.
    reads("version 2 lists once",
          lib("", sets, R"({"id":"g","name":"G","setIds":["s3","s2","s3"]})", R"("schemaVersion":2)"),
          "/groups/0/setIds", R"(["s3","s2","s1"])");
    // Version 3 ignores "groupId" entirely, so s1 and s3 are not added.
    reads("version 3 ignores group ids", lib("", sets, R"({"id":"g","name":"G","setIds":["s2"]})"), "/groups/0/setIds",
          R"(["s2"])");
    // In version 3 a set listed twice is an invalid relationship rather than being folded.
    fails("version 3 lists twice", lib("", sets, R"({"id":"g","name":"G","setIds":["s2","s2"]})"), kInvalid);
    // Even after folding the duplicate x, a folder naming an unknown set is invalid.
    fails("version 2 unknown set", lib("", sets, R"({"id":"g","name":"G","setIds":["x","x"]})", R"("schemaVersion":2)"),
          kInvalid);
    fails("folder set ids hold a number", lib("", sets, R"({"id":"g","name":"G","setIds":[1]})"), kTypeError);
    fails("folder colour real", lib("", "", R"({"id":"g","name":"G","color":2.0})"), kTypeError);

    // Relationships, and which failure wins.
    fails("duplicate songs", lib(ab + "," + song("a")), kInvalid);
    fails("duplicate sets", lib("", R"({"id":"s","name":"1"},{"id":"s","name":"2"})"), kInvalid);
    fails("duplicate folders", lib("", "", R"({"id":"g","name":"1"},{"id":"g","name":"2"})"), kInvalid);
    // Every set a folder lists must exist.
    fails("folder names no set", lib("", "", R"({"id":"g","name":"G","setIds":["s"]})"), kInvalid);
    fails("duplicate entry ids",
          lib("", R"({"id":"s","name":"N","entries":[{"id":"n","type":"note"},{"id":"n","type":"divider"}]})"),
          kInvalid);
    // A song entry needs a song id, that song must exist, and one set may hold the same song only
    // once.
    fails("song entry without song", lib(ab, R"({"id":"s","name":"N","entries":[{"id":"e","type":"song"}]})"),
          kInvalid);
    fails("song entry names no song", lib(ab, R"({"id":"s","name":"N","songIds":["c"]})"), kInvalid);
    fails("same song twice",
          lib(ab, R"({"id":"s","name":"N","entries":[{"id":"e1","type":"song","songId":"a"},)"
                  R"({"id":"e2","type":"song","songId":"a"}]})"),
          kInvalid);
    // These three rows fix which failure wins: the version check runs before the shape checks, and
    // the shape checks run before the relationship checks.
    fails("version before shape", lib("1", "", "", R"("schemaVersion":9)"), kUnsupported);
    fails("version before relationships", lib(ab + "," + song("a"), "", "", R"("schemaVersion":9)"), kUnsupported);
    fails("shape before relationships", lib(ab + "," + song("a"), "", R"({"id":"g","name":"G","setIds":[1]})"),
          kTypeError);
}

void TestRecords::fromJson()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, error);
    QFETCH(QString, pointer);
    QFETCH(QString, expected);

    // Rows in the table are plain JSON, so a parse error here means the row itself is broken, not
    // the reader.
    const Json input = json::parse(document);
    // A non-empty error means the read must throw; each catch checks that the thrown kind matches
    // what the row names.
    if (!error.isEmpty()) {
        try {
            Library::fromJson(input);
            // Reached only when fromJson() returned normally on a row that expects a failure.
            QFAIL("the read succeeded");
        } catch (const FormatError &e) {
            // A FormatError is compared by its message, such as kUnsupported or kInvalid.
            QCOMPARE(e.message(), error);
        } catch (const TypeError &) {
            QCOMPARE(kTypeError, error);
        }
        return;
    }
    // Success rows check the written form, not the Library, so defaults, clamping and dropped keys
    // all show up in the compared text.
    const Json written = Library::fromJson(input).toJson();
    // The empty pointer "" addresses the whole document, as the "minimal" row uses.
    const Json::json_pointer at(pointer.toStdString());
    if (expected == u"absent") {
        QVERIFY(!written.contains(at));
        return;
    }
    QVERIFY(written.contains(at));
    // Compared as compact text, so key order and number format (20.0 against 20) must match
    // exactly.
    QCOMPARE(json::writeCompact(written.at(at)), expected);
}

void TestRecords::roundTrip()
{
    // Sets many display fields away from their defaults, so a field lost in the round trip breaks
    // the equality below.
    const SongDisplay styled = SongDisplay().copyWith({.transposeKey = QStringLiteral("B♭"),
                                                       .fontSize = 17.5,
                                                       .lineHeight = 1.25,
                                                       .fontFamily = 3,
                                                       .chordColor = 2,
                                                       .chordBackground = 7,
                                                       .bold = true,
                                                       .nashville = true,
                                                       .nashvilleNotation = 2});
    // These are written out as given (checked below) and only clamped when read back, giving the
    // values in clamped.
    const SongDisplay outOfRange = SongDisplay().copyWith({.fontSize = 60, .lineHeight = 0.5, .chordColor = 9});
    const SongDisplay clamped = SongDisplay().copyWith({.fontSize = 40, .lineHeight = 0.8, .chordColor = 5});
    // The phone's own preview choices travel only through JSON.
    const SongDisplay phoneDefaults =
        SongDisplay::fromJson(json::parse(QByteArray(R"({"preview_dark":false,"hide_lyrics":true})")));

    // The title and content mix a character outside the BMP, quotes, CR LF and a tab, so escaping
    // and UTF-16 handling are exercised.
    const Song first({.id = QStringLiteral("song-1"),
                      .title = QString::fromUtf16(u"Ölé \U0001F3B8 \"quoted\""),
                      .artist = QStringLiteral("Ünïcödé"),
                      .key = QStringLiteral("F#m"),
                      .category = QStringLiteral("Hymns"),
                      .content = QString::fromUtf16(u"{title: X}\n[Am]Line \U0001D11E\r\n\ttab"),
                      .media = QStringLiteral("ab12.pdf"),
                      .bpm = 120,
                      .durationSeconds = 245,
                      .modifiedAt = DateTime::fromFields(2024, 5, 1, 19, 30, 0, 123, 456),
                      .favorite = true,
                      .display = styled});
    // Only the display differs between the written song and the expected song, so the clamping is
    // the only difference the round trip may introduce.
    auto second = [&](const SongDisplay &display) {
        return Song({.id = QStringLiteral("song-2"),
                     .title = QStringLiteral("Second"),
                     .modifiedAt = DateTime::fromFields(2024, 1, 31, 10, 20, 30, 5, 0, true),
                     .display = display});
    };
    // The padded name checks that names are stored without trimming.
    const Setlist set({.id = QStringLiteral("set-1"),
                       .name = QStringLiteral("  Gig  "),
                       .description = QStringLiteral("Notes"),
                       .date = QStringLiteral("2024-05-01T00:00:00.000"),
                       .color = 0xFF000000,
                       .entries = entriesFrom(QStringLiteral("N:n1 song-1 D:d1 song-2")),
                       .songSettings = {{QStringLiteral("song-2"), styled}}});
    const SetGroup group(QStringLiteral("g"), QStringLiteral("Folder"), 0x12345678, {QStringLiteral("set-1")});
    // The theme modes 2 and 1 are in range, so the head text checked next shows them unchanged.
    const Library library({first, second(outOfRange)}, {set}, {group}, 2, 1, QStringLiteral("pt_BR"), phoneDefaults);

    const QByteArray text = json::writeCompactUtf8(library.toJson());
    // Checks both the head values and their key order: schemaVersion, then the theme modes, then
    // language.
    QVERIFY(
        text.startsWith(R"({"schemaVersion":3,"app_theme_mode":2,"song_display_theme_mode":1,"language":"pt_BR",)"));
    // A local time keeps its microseconds and has no Z.
    QVERIFY(text.contains(R"("modifiedAt":"2024-05-01T19:30:00.123456")"));
    QVERIFY(text.contains(R"("modifiedAt":"2024-01-31T10:20:30.005Z")"));
    QVERIFY(text.contains(R"("songs_font_size":60.0,"songs_line_height":0.5)"));

    const Library back = Library::fromJson(json::parse(text));
    const Library expected({first, second(clamped)}, {set}, {group}, 2, 1, QStringLiteral("pt_BR"), phoneDefaults);
    // The library read back must equal the one built with the clamped display, not the one that
    // was written.
    QVERIFY(back == expected);
    // Whether a time is UTC or local survives the round trip, since equality alone may not show
    // it.
    QVERIFY(back.songs()[1].modifiedAt().isUtc());
    QVERIFY(!back.songs()[0].modifiedAt().isUtc());
    QCOMPARE(back.songs()[0].title(), first.title());
    // These preview flags come only from the JSON of phoneDefaults, so they are checked after the
    // round trip.
    QCOMPARE(back.songDefaults().hideLyrics(), true);
    QCOMPARE(back.songDefaults().previewFollowAppTheme(), false);
    // Writing what was read gives the same text, apart from the clamped values.
    QCOMPARE(json::writeCompactUtf8(back.toJson()), json::writeCompactUtf8(expected.toJson()));
}

void TestRecords::setCopyWithSongIds_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QStringList>("songIds");
    QTest::addColumn<QString>("expected");

    // Rows for copyWith({.songIds}). Songs no longer listed are removed, notes and dividers stay
    // where they were, and kept songs refill the remaining song slots in the new order. New songs
    // are appended at the end. For example, N:n A D:d B with B C drops A, keeps B in its slot
    // after D:d, and appends C.
    QTest::newRow("replace a song") << "N:n A D:d B" << QStringList{"B", "C"} << "N:n D:d B C";
    QTest::newRow("no songs left") << "N:n A D:d B" << QStringList{} << "N:n D:d";
    QTest::newRow("reorder keeps places") << "N:n A D:d B" << QStringList{"B", "A"} << "N:n B D:d A";
    QTest::newRow("append") << "A N:n" << QStringList{"A", "C"} << "A N:n C";
    QTest::newRow("remove before a divider") << "N:n A D:d B" << QStringList{"B"} << "N:n D:d B";
    QTest::newRow("remove middle") << "A D:d B C" << QStringList{"A", "C"} << "A D:d C";
    // Rebuilt song entries take the song id as their entry id, so e1=A becomes A.
    QTest::newRow("entry ids become song ids") << "e1=A N:n" << QStringList{"A"} << "A N:n";
    // Only one entry is kept per song, and the later e2=A disappears; repeated ids in the given
    // list are also kept once.
    QTest::newRow("repeated song entries") << "e1=A D:d e2=A" << QStringList{"A"} << "A D:d";
    QTest::newRow("repeated ids") << "A" << QStringList{"A", "B", "B"} << "A B";
    QTest::newRow("from empty") << "" << QStringList{"A", "B"} << "A B";
}

void TestRecords::setCopyWithSongIds()
{
    QFETCH(QString, entries);
    QFETCH(QStringList, songIds);
    QFETCH(QString, expected);

    const Setlist set(
        {.id = QStringLiteral("s"), .name = QStringLiteral("Set"), .color = 42, .entries = entriesFrom(entries)});
    // Only songIds is given; every other field must come from set.
    const Setlist copy = set.copyWith({.songIds = songIds});
    QCOMPARE(layoutOf(copy.entries()), expected);
    QCOMPARE(copy.id(), set.id());
    QCOMPARE(copy.color(), qint64(42));
    // Given entries win over song ids.
    QCOMPARE(layoutOf(set.copyWith({.entries = entriesFrom(QStringLiteral("D:x")), .songIds = songIds}).entries()),
             QStringLiteral("D:x"));
}

void TestRecords::setOverrides()
{
    const SongDisplay bold = SongDisplay().copyWith({.bold = true});
    const SongDisplay italic = SongDisplay().copyWith({.italic = true});
    // The pairs include x, which is not in the set, and b twice, so both the filtering and the
    // replacement rule are exercised.
    const Setlist set({.id = QStringLiteral("s"),
                       .name = QStringLiteral("Set"),
                       .songIds = {QStringLiteral("a"), QStringLiteral("b")},
                       .songSettings = {{QStringLiteral("b"), bold},
                                        {QStringLiteral("x"), bold},
                                        {QStringLiteral("a"), bold},
                                        {QStringLiteral("b"), italic}}});
    // Only songs of the set; a later pair replaces an earlier one in its place.
    QCOMPARE(set.songSettings().size(), std::size_t(2));
    // b keeps the first place, where its earlier pair stood, but takes italic from the later pair.
    QCOMPARE(set.songSettings()[0].first, QStringLiteral("b"));
    QVERIFY(set.songSettings()[0].second == italic);
    QVERIFY(set.songSetting(QStringLiteral("a")) == bold);
    // x is not a song of the set, so its pair is dropped at construction.
    QVERIFY(!set.songSetting(QStringLiteral("x")));
    QCOMPARE(set.songIds(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));

    // A song that leaves the set takes its override along.
    const Setlist fewer = set.copyWith({.songIds = QStringList{QStringLiteral("a")}});
    QVERIFY(!fewer.songSetting(QStringLiteral("b")));
    QVERIFY(fewer.songSetting(QStringLiteral("a")) == bold);
    // Given overrides replace the old ones, filtered the same way.
    const Setlist replaced = set.copyWith({.songSettings = SongSettings{{QStringLiteral("x"), italic}}});
    // x is the only override given and is not in the set, so filtering leaves nothing.
    QVERIFY(replaced.songSettings().empty());
}

void TestRecords::libraryCopyWithKeepsLists()
{
    const SongDisplay defaults = SongDisplay().copyWith({.fontSize = 20});
    const Library library({makeSong(QStringLiteral("a"))},
                          {Setlist({.id = QStringLiteral("s"), .name = QStringLiteral("S")})},
                          {SetGroup(QStringLiteral("g"), QStringLiteral("G"))}, 0, 0, QString(), defaults);

    const Library language = library.copyWith({.language = QStringLiteral("de")});
    QCOMPARE(language.language(), QStringLiteral("de"));
    // Copying only the language keeps the very same shared song, set and folder lists, not copies
    // of them.
    QCOMPARE(language.sharedSongs(), library.sharedSongs());
    QCOMPARE(language.sharedSets(), library.sharedSets());
    QCOMPARE(language.sharedGroups(), library.sharedGroups());
    QVERIFY(language.songDefaults() == defaults);

    // Theme modes are taken as given.
    const Library themed = library.copyWith({.appThemeMode = 7, .songDisplayThemeMode = -1});
    QCOMPARE(themed.appThemeMode(), 7);
    QCOMPARE(themed.songDisplayThemeMode(), -1);
    QCOMPARE(themed.sharedSongs(), library.sharedSongs());

    // A given list replaces the old one, even when empty; the others stay the same objects.
    const Library noSongs = library.copyWith({.songs = std::vector<Song>{}});
    QVERIFY(noSongs.songs().empty());
    // An empty list replaces the old one as a new shared object, while the original library still
    // holds its one song.
    QVERIFY(noSongs.sharedSongs() != library.sharedSongs());
    QCOMPARE(noSongs.sharedSets(), library.sharedSets());
    QCOMPARE(noSongs.sharedGroups(), library.sharedGroups());
    QCOMPARE(library.songs().size(), std::size_t(1));

    // Sets and folders can be replaced together while the songs list stays shared.
    const Library setsAndGroups = library.copyWith({.sets = std::vector<Setlist>{}, .groups = std::vector<SetGroup>{}});
    QCOMPARE(setsAndGroups.sharedSongs(), library.sharedSongs());
    QVERIFY(setsAndGroups.sharedSets() != library.sharedSets());
    QVERIFY(setsAndGroups.groups().empty());
}

void TestRecords::songCopyWith()
{
    const Song song({.id = QStringLiteral("a"),
                     .title = QStringLiteral("Old"),
                     .artist = QStringLiteral("Artist"),
                     .key = QStringLiteral("C"),
                     .category = QStringLiteral("Cat"),
                     .content = QStringLiteral("text"),
                     .media = QStringLiteral("m.pdf"),
                     .bpm = 90,
                     .durationSeconds = 200,
                     .modifiedAt = DateTime::fromMicrosecondsSinceEpoch(0, true),
                     .favorite = true});
    // The clock is moved so the renewed time can be told apart from both the song's old time and
    // kNow.
    clock_.set(DateTime::fromMicrosecondsSinceEpoch(1710000000000001, true));

    // Without arguments only the time is renewed, in local time.
    const Song touched = song.copyWith();
    QVERIFY(touched.modifiedAt().isIdentical(DateTime::fromMicrosecondsSinceEpoch(1710000000000001, false)));
    // Everything except modifiedAt stays as it was, so the copy equals the original rebuilt with
    // the new time.
    QVERIFY(touched == Song({.id = QStringLiteral("a"),
                             .title = QStringLiteral("Old"),
                             .artist = QStringLiteral("Artist"),
                             .key = QStringLiteral("C"),
                             .category = QStringLiteral("Cat"),
                             .content = QStringLiteral("text"),
                             .media = QStringLiteral("m.pdf"),
                             .bpm = 90,
                             .durationSeconds = 200,
                             .modifiedAt = touched.modifiedAt(),
                             .favorite = true}));

    const SongDisplay display = SongDisplay().copyWith({.chordColor = 3});
    // An empty content replaces the old text rather than counting as not given, while media, which
    // is not given, stays the same.
    const Song edited = song.copyWith({.title = QStringLiteral("New"), .content = QString(), .display = display});
    QCOMPARE(edited.title(), QStringLiteral("New"));
    QCOMPARE(edited.artist(), QStringLiteral("Artist"));
    QCOMPARE(edited.content(), QString());
    QVERIFY(edited.display() == display);
    QCOMPARE(edited.media(), std::optional<QString>(QStringLiteral("m.pdf")));
    // Puts the clock back at a fresh FakeClock's start so any later read that fills in now still
    // yields kNow.
    clock_.set(testing::FakeClock().now());
}

void TestRecords::displayName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("expected");
    // A blank name falls back to the date part before the T; with no date the given fallback text
    // is used.
    QTest::newRow("blank name, date") << "   "
                                      << "2024-05-01T19:30:00.000"
                                      << "2024-05-01";
    QTest::newRow("blank name, no date") << " "
                                         << ""
                                         << "Untitled set";
    QTest::newRow("empty name, date without time") << ""
                                                   << "2024-05-01"
                                                   << "2024-05-01";
    // The no-break space and the ideographic space count as blank too.
    QTest::newRow("no-break space is blank") << QStringLiteral("\u00A0\u3000") << "2024-05-01T00:00"
                                             << "2024-05-01";
    // A non-blank name is returned as stored, with its spaces.
    QTest::newRow("name kept with blanks") << " Gig "
                                           << "2024-05-01T19:30:00.000"
                                           << " Gig ";
}

void TestRecords::displayName()
{
    QFETCH(QString, name);
    QFETCH(QString, date);
    QFETCH(QString, expected);
    // The set is built with only id, name and date; the other fields keep their defaults.
    const Setlist set({.id = QStringLiteral("s"), .name = name, .date = date});
    QCOMPARE(set.displayName(QStringLiteral("Untitled set")), expected);
}

void TestRecords::groupCopyWith()
{
    const SetGroup group(QStringLiteral("g"), QStringLiteral("Folder"), 7, {QStringLiteral("a")});
    // The first argument replaces the set id list, and the name and colour stay the same.
    const SetGroup moved = group.copyWith({QStringLiteral("b"), QStringLiteral("a")});
    QVERIFY(moved ==
            SetGroup(QStringLiteral("g"), QStringLiteral("Folder"), 7, {QStringLiteral("b"), QStringLiteral("a")}));
    // Passing {} as the set ids empties the list rather than keeping it, while the second argument
    // renames the folder.
    const SetGroup renamed = group.copyWith({}, QStringLiteral("New"));
    QVERIFY(renamed == SetGroup(QStringLiteral("g"), QStringLiteral("New"), 7, {}));
}

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
