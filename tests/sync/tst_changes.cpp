/*
 * Tests how a list of row changes is worked out between two library JSON documents
 * (libraryChanges), written in wire form (encodeLinkChanges), and applied back onto a base
 * (desiredFromLinkChanges). Small helpers build libraries of songs, sets and folders ("groups").
 * Table-driven slots compare the encoded text and the applied outcome with literal expectations,
 * and they check refusals through the message text that errorOf returns. A seeded Generator makes
 * random libraries and edits for a round-trip property. Applying the changes from A to B onto A
 * must give B in record form with A's modification times, and after that no further change may
 * remain.
 */
#include "common/errors.h"
#include "common/json.h"
#include "sync/library_codec.h"
#include "sync/link_changes.h"
#include "sync_test_data.h"

#include <QTest>

#include <algorithm>
#include <random>

using namespace stagora;
using namespace stagora::testing;

namespace {

// Sixty-four lowercase hex digits; with ".pdf" or ".png" appended they form the media value of a
// song.
const char *const kMediaHex = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// Builds a song from a fixed template and sets only id, title and modifiedAt, so two songs differ
// only where a test makes them differ.
Json song(const std::string &id, const std::string &title = "T")
{
    Json s = parseJson(R"({"id":"","title":"","artist":"Band","key":"C","bpm":120,"durationSeconds":180,)"
                       R"("category":"Pop","content":"[C]la","favorite":true,)"
                       R"("display":{"songs_font_size":16.0,"songs_line_height":1.0},)"
                       R"("modifiedAt":"2024-01-02T03:04:05.000Z"})");
    s["id"] = id;
    s["title"] = title;
    // Appending "-" and the id gives every song its own modification time, so expectedResult and
    // the round-trip checks can tell whose time survived.
    s["modifiedAt"] = "2024-01-02T03:04:05.000Z-" + id;
    return s;
}

// The entry id simply repeats the song id. The change keys in changeLists name song entries as
// set/song/songId, for example P/song/B.
Json songEntry(const std::string &songId)
{
    Json e = Json::object();
    e["id"] = songId;
    e["type"] = "song";
    e["songId"] = songId;
    return e;
}

// A set named "Gig" with one song entry for each id, kept in the given order; an empty list gives
// no entries.
Json set(const std::string &id, const std::vector<std::string> &songIds)
{
    Json s = parseJson(R"({"id":"","name":"Gig","description":"","date":"","entries":[],"songSettings":{}})");
    s["id"] = id;
    for (const std::string &songId : songIds)
        s["entries"].push_back(songEntry(songId));
    return s;
}

// Takes its vectors by value so the elements can be moved into the schemaVersion 3 skeleton
// without touching the caller's copies.
Json library(std::vector<Json> songs, std::vector<Json> sets = {}, std::vector<Json> groups = {})
{
    Json l = parseJson(R"({"schemaVersion":3,"songs":[],"sets":[],"groups":[]})");
    for (Json &s : songs)
        l["songs"].push_back(std::move(s));
    for (Json &s : sets)
        l["sets"].push_back(std::move(s));
    for (Json &g : groups)
        l["groups"].push_back(std::move(g));
    return l;
}

// Runs the whole sender side (diff, then encode) and returns text, so rows can compare against
// literal wire lists.
QString changesText(const Json &before, const Json &after)
{
    return text(encodeLinkChanges(libraryChanges(before, after)));
}

// fromRecords(records(b)) with the modification times that a's songs had.
Json expectedResult(const Json &a, const Json &b)
{
    // The round trip through records normalises b to what the tables hold. For example, fields
    // outside the tables drop to defaults, such as bpm becoming 0 in
    // emptyListGivesTheBaseInRecordForm.
    Json expected = LibraryCodec::fromRecords(LibraryCodec::records(b));
    // For each song that a also has with a non-null modifiedAt, a's time replaces the result's.
    // Songs new in b, or without a time in a, keep whatever fromRecords gave them.
    for (Json &s : expected["songs"]) {
        for (const Json &old : a["songs"]) {
            if (old["id"] == s["id"] && old.contains("modifiedAt") && !old["modifiedAt"].is_null())
                s["modifiedAt"] = old["modifiedAt"];
        }
    }
    return expected;
}

// Random libraries and edits of them, for the round-trip property. Folders and memberships keep
// the relative order of those that stay and gain new ones at the end: they have no order index,
// so a change list cannot carry their reordering.
class Generator {
public:
    // A fixed seed makes every library() and edit() sequence reproducible. The id counter runs
    // across all calls on one generator, so a new item never reuses an earlier id.
    explicit Generator(unsigned seed) : random_(seed) {}

