/*
 * Tests the song display settings and the view built from them. It checks that the settings are
 * written to JSON in a fixed key order and read back with clamping, null handling and type errors.
 * It checks that copyWith changes only the members it is given and never clamps. It also checks
 * how mobileDisplaySong turns a Song and those settings into a DisplaySong. Expected read results
 * are built by laying each row's changes over the written defaults, so a row only names what
 * differs from them.
 */
#include "common/json.h"
#include "library/display_song.h"
#include "library/json_read.h"
#include "library/song_display.h"

#include <QTest>

using namespace stagora;

namespace {

// The default settings with the given members replaced, in the written key order.
QString defaultsWith(const char *changes)
{
    // Starting from the written defaults keeps the defaults' key order in the result, so a row may
    // list its changes in any order. For example, "indices clamped" names the background colour
    // before the font family and still matches.
    Json expected = SongDisplay::defaults().toJson();
    const Json replaced = json::parse(QByteArray(changes));
    for (const auto &[key, value] : replaced.items())
        expected[key] = value;
    // Compared as text against what read() writes, so number form matters: a size given as 20 must
    // be written as 20.0 to match.
    return json::writeCompact(expected);
}

// The id is fixed because these tests compare only the shown title, artist, key and text.
Song textSong(const QString &title, const QString &artist, const QString &key, const QString &content)
{
    return Song({.id = QStringLiteral("id"), .title = title, .artist = artist, .key = key, .content = content});
}

} // namespace

class TestDisplay : public QObject {
    Q_OBJECT
private slots:
    void written();
    void read_data();
    void read();
    void copyWithDoesNotClamp();
    void sharedDefault();
    void mobileDisplaySongText_data();
    void mobileDisplaySongText();
    void mobileDisplaySongValues();
};

void TestDisplay::written()
{
    // In the defaults, real settings are written with a ".0", the chord style flags as 0/1
    // integers, and the preview and lyrics flags as JSON booleans.
    QCOMPARE(json::writeCompact(SongDisplay().toJson()),
             QStringLiteral(R"({"songs_transpose_key":"","songs_font_size":16.0,"songs_line_height":1.0,)"
                            R"("songs_font_family":0,"songs_key_color":0,"songs_key_bg_color":0,"songs_key_bold":0,)"
                            R"("songs_key_italic":0,"songs_nashville_enabled":0,"songs_nashville_notation":0,)"
                            R"("preview_dark":true,"preview_follow_app_theme":true,"hide_lyrics":false})"));
    // Members not named in copyWith keep their default values, and the bool style flags are
    // written as the integer 1.
    const SongDisplay styled =
        SongDisplay().copyWith({.fontSize = 20, .bold = true, .italic = true, .nashville = true});
    QCOMPARE(json::writeCompact(styled.toJson()),
             defaultsWith(R"({"songs_font_size":20.0,"songs_key_bold":1,"songs_key_italic":1,)"
                          R"("songs_nashville_enabled":1})"));
}

