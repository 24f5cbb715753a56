/*
 * Tests the identity and hashing helpers used for linking: the form and spread of newLinkId,
 * canonicalJson's key order, escapes and number text, and the UTF-16 ordering and length helpers
 * on UTF-8 texts. It also tests how rowKey builds each table's key, rowsRevision over stored rows,
 * isLinkMediaId, and the message texts of LinkConflict and LinkLockedSet. The revision tests
 * compare against precomputed digests of kRowsFixture and three variants of it, and they also
 * check that the digest ignores the order in which rows and columns are read.
 */
#include "common/errors.h"
#include "common/json.h"
#include "sync/canonical_json.h"
#include "sync/link_ids.h"
#include "sync_test_data.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace stagora;
using namespace stagora::testing;

namespace {

// Stored rows of every table, with a deleted row, escapes, non-ASCII texts, reals and integers.
const char *const kRowsFixture = R"({
 "songs": [
  {"songs_id": 1, "songs_item_id": "s-1", "songs_title": "Amazing Grace", "songs_summary_title": "John Newton",
   "songs_key": "G", "songs_song": "[G]Amazing [C]grace\nhow \u0022sweet\u0022 the sound\t\\ /", "songs_order_index": 0,
   "songs_font_size": 16.0, "songs_line_height": null, "songs_key_color": 2,
   "songs_updated_at": "2024-05-01T10:00:00.000Z", "songs_deleted_at": null, "songs_version": 3},
  {"songs_id": 2, "songs_item_id": "s-2", "songs_title": "Über den Wolken – Café €", "songs_summary_title": "日本語の歌",
   "songs_key": "Bb", "songs_song": "ctrl \u0001\u001f\b\f\r char \u007f", "songs_order_index": 1,
   "songs_font_size": 18.5, "songs_line_height": 1.25,
   "songs_media": "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08.pdf",
   "songs_updated_at": "2024-05-02T00:00:00.123456Z", "songs_deleted_at": "2024-05-03T00:00:00.000Z", "songs_version": 4}
 ],
 "sets": [
  {"sets_id": 7, "sets_item_id": "set-1", "sets_name": "Gig", "sets_description": "", "sets_date": "2024-05-01T00:00:00.000",
   "sets_order_index": 0, "sets_deleted_at": null, "sets_version": null}
 ],
 "set_songs": [
  {"set_songs_id": 11, "set_songs_item_id": "e-1", "set_songs_sets_item_id": "set-1", "set_songs_songs_item_id": "s-1",
   "set_songs_type": "song", "set_songs_note": null, "set_songs_order_index": 0, "set_songs_font_size": null,
   "set_songs_key_color": 2},
  {"set_songs_id": 12, "set_songs_item_id": "e-2", "set_songs_sets_item_id": "set-1", "set_songs_songs_item_id": "",
   "set_songs_type": "note", "set_songs_note": "Tune to drop D", "set_songs_order_index": 1}
 ],
 "set_groups": [
  {"set_groups_id": 3, "set_groups_item_id": "g-1", "set_groups_name": "Summer", "set_groups_deleted_at": null}
 ],
 "set_group_sets": [
  {"sgs_id": 5, "sgs_item_id": "m-1", "sgs_group_item_id": "g-1", "sgs_sets_item_id": "set-1"}
 ],
 "display_defaults": [
  {"songs_font_size": 17.0, "songs_transpose_key": "", "songs_nashville_notation": 1}
 ]
})";