    // Songs come first so that sets can refer to them, and sets come before folders so that
    // memberships can refer to sets. The counts are 0–8 songs, 0–4 sets and 0–3 folders.
    Json library()
    {
        Json l = stagora::testing::parseJson(R"({"schemaVersion":3,"songs":[],"sets":[],"groups":[]})");
        for (int i = 0, n = pick(8); i < n; ++i)
            l["songs"].push_back(newSong());
        for (int i = 0, n = pick(4); i < n; ++i)
            l["sets"].push_back(newSet(l));
        for (int i = 0, n = pick(3); i < n; ++i)
            l["groups"].push_back(newGroup(l));
        return l;
    }

    // Deletes, edits, adds and reorders songs, sets and entries; deletes, renames and adds folders
    // and memberships.
    Json edit(Json l)
    {
        Json &songs = l["songs"];
        // Each song survives with a chance of three in four. Songs erased here make the entry
        // filtering below necessary.
        eraseSome(songs);
        for (Json &s : songs) {
            if (chance(3))
                s["title"] = word();
            if (chance(4))
                s["display"] = display();
            if (chance(6))
                s["media"] = std::string(kMediaHex) + ".png";
        }
        // New songs go in before shuffling, so they can land anywhere in the order.
        for (int i = 0, n = pick(3); i < n; ++i)
            songs.push_back(newSong());
        // Songs can be reordered freely because their order is carried by an order index in the
        // tables.
        shuffle(songs);

        // Collected after the song edits, so that entries pointing at erased songs can be found
        // and new entries can point at newly added songs.
        std::vector<std::string> songIds = idsOf(songs);
        Json &sets = l["sets"];
        eraseSome(sets);
        for (Json &s : sets) {
            Json entries = Json::array();
            for (Json &e : s["entries"]) {
                // A song entry whose song is gone must go too. Otherwise applying the changes
                // would meet an entry that refers to an unknown song, which applying_data shows is
                // refused.
                const bool gone = e["type"] == "song" && std::find(songIds.begin(), songIds.end(),
                                                                   e["songId"].get<std::string>()) == songIds.end();
                // Surviving entries are also dropped at random, with a chance of one in five.
                if (!gone && !chance(5))
                    entries.push_back(e);
            }
            for (Json &e : entries) {
                if (e["type"] == "note" && chance(3))
                    e["note"] = word();
            }
            s["entries"] = std::move(entries);
            // addEntries never adds a second entry for a song already in the set.
            addEntries(s, songIds);
            // Entries carry their own order index, so shuffling them is a reorder that the change
            // list can express.
            if (chance(2))
                shuffle(s["entries"]);
            if (chance(3))
                s["name"] = word();
            // Rebuilt from the current entries, so no per-song setting is left for a song that has
            // left the set.
            s["songSettings"] = overrides(s);
        }
        // New sets are added after the edit loop, so they are not edited again. They draw their
        // entries from l, whose songs have already been edited.
        for (int i = 0, n = pick(2); i < n; ++i)
            sets.push_back(newSet(l));
        if (chance(2))
            shuffle(sets);

        // Taken after sets are erased and added, so memberships can only name sets that exist.
        const std::vector<std::string> setIds = idsOf(sets);
        Json &groups = l["groups"];
        eraseSome(groups);
        for (Json &g : groups) {
            // A copy, because g["setIds"] is replaced below while this list is still being
            // searched.
            const Json listed = g["setIds"];
            Json kept = Json::array();
            for (const Json &id : listed) {
                // Keeps memberships whose set still exists, in their old relative order, and drops
                // each one with a chance of one in four.
                if (std::find(setIds.begin(), setIds.end(), id.get<std::string>()) != setIds.end() && !chance(4))
                    kept.push_back(id);
            }
            // A membership that stays keeps its place, so one dropped here is not listed again.
            for (const std::string &id : setIds) {
                // Added memberships go at the end, as the class comment requires, since the change
                // list has no way to express a reordering of memberships.
                if (chance(4) && std::find(listed.begin(), listed.end(), Json(id)) == listed.end())
                    kept.push_back(id);
            }
            g["setIds"] = std::move(kept);
            if (chance(3))
                g["name"] = word();
        }
        for (int i = 0, n = pick(2); i < n; ++i)
            groups.push_back(newGroup(l));
        return l;
    }

private:
    // Returns a number from 0 to max inclusive; for example, pick(3) yields 0, 1, 2 or 3.
    int pick(int max) { return int(random_() % unsigned(max + 1)); }
    // True when the draw is divisible by oneIn, which is roughly one time in oneIn; chance(2) is
    // about a coin toss.
    bool chance(int oneIn) { return random_() % unsigned(oneIn) == 0; }
    std::string word()
    {
        // The pool includes non-ASCII texts and an empty text, so names, titles and notes exercise
        // encoding and empty values.
        static const char *const words[] = {"Blue", "Café", "Night", "日本", "Road", ""};
        return words[random_() % std::size(words)];
    }
    // Gives ids such as "s0" or "p1". One counter serves every prefix, so ids are unique across
    // all kinds within a generator.
    std::string id(const char *prefix) { return prefix + std::to_string(next_++); }
    // Uses the same seeded engine, so the shuffles repeat exactly for a given seed.
    void shuffle(Json &array) { std::shuffle(array.begin(), array.end(), random_); }