// Each row holds the input text, whether fromJson must throw TypeError, and the settings read and
// then written again, which is empty for failing rows.
void TestDisplay::read_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("expected"); // the settings read, written again

    auto reads = [](const char *name, const char *input, const char *changes) {
        QTest::newRow(name) << QByteArray(input) << false << defaultsWith(changes);
    };
    auto fails = [](const char *name, const char *input) {
        QTest::newRow(name) << QByteArray(input) << true << QString();
    };

    reads("empty", "{}", "{}");
    // Shows the bounds applied on reading: 50 becomes 40.0 (the font size maximum), 0.5 becomes
    // 0.8 (the line height minimum), and key colour 9 becomes 5.
    reads("clamped above", R"({"songs_font_size":50,"songs_line_height":0.5,"songs_key_color":9})",
          R"({"songs_font_size":40.0,"songs_line_height":0.8,"songs_key_color":5})");
    // Below the lower bounds, font family -2 becomes 0 and size 7.5 becomes 8.0.
    reads("clamped below", R"({"songs_font_family":-2,"songs_font_size":7.5})",
          R"({"songs_font_family":0,"songs_font_size":8.0})");
    // Each index has its own maximum: font family 4, key background colour 7 and Nashville
    // notation 3, while key colour stops at 5.
    reads("indices clamped", R"({"songs_key_bg_color":8,"songs_nashville_notation":9,"songs_font_family":5})",
          R"({"songs_font_family":4,"songs_key_bg_color":7,"songs_nashville_notation":3})");
    // Even the largest unsigned 64-bit value clamps to 4 instead of throwing or wrapping.
    reads("huge index", R"({"songs_font_family":18446744073709551615})", R"({"songs_font_family":4})");
    // Whole numbers are accepted for real settings and are written back with a ".0".
    reads("whole size", R"({"songs_font_size":12,"songs_line_height":1})",
          R"({"songs_font_size":12.0,"songs_line_height":1.0})");
    // A null leaves each of these settings at its default, whatever its type.
    reads("nulls", R"({"songs_font_size":null,"songs_font_family":null,"songs_transpose_key":null,"hide_lyrics":null})",
          "{}");
    reads("in range", R"({"songs_transpose_key":"Bb","songs_line_height":1.25,"songs_key_bg_color":7})",
          R"({"songs_transpose_key":"Bb","songs_line_height":1.25,"songs_key_bg_color":7})");
    // The style flags are set only by the number 1, whether written 1 or 1.0. true, 2 and "1"
    // leave the default 0 without an error, unlike the index fields, which reject a real (see
    // "index as real").
    reads("bold as 1", R"({"songs_key_bold":1})", R"({"songs_key_bold":1})");
    reads("bold as 1.0", R"({"songs_key_bold":1.0})", R"({"songs_key_bold":1})");
    reads("bold as true", R"({"songs_key_bold":true})", "{}");
    reads("bold as 2", R"({"songs_key_bold":2})", "{}");
    reads("bold as text", R"({"songs_key_bold":"1"})", "{}");
    reads("italic as 1", R"({"songs_key_italic":1})", R"({"songs_key_italic":1})");
    reads("nashville as 1", R"({"songs_nashville_enabled":1})", R"({"songs_nashville_enabled":1})");
    reads("nashville as true", R"({"songs_nashville_enabled":true})", "{}");
    // Turning preview_dark off also turns follow-theme off when that key is absent. A null
    // preview_dark does the same, while an explicit follow-theme true is kept.
    reads("preview dark false", R"({"preview_dark":false})",
          R"({"preview_dark":false,"preview_follow_app_theme":false})");
    reads("preview dark null", R"({"preview_dark":null})", R"({"preview_follow_app_theme":false})");
    reads("preview dark with follow", R"({"preview_dark":false,"preview_follow_app_theme":true})",
          R"({"preview_dark":false})");
    // A null follow-theme keeps its default true, unlike a null preview_dark.
    reads("follow null", R"({"preview_follow_app_theme":null})", "{}");
    reads("follow false", R"({"preview_follow_app_theme":false})", R"({"preview_follow_app_theme":false})");
    reads("hide lyrics", R"({"hide_lyrics":true})", R"({"hide_lyrics":true})");
    reads("other keys ignored", R"({"songs_auto_scroll_speed":"fast"})", "{}");
    // Wrong JSON types throw: text for a number, a real for an index, a number for the key or for
    // a boolean flag, and a top-level array.
    fails("size as text", R"({"songs_font_size":"20"})");
    fails("index as real", R"({"songs_font_family":1.0})");
    fails("colour as real", R"({"songs_key_color":2.5})");
    fails("key as number", R"({"songs_transpose_key":5})");
    fails("preview dark as number", R"({"preview_dark":1})");
    fails("follow as text", R"({"preview_follow_app_theme":"yes"})");
    fails("hide lyrics as number", R"({"hide_lyrics":0})");
    fails("not an object", "[]");
}

void TestDisplay::read()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, fails);
    QFETCH(QString, expected);
    const Json object = json::parse(input);
    if (fails) {
        // Only a TypeError passes here. Any other exception, or none at all, fails the row.
        QVERIFY_THROWS_EXCEPTION(TypeError, SongDisplay::fromJson(object));
        return;
    }
    // Reading and writing again must give exactly the expected compact text, key order included.
    QCOMPARE(json::writeCompact(SongDisplay::fromJson(object).toJson()), expected);
}