// Computed once with Python 3: the SHA-256 of json.dumps(value, sort_keys=True,
// separators=(',', ':'), ensure_ascii=False) encoded as UTF-8, where value maps each table to the
// sorted json.dumps texts of its rows and "display_defaults" to its list. Python sorts by code
// point, which agrees with UTF-16 order for texts without characters above U+FFFF.
const QString kFixtureRevision = QStringLiteral("d16d110826c7f5cb8cd3257c369b22a2a704e0372525f18819d12aee6efd6f7d");
// Precomputed in the same way for empty rows, for the fixture with its first song marked deleted,
// and for the fixture with default font size 18.0; these are the variants built in
// revisionMatchesIndependentOracle.
const QString kEmptyRevision = QStringLiteral("170a1eaa87ae55328e30fbdfc7b1aa1efd5fe9a03cfbff1a3c7943ccca87b8ef");
const QString kSongDeletedRevision = QStringLiteral("c505a53252c5ecd204ae4714a94e0a0a95609b65aecbf224a1883e235958b509");
const QString kDefaultsChangedRevision =
    QStringLiteral("b1ced5d5079c920bccf216fa0d750fbe7de999bb0ce50d4a47e9c4825227153d");

// Sixty-four lowercase hex digits; the mediaIds rows build both accepted and refused values from
// it.
const char *const kMediaHex = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

} // namespace

class TestIds : public QObject {
    Q_OBJECT

private slots:
    // The pattern requires version digit 4 and a variant digit of 8, 9, a or b. Across 5000 ids,
    // none may repeat.
    void newLinkIdForm()
    {
        static const QRegularExpression form(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QSet<QString> seen;
        QSet<QChar> variants;
        for (int i = 0; i < 5000; ++i) {
            const QString id = newLinkId();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
            // Index 19 is the first character of the fourth group: 8 digits, a dash, 4, a dash, 4
            // and a dash come before it.
            variants.insert(id.at(19));
        }
        QCOMPARE(seen.size(), 5000);
        // All four variant digits turn up: the two free bits of byte 8 are random.
        QCOMPARE(variants.size(), 4);
    }

    void canonicalText_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");
        // Keys sort by UTF-16 code units, so "B" (0x42) comes before "a" (0x61).
        QTest::newRow("keys by UTF-16 units") << QByteArray(R"({"b":1,"a":2,"B":3})") << R"({"B":3,"a":2,"b":1})";
        QTest::newRow("nesting, lists keep order")
            << QByteArray(R"({"z":{"y":[3,{"d":1,"c":2}],"x":null},"a":[true,false,"s"],"m":{}})")
            << R"({"a":[true,false,"s"],"m":{},"z":{"x":null,"y":[3,{"c":2,"d":1}]}})";
        QTest::newRow("escapes") << QByteArray(R"(["q\u0022b\\s/\b\f\n\r\t\u0001\u001f\u007f"])")
                                 << QStringLiteral("[\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\u007f\"]");
        // Non-ASCII text stays raw, including U+2028 and the character built from a surrogate
        // pair.
        QTest::newRow("non-ASCII raw") << QByteArray(R"({"ké":"Grüße \ud834\udd1e € \u2028"})")
                                       << QStringLiteral("{\"ké\":\"Grüße \U0001D11E € \u2028\"}");
        // U+1F600 begins with the high surrogate 0xD83D, which is below 0xFF61. So it sorts before
        // U+FF61 even though its code point is larger, and after U+D7FF.
        QTest::newRow("astral key before U+FF61") << QByteArray(R"({"\uff61":1,"\ud83d\ude00":2,"\ud7ff":3})")
                                                  << QStringLiteral("{\"\ud7ff\":3,\"\U0001F600\":2,\"\uff61\":1}");
        // Reals keep a fraction (16.0), integers do not (16). 1e15 is written in full while 1e16
        // becomes 1e+16, and 0.0001 stays while 1e-5 becomes 1e-05. 64-bit integer extremes are
        // kept exact.
        QTest::newRow("reals and integers")
            << QByteArray("[16.0,16,-0.0,0.5,1e16,1e-5,0.0001,123456789.125,1e15,100000.0,1.5e-7,-2.5e20,"
                          "1.7976931348623157e308,5e-324,18446744073709551615,-9223372036854775808]")
            << QStringLiteral("[16.0,16,-0.0,0.5,1e+16,1e-05,0.0001,123456789.125,1000000000000000.0,100000.0,1.5e-07,"
                              "-2.5e+20,1.7976931348623157e+308,5e-324,18446744073709551615,-9223372036854775808]");
        // Numbers use the shortest digits that read back to the same double, so 2.5e-3 becomes
        // 0.0025.
        QTest::newRow("shortest round trip")
            << QByteArray("[0.30000000000000004,0.1,2.5e-3]") << QStringLiteral("[0.30000000000000004,0.1,0.0025]");
        QTest::newRow("scalar") << QByteArray(R"("x")") << R"("x")";
    }