    static std::vector<std::string> idsOf(const Json &array)
    {
        std::vector<std::string> ids;
        for (const Json &item : array)
            ids.push_back(item["id"].get<std::string>());
        return ids;
    }

    // Rebuilds the array, keeping each item with a chance of three in four. Survivors keep their
    // relative order, as the class comment requires.
    void eraseSome(Json &array)
    {
        Json kept = Json::array();
        for (Json &item : array) {
            if (!chance(4))
                kept.push_back(std::move(item));
        }
        array = std::move(kept);
    }

    // Produces a random set of display values from small fixed ranges, for example songs_key_bold
    // as 0 or 1 and songs_key_color from 0 to 5.
    Json display()
    {
        static const double sizes[] = {16.0, 12.5, 20.0, 40.0};
        Json d = Json::object();
        d["songs_transpose_key"] = chance(2) ? "" : "Bb";
        // The modulus 4 matches the four entries of sizes.
        d["songs_font_size"] = sizes[random_() % 4];
        d["songs_line_height"] = chance(2) ? 1.0 : 1.25;
        d["songs_font_family"] = pick(4);
        d["songs_key_color"] = pick(5);
        d["songs_key_bold"] = pick(1);
        d["songs_nashville_notation"] = pick(3);
        return d;
    }

    Json newSong()
    {
        Json s = song(id("s"), word());
        s["display"] = display();
        // About a third of new songs get a media value.
        if (chance(3))
            s["media"] = std::string(kMediaHex) + ".pdf";
        // About a quarter of new songs have no modifiedAt, which covers the branch of
        // expectedResult where a has no time to copy.
        if (chance(4))
            s.erase("modifiedAt");
        return s;
    }