// Clamping happens only when reading. copyWith keeps out-of-range values, and they are clamped
// only when written out and read back.
void TestDisplay::copyWithDoesNotClamp()
{
    // Reading preview_dark false also sets follow-theme to false, as in the "preview dark false"
    // read row.
    const SongDisplay phone =
        SongDisplay::fromJson(json::parse(QByteArray(R"({"preview_dark":false,"hide_lyrics":true})")));
    const SongDisplay big = phone.copyWith({.fontSize = 60});
    QCOMPARE(big.fontSize(), 60.0);
    // The phone's own flags survive every copy.
    QCOMPARE(big.previewDark(), false);
    QCOMPARE(big.hideLyrics(), true);
    QCOMPARE(big.previewFollowAppTheme(), false);
    // Written out and read back, 60 becomes 40. The whole result equals a copy set to 40, so
    // nothing else changes on the round trip.
    const SongDisplay back = SongDisplay::fromJson(json::parse(json::writeCompactUtf8(big.toJson())));
    QCOMPARE(back.fontSize(), 40.0);
    QVERIFY(back == phone.copyWith({.fontSize = 40}));
}

// defaults() must hand out the same object on every call, equal both to a default-constructed
// value and to reading an empty object.
void TestDisplay::sharedDefault()
{
    QCOMPARE(&SongDisplay::defaults(), &SongDisplay::defaults());
    QVERIFY(SongDisplay::defaults() == SongDisplay());
    QVERIFY(SongDisplay::fromJson(Json::object()) == SongDisplay::defaults());
}

// The key column uses "-" for no key, because a QString column cannot hold nullopt. An empty song
// key is shown as no key.
void TestDisplay::mobileDisplaySongText_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("expectedTitle");
    QTest::addColumn<QString>("expectedArtist");
    QTest::addColumn<QString>("expectedKey"); // "-" for none
    QTest::addColumn<QString>("expectedText");

    // A bracketed chord in a plain sheet makes the shown text start with "{title:}\n", while the
    // title and artist come from the song record.
    QTest::newRow("bracketed chord in a plain sheet") << "T"
                                                      << "A"
                                                      << ""
                                                      << "[Am]Hello\nWorld"
                                                      << "T"
                                                      << "A"
                                                      << "-"
                                                      << "{title:}\n[Am]Hello\nWorld";
    QTest::newRow("chord with blanks in brackets") << "T"
                                                   << "A"
                                                   << ""
                                                   << "Hello [ G ] there"
                                                   << "T"
                                                   << "A"
                                                   << "-"
                                                   << "{title:}\nHello [ G ] there";
    QTest::newRow("one chord among labels") << "T"
                                            << "A"
                                            << ""
                                            << "[Chorus]\nLa [D7] la"
                                            << "T"
                                            << "A"
                                            << "-"
                                            << "{title:}\n[Chorus]\nLa [D7] la";
    // A bracketed section label with no chord does not add the title line, and neither does an
    // unclosed bracket in the next row.
    QTest::newRow("section label only") << "T"
                                        << "A"
                                        << ""
                                        << "[Chorus]\nLa la"
                                        << "T"
                                        << "A"
                                        << "-"
                                        << "[Chorus]\nLa la";
    QTest::newRow("unclosed bracket") << "T"
                                      << "A"
                                      << ""
                                      << "[Am La la"
                                      << "T"
                                      << "A"
                                      << "-"
                                      << "[Am La la";
    // A body that already has ChordPro directives is shown unchanged.
    QTest::newRow("ChordPro body") << "T"
                                   << "A"
                                   << ""
                                   << "{start_of_chorus}\n[Am]La\n{end_of_chorus}"
                                   << "T"
                                   << "A"
                                   << "-"
                                   << "{start_of_chorus}\n[Am]La\n{end_of_chorus}";
    // Plain "Title:", "Artist:" and "Key:" header lines fill the empty song fields and are taken
    // out of the shown text.
    QTest::newRow("header title fills an empty title") << ""
                                                       << ""
                                                       << ""
                                                       << "Title: From Header\nArtist: Someone\nKey: G\nLa la"
                                                       << "From Header"
                                                       << "Someone"
                                                       << "G"
                                                       << "La la";
    // Header names match in lower case too. The song's own values win, but the header lines are
    // still removed.
    QTest::newRow("own title and key win") << "Mine"
                                           << "Me"
                                           << "D"
                                           << "title: Other\nartist: Them\nkey: G\nLa la"
                                           << "Mine"
                                           << "Me"
                                           << "D"
                                           << "La la";
    // A ChordPro title directive fills an empty title yet stays in the body. The artist stays
    // empty and the key absent.
    QTest::newRow("ChordPro headers stay in the body") << ""
                                                       << ""
                                                       << ""
                                                       << "{title: Song}\n[C]La [G]la"
                                                       << "Song"
                                                       << ""
                                                       << "-"
                                                       << "{title: Song}\n[C]La [G]la";
}