    void canonicalText()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        QCOMPARE(canonicalJson(parseJson(input)), expected);
    }

    void canonicalIgnoresInsertionOrder()
    {
        const Json a = parseJson(R"({"x":{"q":1,"p":[{"b":2,"a":1}]},"w":"v"})");
        const Json b = parseJson(R"({"w":"v","x":{"p":[{"a":1,"b":2}],"q":1}})");
        QCOMPARE(canonicalJson(a), canonicalJson(b));
        // The 0.1 + 0.2 of a computed value reads back the same from its text.
        const Json computed = 0.1 + 0.2;
        // The canonical text of a computed sum parses back to exactly the same double.
        QCOMPARE(json::parse(canonicalJson(computed)).get<double>(), 0.1 + 0.2);
    }

    void canonicalRefusesValuesWithoutJsonForm_data()
    {
        QTest::addColumn<double>("number");
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity();
    }

    void canonicalRefusesValuesWithoutJsonForm()
    {
        QFETCH(double, number);
        Json nested = parseJson(R"({"a":[1,{"b":null}]})");
        nested["a"][1]["b"] = number;
        // A non-finite number deep inside a structure is still found and refused.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, canonicalJson(nested));
        // Binary values have no JSON form either and are refused the same way.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, canonicalJson(Json::binary({1, 2})));
    }

    void utf16Order()
    {
        // Random texts from every plane sort like their QString forms.
        std::mt19937 random(7);
        const char32_t pool[] = {U'a',      U'Z',      U'é',          U'\u3042',     U'\ud7ff',    U'\ue000',
                                 U'\uff61', U'\uffff', U'\U00010000', U'\U0001F600', U'\U0010FFFF'};
        std::vector<std::pair<std::string, QString>> texts;
        for (int i = 0; i < 300; ++i) {
            std::u32string text;
            // Lengths run from 0 to 3, so empty texts are included.
            const int length = int(random() % 4);
            for (int c = 0; c < length; ++c)
                text += pool[random() % std::size(pool)];
            const QString q = QString::fromUcs4(text.data(), qsizetype(text.size()));
            texts.emplace_back(q.toStdString(), q);
        }
        for (const auto &[a8, a16] : texts) {
            for (const auto &[b8, b16] : texts) {
                // utf16Less works on UTF-8 bytes, and each pair must order the same way as
                // QString's comparison by UTF-16 units.
                if (utf16Less(a8, b8) != (a16 < b16))
                    QFAIL(qPrintable(QStringLiteral("order of \"%1\" and \"%2\"").arg(a16, b16)));
            }
            // utf16Length counts UTF-16 units, so a character above U+FFFF counts as 2.
            QCOMPARE(qsizetype(utf16Length(a8)), a16.size());
        }
    }

    void rowKeys_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("expected");
        QTest::newRow("song") << "songs" << QByteArray(R"({"songs_title":"T","songs_item_id":"S1"})") << "S1";
        QTest::newRow("set") << "sets" << QByteArray(R"({"sets_item_id":"P"})") << "P";
        QTest::newRow("folder") << "set_groups" << QByteArray(R"({"set_groups_item_id":"G"})") << "G";
        // Dividers and notes are keyed by set and entry id, for example S/E.
        QTest::newRow("divider")
            << "set_songs"
            << QByteArray(R"({"set_songs_item_id":"E","set_songs_sets_item_id":"S","set_songs_type":"divider"})")
            << "S/E";
        QTest::newRow("note") << "set_songs"
                              << QByteArray(
                                     R"({"set_songs_item_id":"E","set_songs_sets_item_id":"S","set_songs_type":"note",)"
                                     R"("set_songs_songs_item_id":""})")
                              << "S/E";
        // A song entry is keyed by set and song, S/song/X, whatever its entry id.
        QTest::newRow("song entry with empty entry id")
            << "set_songs"
            << QByteArray(R"({"set_songs_item_id":"","set_songs_sets_item_id":"S","set_songs_type":"song",)"
                          R"("set_songs_songs_item_id":"X"})")
            << "S/song/X";
        // An entry with no type, or a type other than note or divider, is keyed as a song entry.
        QTest::newRow("entry without type")
            << "set_songs" << QByteArray(R"({"set_songs_sets_item_id":"S","set_songs_songs_item_id":"X"})")
            << "S/song/X";
        QTest::newRow("entry of another type")
            << "set_songs"
            << QByteArray(R"({"set_songs_item_id":"E","set_songs_sets_item_id":"S","set_songs_type":"chord",)"
                          R"("set_songs_songs_item_id":"X"})")
            << "S/song/X";
        // Missing parts are written as "null".
        QTest::newRow("missing parts") << "set_songs" << QByteArray(R"({"set_songs_type":"note"})") << "null/null";
        QTest::newRow("membership") << "set_group_sets"
                                    << QByteArray(
                                           R"({"sgs_item_id":"m","sgs_group_item_id":"G","sgs_sets_item_id":"S"})")
                                    << "G/S";
        QTest::newRow("membership without set")
            << "set_group_sets" << QByteArray(R"({"sgs_group_item_id":"G","sgs_sets_item_id":null})") << "G/null";
    }

    void rowKeys()
    {
        QFETCH(QString, table);
        QFETCH(QByteArray, row);
        QFETCH(QString, expected);
        // An unknown table name would leave linkTable empty and fail here.
        const auto linkTable = linkTableNamed(table.toStdString());
        QVERIFY(linkTable);
        QCOMPARE(QString::fromStdString(rowKey(*linkTable, parseJson(row))), expected);
    }

    void rowKeyNeedsTextItemId()
    {
        // songs, sets and set_groups all refuse to key a row whose item id is missing, a number or
        // null.
        QVERIFY_THROWS_EXCEPTION(TypeError, rowKey(LinkTable::songs, parseJson(R"({"songs_title":"T"})")));
        QVERIFY_THROWS_EXCEPTION(TypeError, rowKey(LinkTable::sets, parseJson(R"({"sets_item_id":5})")));
        QVERIFY_THROWS_EXCEPTION(TypeError, rowKey(LinkTable::setGroups, parseJson(R"({"set_groups_item_id":null})")));
    }

    void revisionMatchesIndependentOracle()
    {
        const Json fixture = parseJson(kRowsFixture);
        QCOMPARE(rowsRevision(storedRowsFrom(fixture)), kFixtureRevision);
        QCOMPARE(rowsRevision(StoredRows{}), kEmptyRevision);

        Json deleted = fixture;
        deleted["songs"][0]["songs_deleted_at"] = "2024-06-01T00:00:00.000Z";
        QCOMPARE(rowsRevision(storedRowsFrom(deleted)), kSongDeletedRevision);

        Json defaults = fixture;
        defaults["display_defaults"][0]["songs_font_size"] = 18.0;
        QCOMPARE(rowsRevision(storedRowsFrom(defaults)), kDefaultsChangedRevision);
    }

    void revisionIgnoresReadingOrder()
    {
        StoredRows rows = storedRowsFrom(parseJson(kRowsFixture));
        // Reversing every table shows that the revision does not depend on row order.
        for (auto &table : rows.tables) {
            std::reverse(table.begin(), table.end());
            for (LinkRow &row : table) {
                // The same columns added in another order.
                Json reordered = Json::object();
                const auto &columns = row.get_ref<const Json::object_t &>();
                // Re-inserting the columns in reverse order shows that it does not depend on
                // column order either.
                for (auto it = columns.rbegin(); it != columns.rend(); ++it)
                    reordered[it->first] = it->second;
                row = std::move(reordered);
            }
        }
        QCOMPARE(rowsRevision(rows), kFixtureRevision);
    }

    void revisionSeesEveryStoredValue()
    {
        const StoredRows rows = storedRowsFrom(parseJson(kRowsFixture));
        const QString base = rowsRevision(rows);
        StoredRows integerBecomesReal = rows;
        // 0 and 0.0 have different canonical texts, so turning an integer into a real must change
        // the revision.
        integerBecomesReal[LinkTable::sets][0]["sets_order_index"] = 0.0;
        StoredRows extraRow = rows;
        extraRow[LinkTable::setGroups].push_back(parseJson(R"({"set_groups_item_id":"g-2"})"));
        StoredRows defaultsAdded = rows;
        defaultsAdded.displayDefaults.push_back(Json::object());
        for (const StoredRows *changed : {&integerBecomesReal, &extraRow, &defaultsAdded})
            QVERIFY(rowsRevision(*changed) != base);
        // The variants are copies, so the original rows still give the base revision.
        QCOMPARE(rowsRevision(rows), base);
    }

    void mediaIds_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("accepted");
        const QByteArray hex = kMediaHex;
        // Accepted form: 64 lowercase hex digits, a dot, and a lowercase extension of up to five
        // characters. "mp3a1" shows that digits may appear in the extension.
        QTest::newRow("pdf") << "\"" + hex + ".pdf\"" << true;
        QTest::newRow("five characters") << "\"" + hex + ".mp3a1\"" << true;
        QTest::newRow("upper-case digits") << "\"" + hex.toUpper() + ".pdf\"" << false;
        QTest::newRow("upper-case extension") << "\"" + hex + ".PDF\"" << false;
        QTest::newRow("six characters") << "\"" + hex + ".abcdef\"" << false;
        QTest::newRow("empty extension") << "\"" + hex + ".\"" << false;
        QTest::newRow("63 digits") << "\"" + hex.left(63) + ".pdf\"" << false;
        // The JSON escape puts a real line feed after "pdf", which is refused.
        QTest::newRow("trailing line feed") << "\"" + hex + ".pdf\\n\"" << false;
        // Anything that is not a text is refused, including a text wrapped in a list.
        QTest::newRow("number") << QByteArray("42") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("list") << "[\"" + hex + ".pdf\"]" << false;
    }

    void mediaIds()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, accepted);
        QCOMPARE(isLinkMediaId(parseJson(value)), accepted);
    }

    void refusalTexts()
    {
        const LinkConflict unknownBase;
        // A conflict with no table or key prints both as null.
        QCOMPARE(unknownBase.message(), QStringLiteral("LinkConflict(null, null)"));
        QVERIFY(!unknownBase.table() && !unknownBase.key());
        const LinkConflict row(QStringLiteral("set_songs"), QStringLiteral("P/song/S"));
        QCOMPARE(row.message(), QStringLiteral("LinkConflict(set_songs, P/song/S)"));
        QCOMPARE(*row.key(), QStringLiteral("P/song/S"));
        // "%1" passes through as it is; the set id is not used as a format pattern.
        const LinkLockedSet locked(QStringLiteral("set-%1"));
        QCOMPARE(locked.message(), QStringLiteral("LinkLockedSet(set-%1)"));
        QCOMPARE(locked.setId(), QStringLiteral("set-%1"));
    }
};

QTEST_GUILESS_MAIN(TestIds)
#include "tst_ids.moc"