    // Adds up to three entries. A song entry is chosen only when songs exist, and it is skipped if
    // that song is already in the set. This keeps set/song/songId keys unique within a set.
    void addEntries(Json &s, const std::vector<std::string> &songIds)
    {
        for (int i = 0, n = pick(3); i < n; ++i) {
            if (chance(2) && !songIds.empty()) {
                const std::string songId = songIds[random_() % songIds.size()];
                const bool present = std::any_of(s["entries"].begin(), s["entries"].end(), [&](const Json &e) {
                    return e["type"] == "song" && e["songId"] == songId;
                });
                if (!present)
                    s["entries"].push_back(songEntry(songId));
            } else {
                Json e = Json::object();
                // Notes and dividers get fresh "e" ids, because unlike song entries their key uses
                // the entry id.
                e["id"] = id("e");
                e["type"] = chance(2) ? "note" : "divider";
                // Dividers receive note text as well.
                e["note"] = word();
                s["entries"].push_back(std::move(e));
            }
        }
    }

    // About a third of the song entries get per-song display settings, keyed by the song's id.
    Json overrides(const Json &s)
    {
        Json settings = Json::object();
        for (const Json &e : s["entries"]) {
            if (e["type"] == "song" && chance(3))
                settings[e["songId"].get<std::string>()] = display();
        }
        return settings;
    }

    // Starts from an empty set with a fresh "p" id and a random name, then fills it from the songs
    // currently in l.
    Json newSet(const Json &l)
    {
        Json s = set(id("p"), {});
        s["name"] = word();
        addEntries(s, idsOf(l["songs"]));
        s["songSettings"] = overrides(s);
        return s;
    }

    // Each existing set joins the new folder with a chance of one half, in the order the sets are
    // listed.
    Json newGroup(const Json &l)
    {
        Json g = Json::object();
        g["id"] = id("g");
        g["name"] = word();
        g["setIds"] = Json::array();
        for (const std::string &setId : idsOf(l["sets"])) {
            if (chance(2))
                g["setIds"].push_back(setId);
        }
        return g;
    }

    std::mt19937 random_;
    // The shared counter behind id(); it only grows.
    int next_ = 0;
};

} // namespace