void TestDisplay::mobileDisplaySongText()
{
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(QString, key);
    QFETCH(QString, content);
    QFETCH(QString, expectedTitle);
    QFETCH(QString, expectedArtist);
    QFETCH(QString, expectedKey);
    QFETCH(QString, expectedText);

    const DisplaySong shown = mobileDisplaySong(textSong(title, artist, key, content), SongDisplay::defaults());
    QCOMPARE(shown.title(), expectedTitle);
    QCOMPARE(shown.artist(), expectedArtist);
    // Maps the "-" marker to nullopt so the key can be compared as an optional.
    QCOMPARE(shown.key(), expectedKey == u"-" ? std::nullopt : std::optional<QString>(expectedKey));
    QCOMPARE(shown.text(), expectedText);
}

void TestDisplay::mobileDisplaySongValues()
{
    const Song song = textSong(QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("La"));

    // With the default settings, every style number is 0. The empty default transpose key leaves
    // the DisplaySong's transposeKey member at its default.
    const DisplaySong plain = mobileDisplaySong(song, SongDisplay::defaults());
    QVERIFY(plain == DisplaySong({.artist = QStringLiteral("A"),
                                  .title = QStringLiteral("T"),
                                  .text = QStringLiteral("La"),
                                  .key = QStringLiteral("C"),
                                  .chordColor = 0,
                                  .chordBackground = 0,
                                  .fontSize = 16.0,
                                  .lineHeight = 1.0,
                                  .fontFamily = 0,
                                  .bold = 0,
                                  .italic = 0,
                                  .nashville = 0,
                                  .nashvilleNotation = 0}));

    // Values are copied as they are, without clamping.
    const SongDisplay styled = SongDisplay().copyWith({.transposeKey = QStringLiteral("Eb"),
                                                       .fontSize = 60,
                                                       .lineHeight = 1.3,
                                                       .fontFamily = 2,
                                                       .chordColor = 4,
                                                       .chordBackground = 6,
                                                       .bold = true,
                                                       .italic = true,
                                                       .nashville = true,
                                                       .nashvilleNotation = 3});
    // The bool flags arrive as 1, and the unclamped size 60 passes through unchanged.
    const DisplaySong shown = mobileDisplaySong(song, styled);
    QVERIFY(shown == DisplaySong({.artist = QStringLiteral("A"),
                                  .title = QStringLiteral("T"),
                                  .text = QStringLiteral("La"),
                                  .key = QStringLiteral("C"),
                                  .transposeKey = QStringLiteral("Eb"),
                                  .chordColor = 4,
                                  .chordBackground = 6,
                                  .fontSize = 60.0,
                                  .lineHeight = 1.3,
                                  .fontFamily = 2,
                                  .bold = 1,
                                  .italic = 1,
                                  .nashville = 1,
                                  .nashvilleNotation = 3}));

    // The screens show another key on a copy.
    const DisplaySong moved = shown.withTransposeKey(QStringLiteral("G"));
    // withTransposeKey returns a changed copy and leaves the source at "Eb". Passing nullopt
    // clears the key.
    QCOMPARE(moved.transposeKey(), std::optional<QString>(QStringLiteral("G")));
    QCOMPARE(shown.transposeKey(), std::optional<QString>(QStringLiteral("Eb")));
    QCOMPARE(moved.withTransposeKey(std::nullopt).transposeKey(), std::nullopt);
}

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(TestDisplay)
#include "tst_display.moc"