class TestChanges : public QObject {
    Q_OBJECT

private slots:
    // Libraries are stored as compact UTF-8 bytes because QTest columns need Qt types; changeLists
    // parses them back.
    void changeLists_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, const Json &before, const Json &after, const char *expected) {
            QTest::newRow(name) << json::writeCompactUtf8(before) << json::writeCompactUtf8(after)
                                << QString::fromUtf8(expected);
        };
        // The baseline for most rows: three songs, all in set P, in the order A, B, C.
        const Json abc = library({song("A"), song("B"), song("C")}, {set("P", {"A", "B", "C"})});

        row("same library", abc, abc, "[]");
        Json renamed = abc;
        // Only songs_title appears in the change. modifiedAt and bpm do not reach the tables, and
        // v holds only the columns that differ.
        renamed["songs"][1]["title"] = "New";
        renamed["songs"][1]["modifiedAt"] = "2025-01-01T00:00:00.000";
        renamed["songs"][1]["bpm"] = 90; // not in the tables
        row("one rename", abc, renamed, R"([{"t":"songs","k":"B","v":{"songs_title":"New"}}])");

        Json whole = abc;
        whole["songs"][0]["display"]["songs_font_size"] = 16;      // 16 equals 16.0
        whole["songs"][0]["display"]["songs_key_color"] = nullptr; // null is the default 0
        row("same values, other types", abc, whole, "[]");

        Json withMedia = abc;
        withMedia["songs"][0]["media"] = std::string(kMediaHex) + ".pdf";
        row("media added", abc, withMedia,
            R"([{"t":"songs","k":"A","v":{"songs_media":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08.pdf"}}])");
        // Removing media sends nothing; removedMediaStaysWithTheReceiver checks what the receiving
        // side then keeps.
        row("media removed, not sent", withMedia, abc, "[]");

        const Json twoSets =
            library({song("B"), song("C"), song("A")}, {set("P", {"A", "B"}), set("Q", {"C", "A", "B"})});
        const Json withoutA = library({song("B"), song("C")}, {set("P", {"B"}), set("Q", {"C", "B"})});
        // A's deletion comes first, then the deletions of its two entries, then a re-index of the
        // entries whose position shifted. P/song/B goes from 1 to 0 and Q/song/B from 2 to 1.
        // Q/song/C stays at 0, so it is not sent.
        row("song removed with its entries", twoSets, withoutA,
            R"([{"t":"songs","k":"A","v":null},)"
            R"({"t":"set_songs","k":"P/song/A","v":null},{"t":"set_songs","k":"Q/song/A","v":null},)"
            R"({"t":"set_songs","k":"P/song/B","v":{"set_songs_order_index":0}},)"
            R"({"t":"set_songs","k":"Q/song/B","v":{"set_songs_order_index":1}}])");

        // Moving C to the front changes every index: C goes from 2 to 0, A from 0 to 1, and B from
        // 1 to 2. So all three entries are sent.
        row("entry moved", abc, library({song("A"), song("B"), song("C")}, {set("P", {"C", "A", "B"})}),
            R"([{"t":"set_songs","k":"P/song/C","v":{"set_songs_order_index":0}},)"
            R"({"t":"set_songs","k":"P/song/A","v":{"set_songs_order_index":1}},)"
            R"({"t":"set_songs","k":"P/song/B","v":{"set_songs_order_index":2}}])");

        const Json small = library({song("A"), song("B")}, {set("P", {"A"})});
        // A new entry is sent as a whole row. It has order index 1, a null note and the default
        // display values, such as font size 16.0 and zeros for the flags.
        row("song entry added", small, library({song("A"), song("B")}, {set("P", {"A", "B"})}),
            R"([{"t":"set_songs","k":"P/song/B","v":{"set_songs_sets_item_id":"P","set_songs_songs_item_id":"B",)"
            R"("set_songs_type":"song","set_songs_note":null,"set_songs_order_index":1,)"
            R"("set_songs_transpose_key":"","set_songs_font_size":16.0,"set_songs_line_height":1.0,)"
            R"("set_songs_font_family":0,"set_songs_key_color":0,"set_songs_key_bg_color":0,"set_songs_key_bold":0,)"
            R"("set_songs_key_italic":0,"set_songs_nashville_enabled":0,"set_songs_nashville_notation":0}}])");

        Json folder = small;
        folder["groups"].push_back(parseJson(R"({"id":"G","name":"F","setIds":["P"]})"));
        // The folder row is sent before its membership, which is keyed as folder/set, here G/P.
        row("folder with membership added", small, folder,
            R"([{"t":"set_groups","k":"G","v":{"set_groups_item_id":"G","set_groups_name":"F"}},)"
            R"({"t":"set_group_sets","k":"G/P","v":{"sgs_group_item_id":"G","sgs_sets_item_id":"P"}}])");
        // Both deletions are sent in the same order as the additions were.
        row("folder removed", folder, small,
            R"([{"t":"set_groups","k":"G","v":null},{"t":"set_group_sets","k":"G/P","v":null}])");
    }

    void changeLists()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, expected);
        // Both sides are parsed back from bytes, and the whole encoded text is compared, including
        // order and number form.
        QCOMPARE(changesText(parseJson(before), parseJson(after)), expected);
    }

    void invalidLibrariesAreRefused()
    {
        const Json good = library({song("A")});
        Json bad = good;
        bad["songs"][0]["title"] = nullptr;
        // A null title is refused with the same message whichever side of the comparison it is on.
        QCOMPARE(errorOf([&] { libraryChanges(good, bad); }), QStringLiteral("FormatError: Invalid text or identity"));
        QCOMPARE(errorOf([&] { libraryChanges(bad, good); }), QStringLiteral("FormatError: Invalid text or identity"));
    }

    void emptyListGivesTheBaseInRecordForm()
    {
        // B is listed after A in the set, and the folder has a color, to show what record form
        // keeps and what it drops.
        Json base = library({song("A"), song("B")}, {set("P", {"B", "A"})},
                            {parseJson(R"({"id":"G","name":"F","color":5,"setIds":["P"]})")});
        // B has no modification time, so the result must not invent one.
        base["songs"][1].erase("modifiedAt");
        const Json result = desiredFromLinkChanges(base, Json::array());
        QCOMPARE(text(result), text(expectedResult(base, base)));
        QCOMPARE(text(result["songs"][0]["modifiedAt"]), text(base["songs"][0]["modifiedAt"]));
        QVERIFY(!result["songs"][1].contains("modifiedAt"));
        // bpm is not held by the tables, so record form returns it as 0.
        QCOMPARE(text(result["songs"][0]["bpm"]), QStringLiteral("0"));
        // The folder color does not survive record form either.
        QVERIFY(!result["groups"][0].contains("color"));
    }

    void applying_data()
    {
        QTest::addColumn<QByteArray>("changes");
        // On success each row expects the song ids, " | ", then the entry ids of P, both in result
        // order.
        QTest::addColumn<QString>("expected"); // songs and the entries of P, or the error
        QTest::newRow("nothing") << QByteArray("[]") << "A B | A B";
        // A change without "v" deletes its row, exactly as "v": null does.
        QTest::newRow("v missing deletes")
            << QByteArray(R"([{"t":"songs","k":"B"},{"t":"set_songs","k":"P/song/B"}])") << "A | A";
        // Deleting a row that does not exist is ignored, not refused.
        QTest::newRow("delete of a missing row") << QByteArray(R"([{"t":"songs","k":"Z","v":null}])") << "A B | A B";
        // The values are merged into the row. Order index -1 moves B in front of A's 0, and the
        // unknown column is ignored.
        QTest::newRow("values set over the row")
            << QByteArray(R"([{"t":"songs","k":"B","v":{"songs_title":"Bee","songs_order_index":-1,"x_unknown":1}}])")
            << "B A | A B";
        // The new note gets index 0, the same as A. A comes first in the table, so the order is A,
        // N, B.
        QTest::newRow("new note")
            << QByteArray(R"([{"t":"set_songs","k":"P/N","v":{"set_songs_item_id":"N","set_songs_sets_item_id":"P",)"
                          R"("set_songs_type":"note","set_songs_note":"hi","set_songs_order_index":0}}])")
            << "A B | A N B"; // equal indices keep table order
        QTest::newRow("entry of an unknown set")
            << QByteArray(R"([{"t":"set_songs","k":"Q/N","v":{"set_songs_item_id":"N","set_songs_sets_item_id":"Q",)"
                          R"("set_songs_type":"note"}}])")
            << "FormatError: Entry of an unknown set";
        // Deleting P while its entries remain is refused, with the same message as an entry naming
        // an unknown set.
        QTest::newRow("set deleted, entries left")
            << QByteArray(R"([{"t":"sets","k":"P"}])") << "FormatError: Entry of an unknown set";
        QTest::newRow("membership of an unknown folder")
            << QByteArray(R"([{"t":"set_group_sets","k":"H/P","v":{"sgs_group_item_id":"H","sgs_sets_item_id":"P"}}])")
            << "FormatError: Membership of an unknown folder";
        QTest::newRow("folder of an unknown set")
            << QByteArray(R"([{"t":"set_group_sets","k":"G/Q","v":{"sgs_group_item_id":"G","sgs_sets_item_id":"Q"}}])")
            << "FormatError: Invalid set reference";
        QTest::newRow("song entry of an unknown song")
            << QByteArray(R"([{"t":"set_songs","k":"P/song/Z","v":{"set_songs_sets_item_id":"P",)"
                          R"("set_songs_songs_item_id":"Z","set_songs_type":"song","set_songs_order_index":5}}])")
            << "FormatError: Invalid song reference";
        QTest::newRow("font size 100") << QByteArray(R"([{"t":"songs","k":"A","v":{"songs_font_size":100}}])")
                                       << "FormatError: Display value out of range";
        // A title of 1001 characters is refused as text that is not valid.
        QTest::newRow("title too long") << QByteArray(R"([{"t":"songs","k":"A","v":{"songs_title":")" +
                                                      QByteArray(1001, 't') + R"("}}])")
                                        << "FormatError: Invalid text or identity";
        QTest::newRow("not a list") << QByteArray(R"({"t":"songs"})") << "FormatError: Invalid change list";
        QTest::newRow("change not an object") << QByteArray(R"([["songs","A"]])") << "FormatError: Invalid change";
        QTest::newRow("table not a text") << QByteArray(R"([{"t":1,"k":"A"}])") << "FormatError: Invalid change target";
        QTest::newRow("unknown table") << QByteArray(R"([{"t":"chords","k":"A"}])")
                                       << "FormatError: Invalid change target";
        // "sgs" is only the column prefix of set_group_sets, not a table name.
        QTest::newRow("prefix is no table")
            << QByteArray(R"([{"t":"sgs","k":"G/P"}])") << "FormatError: Invalid change target";
        QTest::newRow("key not a text") << QByteArray(R"([{"t":"songs","k":null,"v":null}])")
                                        << "FormatError: Invalid change target";
        QTest::newRow("values a number") << QByteArray(R"([{"t":"songs","k":"A","v":5}])")
                                         << "FormatError: Invalid change values";
        QTest::newRow("values a list") << QByteArray(R"([{"t":"songs","k":"A","v":[]}])")
                                       << "FormatError: Invalid change values";
        // The bad values of the first change are reported; the later element 7 is never reached.
        QTest::newRow("first failure wins")
            << QByteArray(R"([{"t":"songs","k":"A","v":5},7])") << "FormatError: Invalid change values";
    }

    void applying()
    {
        QFETCH(QByteArray, changes);
        QFETCH(QString, expected);
        const Json base = library({song("A"), song("B")}, {set("P", {"A", "B"})},
                                  {parseJson(R"({"id":"G","name":"F","setIds":["P"]})")});
        const Json before = base;
        QString outcome;
        // errorOf runs the lambda and returns the refusal text, or an empty text on success.
        // outcome is set only when no error occurs.
        const QString error = errorOf([&] {
            const Json result = desiredFromLinkChanges(base, parseJson(changes));
            QStringList songs, entries;
            for (const Json &s : result["songs"])
                songs << json::toQString(s["id"]);
            for (const Json &e : result["sets"][0]["entries"])
                entries << json::toQString(e["id"]);
            outcome = songs.join(u' ') + QStringLiteral(" | ") + entries.join(u' ');
        });
        QCOMPARE(error.isEmpty() ? outcome : error, expected);
        // Checks that applying, whether it succeeds or fails, leaves the base document untouched.
        QCOMPARE(text(base), text(before));
    }

    void invalidBaseIsRefused()
    {
        Json base = library({song("A")});
        // A library without its groups array is refused before any change is applied.
        base.erase("groups");
        QCOMPARE(errorOf([&] { desiredFromLinkChanges(base, Json::array()); }),
                 QStringLiteral("FormatError: Invalid collection size"));
    }

    void changeListLimit()
    {
        const Json base = library({song("A")});
        Json changes = Json::array();
        // Reserving avoids reallocations while the maximum list is built.
        changes.get_ref<Json::array_t &>().reserve(maxLinkChanges + 1);
        const Json deleteMissing = parseJson(R"({"t":"sets","k":"gone","v":null})");
        // Deleting a missing set does nothing, so exactly maxLinkChanges of them still give back
        // the one-song base.
        for (std::size_t i = 0; i < maxLinkChanges; ++i)
            changes.push_back(deleteMissing);
        QCOMPARE(desiredFromLinkChanges(base, changes)["songs"].size(), std::size_t(1));
        // One change over the limit refuses the whole list.
        changes.push_back(deleteMissing);
        QCOMPARE(errorOf([&] { desiredFromLinkChanges(base, changes); }),
                 QStringLiteral("FormatError: Invalid change list"));
    }

    void roundTrip()
    {
        // desired(A, encode(changes(A, B))) is B as the tables hold it, with A's modification times.
        std::size_t sent = 0;
        // Every tenth seed pairs two unrelated libraries instead of an edit, so the check also
        // covers near-total replacement.
        for (unsigned seed = 1; seed <= 300; ++seed) {
            Generator generator(seed);
            const Json a = generator.library();
            const Json b = seed % 10 == 0 ? generator.library() : generator.edit(a);
            const Json wire = encodeLinkChanges(libraryChanges(a, b));
            sent += wire.size();
            // The list is written to text and parsed again, so the property also holds across the
            // wire form.
            const Json result = desiredFromLinkChanges(a, json::parse(json::writeCompactUtf8(wire)));
            const Json expected = expectedResult(a, b);
            // On a mismatch, A, B and the list are printed before the failing compare, so the
            // seed's case can be reproduced.
            if (result != expected) {
                qWarning().noquote() << "A:" << text(a) << "\nB:" << text(b) << "\nchanges:" << text(wire);
                QCOMPARE(text(result), text(expected));
            }
            // Nothing is left to send once the result is reached.
            QCOMPARE(libraryChanges(result, b).size(), std::size_t(0));
        }
        // The generated edits must amount to something (about 18 changes a pair).
        QVERIFY(sent > 3000);
    }

    void roundTripFromAndToNothing()
    {
        // One generator serves all twenty libraries, so each gets fresh ids.
        Generator generator(99);
        const Json empty = library({});
        for (int i = 0; i < 20; ++i) {
            const Json full = generator.library();
            // Covers building a whole library from nothing, then deleting a whole library down to
            // nothing.
            QCOMPARE(text(desiredFromLinkChanges(empty, encodeLinkChanges(libraryChanges(empty, full)))),
                     text(expectedResult(empty, full)));
            QCOMPARE(text(desiredFromLinkChanges(full, encodeLinkChanges(libraryChanges(full, empty)))),
                     text(expectedResult(full, empty)));
        }
    }

    void removedMediaStaysWithTheReceiver()
    {
        // Removing a media id produces no change, so whoever applies the list keeps the media.
        Json withMedia = library({song("A")});
        withMedia["songs"][0]["media"] = std::string(kMediaHex) + ".pdf";
        Json without = withMedia;
        without["songs"][0]["title"] = "New";
        without["songs"][0].erase("media");
        // The title change travels; the media removal sends nothing, so the applied result keeps
        // the old media.
        const Json result = desiredFromLinkChanges(withMedia, encodeLinkChanges(libraryChanges(withMedia, without)));
        QCOMPARE(text(result["songs"][0]["title"]), QStringLiteral("\"New\""));
        QCOMPARE(text(result["songs"][0]["media"]), text(withMedia["songs"][0]["media"]));
    }

    void wireForm()
    {
        // A LinkChange built without values is a deletion.
        const std::vector<LinkChange> changes{
            LinkChange(LinkTable::setGroupSets, "G/P"),
            LinkChange(LinkTable::songs, "A", parseJson(R"({"songs_title":"x","songs_font_size":16.0})"))};
        // A deletion encodes as "v": null, and 16.0 keeps its real form in the text.
        QCOMPARE(text(encodeLinkChanges(changes)),
                 QStringLiteral(R"([{"t":"set_group_sets","k":"G/P","v":null},)"
                                R"({"t":"songs","k":"A","v":{"songs_title":"x","songs_font_size":16.0}}])"));
        // An empty list encodes as an empty JSON array.
        QCOMPARE(text(encodeLinkChanges({})), QStringLiteral("[]"));
    }
};

// Runs the test without a GUI application object.
QTEST_GUILESS_MAIN(TestChanges)
#include "tst_changes.moc"
