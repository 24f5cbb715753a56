/*
 * Tests how SetTransfer exports a setlist: as one file in four formats, as per-song text files
 * saved into a new folder, and as a media map of base64 file contents. The helpers in the
 * anonymous namespace build songs, sets and libraries. The tests compare the resulting file names,
 * MIME types, JSON packages, plain text and HTML against exact expectations. The test class
 * installs a fake clock and loads the English catalogue before any test runs. The exported
 * timestamp and all localized labels depend on both.
 */
#include "common/ecma_string.h"
#include "common/errors.h"
#include "common/sha256.h"
#include "engine/chord_pro_parser.h"
#include "l10n/s.h"
#include "library/set_transfer.h"
#include "library/song_file_import.h"
#include "support/await.h"
#include "support/fake_file_panels.h"
#include "support/fake_time.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace stagora;
using testing::await;
using testing::FakeFilePanels;

namespace {

// Builds a Song from designated fields; media and display default to none and to a default
// SongDisplay, which the songData test shows as font size 16.0, line height 1.0 and zeros
// elsewhere.
Song makeSong(const QString &id, const QString &title, const QString &artist, const QString &key,
              const QString &content, std::optional<QString> media = std::nullopt, SongDisplay display = {})
{
    return Song({.id = id,
                 .title = title,
                 .artist = artist,
                 .key = key,
                 .content = content,
                 .media = std::move(media),
                 .display = std::move(display)});
}

SetEntry note(const QString &id, const QString &text)
{
    // Notes and dividers carry no song id, only their text, so every lookup of a song skips them.
    return SetEntry(id, SetEntryType::note, std::nullopt, text);
}

SetEntry divider(const QString &id, const QString &text)
{
    return SetEntry(id, SetEntryType::divider, std::nullopt, text);
}

// The id is always "set1". The package test depends on it through the set-song item ids "set1-s1"
// and "set1-s2".
Setlist makeSet(const QString &name, std::vector<SetEntry> entries, SongSettings settings = {},
                const QString &description = {}, const QString &date = {})
{
    return Setlist({.id = QStringLiteral("set1"),
                    .name = name,
                    .description = description,
                    .date = date,
                    .entries = std::move(entries),
                    .songSettings = std::move(settings)});
}

SongDisplay withTransposeKey(const QString &key)
{
    // The display override a set or song applies; only the transpose key differs from the default
    // display.
    return SongDisplay().copyWith({.transposeKey = key});
}

// Songs of the set tests: a plain sheet, a ChordPro sheet, and one without any key.
Library sampleLibrary(std::vector<Setlist> sets = {})
{
    return Library({makeSong(QStringLiteral("s1"), QStringLiteral("Amazing"), QStringLiteral("Trad"),
                             QStringLiteral("G"), QStringLiteral("G   C\nla la")),
                    makeSong(QStringLiteral("s2"), QStringLiteral("Grace"), QStringLiteral("Band"), QStringLiteral("C"),
                             QStringLiteral("{title: Grace}\n[C]x [G]y")),
                    makeSong(QStringLiteral("s3"), QStringLiteral("Free"), QStringLiteral("Solo"), QString(),
                             QStringLiteral("Just words"))},
                   std::move(sets), {});
}

// The set of the text tests: a divider, a note, a plain song shown in A, a missing song, ChordPro.
Setlist sampleSet()
{
    return makeSet(QStringLiteral("Gig"),
                   {divider(QStringLiteral("d1"), QStringLiteral("Part 1")),
                    note(QStringLiteral("n1"), QStringLiteral("Tune")), SetEntry::song(QStringLiteral("s1")),
                    SetEntry::song(QStringLiteral("gone")), SetEntry::song(QStringLiteral("s2"))},
                   {{QStringLiteral("s1"), withTransposeKey(QStringLiteral("A"))}}, QStringLiteral("Friday"));
}

// Keeps the order of the files, because several tests check in which order names come back.
QStringList namesOf(const std::vector<SetExportFile> &files)
{
    QStringList names;
    for (const SetExportFile &file : files)
        names.append(file.fileName());
    return names;
}

// Lists keys in the order items() yields them. The package checks expect "format",
// "format_version", "exported_at" in that order, which is not alphabetical, so they rely on Json
// keeping insertion order.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (const auto &[key, _] : object.items())
        keys.append(QString::fromStdString(key));
    return keys;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file yields an empty array, which then fails any comparison with
    // non-empty content.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList subfolders(const QString &path)
{
    // Sorted by name so tests can index folders predictably: "2024-…" sorts before "a_…" in the
    // folder-name test.
    return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// QTest runs the private slots in declaration order. package therefore sees the fake clock before
// packageText advances it by 90 seconds.
class TestSetTransfer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void fileNames_data();
    void fileNames();
    void missingSongsVanish();
    void package();
    void packageOfUnlistedSetAndMedia();
    void songData();
    void packageText();
    void setText();
    void listHtml();
    void standaloneHtml();

    void textFiles();
    void textFileKeys();
    void textFileOfChordPro();
    void textFileNamesAreCut();
    void onlyANote();
    void textFilesReadBack();

    void saveTextFiles();
    void saveTextFilesFolderName();
    void saveTextFilesCancelled();
    void saveTextFilesWriteError();
    void saveFile();

    void mediaFiles();
    void mediaReadError();

private:
    // Installed as the global clock for the whole run, so every exported_at value is the fake
    // moment rather than wall time.
    testing::FakeClock clock_;
};

void TestSetTransfer::initTestCase()
{
    // Must precede every export: the package timestamp reads this clock, and the localized labels
    // and html lang come from the loaded catalogue.
    Clock::setInstance(&clock_);
    S::load(Locale(QStringLiteral("en")));
}

void TestSetTransfer::cleanupTestCase()
{
    // Clears the global pointer before clock_ is destroyed with the test object.
    Clock::setInstance(nullptr);
}

void TestSetTransfer::fileNames_data()
{
    // Each row pairs a set name with the base file name every format must derive from it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");

    QTest::newRow("forbidden characters") << "a/b:c"
                                          << "a_b_c";
    // Every character after x is replaced: tab, <, >, |, ?, *, quote, backslash and \x01 each
    // become one underscore, giving x, two underscores, y, then seven underscores.
    QTest::newRow("every forbidden character") << "x\t<y>|?*\"\\\x01"
                                               << "x__y_______";
    // An empty name falls back to a default base name, while a name of blanks is kept as it is.
    QTest::newRow("empty") << ""
                           << "Cantavo Set";
    QTest::newRow("blanks are kept") << "   "
                                     << "   ";
    QTest::newRow("long names are kept") << QString(150, u'n') << QString(150, u'n');
    QTest::newRow("letters of any script") << "Şarkılar · 日本"
                                           << "Şarkılar · 日本";
}

void TestSetTransfer::fileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, base);

    const Library library = sampleLibrary();
    const Setlist set = makeSet(name, {SetEntry::song(QStringLiteral("s1"))});
    // Each format's file is the same base name plus its own suffix, for example "a_b_c.cantavoset"
    // with type application/json.
    const struct {
        SetExportFormat format;
        QString suffix;
        QString mimeType;
    } formats[] = {
        {SetExportFormat::listHtml, QStringLiteral("-list.html"), QStringLiteral("text/html")},
        {SetExportFormat::text, QStringLiteral(".txt"), QStringLiteral("text/plain")},
        {SetExportFormat::cantavoSet, QStringLiteral(".cantavoset"), QStringLiteral("application/json")},
        {SetExportFormat::standaloneHtml, QStringLiteral(".html"), QStringLiteral("text/html")},
    };
    for (const auto &f : formats) {
        const SetExportFile file = SetTransfer::build(library, set, f.format);
        QCOMPARE(file.fileName(), base + f.suffix);
        QCOMPARE(file.mimeType(), f.mimeType);
    }
}

void TestSetTransfer::missingSongsVanish()
{
    const Library library = sampleLibrary();
    // Every song in this set is missing from the library, so the set holds no presentable entry,
    // even though one missing song has a settings override.
    const Setlist set = makeSet(
        QStringLiteral("Empty"), {SetEntry::song(QStringLiteral("gone")), SetEntry::song(QStringLiteral("lost"))},
        {{QStringLiteral("gone"), withTransposeKey(QStringLiteral("A"))}}, QStringLiteral("Desc"));

    // The text export keeps only the name, a blank line and the description once the missing songs
    // drop out.
    QCOMPARE(SetTransfer::build(library, set, SetExportFormat::text).content(), QStringLiteral("Empty\n\nDesc"));
    const Json package = SetTransfer::package(library, set);
    QVERIFY(package["songs"].empty());
    QVERIFY(package["stagora_entries"].empty());
    QVERIFY(SetTransfer::textFiles(library, set).empty());
    // Unlike the text export, the standalone song book refuses a set with no presentable entry and
    // throws FormatError.
    try {
        SetTransfer::build(library, set, SetExportFormat::standaloneHtml);
        QFAIL("an empty song book was built");
    } catch (const FormatError &e) {
        QCOMPARE(e.message(), QStringLiteral("Set is empty."));
    }

    FakeFilePanels panels;
    panels.folder = QDir::tempPath();
    try {
        await(SetTransfer::saveTextFiles(library, set));
        QFAIL("an empty set was saved");
    } catch (const FormatError &e) {
        QCOMPARE(e.message(), QStringLiteral("Set is empty."));
    }
    // The empty set is rejected before the folder chooser is ever asked.
    QCOMPARE(panels.folderRequests, 0);
}

void TestSetTransfer::package()
{
    const SongDisplay override = SongDisplay().copyWith({.transposeKey = QStringLiteral("D"),
                                                         .fontSize = 20.0,
                                                         .bold = true,
                                                         .nashville = true,
                                                         .nashvilleNotation = 2});
    // The set holds a duplicate s1, a note and a missing song; only s2 has a set override, with
    // its transpose key, size, bold and Nashville fields changed.
    const Setlist set = makeSet(
        QStringLiteral("Gig"),
        {SetEntry::song(QStringLiteral("s1")), note(QStringLiteral("n1"), QStringLiteral("Tune")),
         SetEntry::song(QStringLiteral("gone")), SetEntry::song(QStringLiteral("s2")),
         SetEntry::song(QStringLiteral("s1"))},
        {{QStringLiteral("s2"), override}}, QStringLiteral("Friday"), QStringLiteral("2024-05-01T20:00:00.000"));
    const Setlist other({.id = QStringLiteral("other"), .name = QStringLiteral("Other")});
    // The set is second in the library's set list, which gives sets_order_index 1 in the package's
    // set record.
    const Library library = sampleLibrary({other, set});

    const Json package = SetTransfer::package(library, set);
    QCOMPARE(keysOf(package),
             (QStringList{"format", "format_version", "exported_at", "set", "songs", "stagora_entries"}));
    QVERIFY(package["format"] == Json("cantavo_set"));
    QVERIFY(package["format_version"].is_number_integer());
    QCOMPARE(package["format_version"].get<int>(), 1);
    QVERIFY(package["exported_at"] == Json("2023-11-14T22:13:20.000Z"));
    QCOMPARE(json::writeCompact(package["set"]),
             QStringLiteral("{\"sets_item_id\":\"set1\",\"sets_name\":\"Gig\",\"sets_description\":\"Friday\","
                            "\"sets_date\":\"2024-05-01T20:00:00.000\",\"sets_order_index\":1}"));

    const Json &songs = package["songs"];
    // Three song records: s1, s2 and s1 again. The note gets no song record and the missing song
    // is left out.
    QCOMPARE(songs.size(), std::size_t(3));
    QCOMPARE(keysOf(songs[0]), (QStringList{"song", "set_song"}));
    QVERIFY(songs[0]["song"]["songs_item_id"] == Json("s1"));
    QVERIFY(songs[1]["song"]["songs_item_id"] == Json("s2"));
    // With no set override for s1, the set-song record has only its id ("set1-" plus the song id)
    // and the order index.
    QCOMPARE(json::writeCompact(songs[0]["set_song"]),
             QStringLiteral("{\"set_songs_item_id\":\"set1-s1\",\"set_songs_order_index\":0}"));
    // The second occurrence repeats the first one's item, order index included.
    QVERIFY(songs[2] == songs[0]);
    // The override writes every display field, the unchanged ones included, with booleans as 0/1
    // integers.
    QCOMPARE(json::writeCompact(songs[1]["set_song"]),
             QStringLiteral("{\"set_songs_item_id\":\"set1-s2\",\"set_songs_order_index\":1,"
                            "\"set_songs_transpose_key\":\"D\",\"set_songs_font_size\":20.0,"
                            "\"set_songs_line_height\":1.0,\"set_songs_font_family\":0,\"set_songs_key_color\":0,"
                            "\"set_songs_key_bg_color\":0,\"set_songs_key_bold\":1,\"set_songs_key_italic\":0,"
                            "\"set_songs_nashville_enabled\":1,\"set_songs_nashville_notation\":2}"));
    // The song record keeps the song's own settings.
    QVERIFY(songs[1]["song"]["songs_transpose_key"] == Json(""));
    QVERIFY(songs[1]["song"]["songs_key_bold"] == Json(0));

    const Json &entries = package["stagora_entries"];
    // Entries keep the note but lose the missing song: s1, n1, s2, s1, four of the five set
    // entries.
    QCOMPARE(entries.size(), std::size_t(4));
    QCOMPARE(json::writeCompact(entries[0]), QStringLiteral("{\"id\":\"s1\",\"type\":\"song\",\"songId\":\"s1\"}"));
    QCOMPARE(json::writeCompact(entries[1]), QStringLiteral("{\"id\":\"n1\",\"type\":\"note\",\"note\":\"Tune\"}"));
    QVERIFY(entries[2]["songId"] == Json("s2"));
    QVERIFY(entries[3]["songId"] == Json("s1"));
}

void TestSetTransfer::packageOfUnlistedSetAndMedia()
{
    const Library library = sampleLibrary();
    const Setlist set = makeSet(QStringLiteral("Gig"), {SetEntry::song(QStringLiteral("s1"))});
    // A set not in the library's set list gets order index -1.
    QVERIFY(SetTransfer::package(library, set)["set"]["sets_order_index"] == Json(-1));
    // An empty media map adds no media key; a non-empty one is appended after every other key.
    QVERIFY(!SetTransfer::package(library, set, {}).contains("media"));

    const SetMediaMap media = {{QStringLiteral("a.pdf"), QStringLiteral("QUJD")}};
    const Json package = SetTransfer::package(library, set, media);
    QCOMPARE(keysOf(package).last(), QStringLiteral("media"));
    QCOMPARE(json::writeCompact(package["media"]), QStringLiteral("{\"a.pdf\":\"QUJD\"}"));
}

void TestSetTransfer::songData()
{
    // A media id of 64 characters plus an extension, the shape of a SHA-256 hex digest with a
    // suffix, as in the media tests.
    const QString media = QString(64, u'a') + QStringLiteral(".pdf");
    const Song song = makeSong(QStringLiteral("s1"), QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("G"),
                               QStringLiteral("la"), media, SongDisplay().copyWith({.italic = true}));
    // The artist is written as songs_summary_title. The song's own italic shows as
    // songs_key_italic 1, and the preview and lyrics flags are fixed values.
    QCOMPARE(json::writeCompact(SetTransfer::songData(song)),
             QStringLiteral("{\"songs_item_id\":\"s1\",\"songs_title\":\"T\",\"songs_summary_title\":\"A\","
                            "\"songs_song\":\"la\",\"songs_key\":\"G\",\"songs_media\":\"") +
                 media +
                 QStringLiteral("\",\"songs_transpose_key\":\"\",\"songs_font_size\":16.0,\"songs_line_height\":1.0,"
                                "\"songs_font_family\":0,\"songs_key_color\":0,\"songs_key_bg_color\":0,"
                                "\"songs_key_bold\":0,\"songs_key_italic\":1,\"songs_nashville_enabled\":0,"
                                "\"songs_nashville_notation\":0,\"preview_dark\":true,"
                                "\"preview_follow_app_theme\":true,\"hide_lyrics\":false}"));
    const Song plain = makeSong(QStringLiteral("s2"), QStringLiteral("T"), QString(), QString(), QString());
    // A song without media gets no songs_media key at all.
    QVERIFY(!SetTransfer::songData(plain).contains("songs_media"));
}

void TestSetTransfer::packageText()
{
    const Library library = sampleLibrary();
    const Setlist set = sampleSet();
    const SetExportFile first = SetTransfer::build(library, set, SetExportFormat::cantavoSet);
    // The cantavoset file is the package pretty-printed with two-space indentation and the format
    // keys first.
    QVERIFY(
        first.content().startsWith(QStringLiteral("{\n  \"format\": \"cantavo_set\",\n  \"format_version\": 1,\n")));
    // Reparsing the file gives exactly the package, so the file holds nothing beyond it.
    QVERIFY(json::parse(first.content()) == SetTransfer::package(library, set));
    // Exported again later: only the moment differs.
    clock_.advance(std::chrono::seconds(90));
    const SetExportFile second = SetTransfer::build(library, set, SetExportFormat::cantavoSet);
    Json a = json::parse(first.content()), b = json::parse(second.content());
    QVERIFY(a["exported_at"] != b["exported_at"]);
    a.erase("exported_at");
    b.erase("exported_at");
    QVERIFY(a == b);
}

void TestSetTransfer::setText()
{
    const SetExportFile file = SetTransfer::build(sampleLibrary(), sampleSet(), SetExportFormat::text);
    // s1 shown in A instead of its G moves "G   C" to "A   D" with the spacing kept. ChordPro
    // Grace is rendered as a chord line above the lyric line. The missing song leaves no trace.
    QCOMPARE(file.content(), QStringLiteral("Gig\n\nFriday\n\n──────── Part 1\n\nNot: Tune\n\n"
                                            "Amazing — Trad\nA   D\nla la\n\n\n"
                                            "Grace — Band\nC G\nx y"));
}

void TestSetTransfer::listHtml()
{
    const Library library = sampleLibrary();
    // The ampersand in the name checks that the set title is HTML-escaped.
    const Setlist set =
        makeSet(QStringLiteral("Gig & co"),
                {SetEntry::song(QStringLiteral("s1")), note(QStringLiteral("n"), QStringLiteral("Tune"))},
                {{QStringLiteral("s1"), withTransposeKey(QStringLiteral("Bb"))}}, QStringLiteral("Friday"),
                QStringLiteral("2024-05-01"));
    const QString html = SetTransfer::build(library, set, SetExportFormat::listHtml).content();
    QVERIFY(html.contains(QStringLiteral("<html lang=\"en\">")));
    QVERIFY(html.contains(QStringLiteral("<h1 class=\"set-title\">Gig &amp; co</h1>")));
    QVERIFY(html.contains(QStringLiteral("<h4 class=\"set-description\">Friday</h4>")));
    QVERIFY(html.contains(QStringLiteral("<div class=\"set-date\">2024-05-01</div>")));
    QVERIFY(html.contains(QStringLiteral("<th class=\"song-column\">Song</th>")));
    QVERIFY(html.contains(
        QStringLiteral("<span class=\"song-title\">Amazing</span>\n<span class=\"song-artist\">Trad</span>")));
    // The key the song is shown in: the set's transposition.
    QVERIFY(html.contains(QStringLiteral("<td class=\"metadata-cell\">Bb</td>")));
    QVERIFY(html.contains(QStringLiteral("<span>Tune</span>")));

    // The document's language is the catalogue's language code.
    S::load(Locale(QStringLiteral("pt"), QStringLiteral("BR")));
    // The language attribute is "pt" rather than the full pt-BR locale.
    const QString portuguese = SetTransfer::build(library, set, SetExportFormat::listHtml).content();
    // English is reloaded before the check so that a failing check, which returns early, cannot
    // leave later tests in Portuguese.
    S::load(Locale(QStringLiteral("en")));
    QVERIFY(portuguese.contains(QStringLiteral("<html lang=\"pt\">")));
}

void TestSetTransfer::standaloneHtml()
{
    const QString html = SetTransfer::build(sampleLibrary(), sampleSet(), SetExportFormat::standaloneHtml).content();
    // Four slides: divider, note, Amazing and Grace. The missing song gets none.
    QCOMPARE(html.count(QStringLiteral("class=\"slide\"")), 4);
    QVERIFY(html.contains(QStringLiteral("<title>Gig</title>")));
    QVERIFY(html.contains(QStringLiteral("<h2>Divider</h2>\n    <h3></h3>\n    <pre>Part 1</pre>")));
    QVERIFY(html.contains(QStringLiteral("<h2>Note</h2>\n    <h3></h3>\n    <pre>Tune</pre>")));
    // The subtitle is artist and shown key. The transposed plain sheet ends in a newline inside
    // the pre, while Grace's text has none.
    QVERIFY(html.contains(QStringLiteral("<h2>Amazing</h2>\n    <h3>Trad - A</h3>\n    <pre>A   D\nla la\n</pre>")));
    QVERIFY(html.contains(QStringLiteral("<h2>Grace</h2>\n    <h3>Band - C</h3>\n    <pre>C G\nx y</pre>")));
    // Menu numbers follow the slides, so Grace is 4 after the divider, the note and Amazing.
    QVERIFY(html.contains(QStringLiteral("<span class=\"menu-song-title\">4. Grace</span>")));
    QVERIFY(html.contains(QStringLiteral("class=\"menu-btn mb-1\">☰ Songs</a>")));
    QVERIFY(html.contains(QStringLiteral("class=\"close-btn cb-1\">Close ✕</a>")));
}

void TestSetTransfer::textFiles()
{
    const auto files = SetTransfer::textFiles(sampleLibrary(), sampleSet());
    // Numbers count every entry of the presented set; the missing song has left it.
    QCOMPARE(namesOf(files),
             (QStringList{"003-Trad - Amazing.txt", "004-Band - Grace.txt", "000-set-order-and-notes.txt"}));
    // Each song file starts with title, artist and key header lines, a blank line, then the sheet
    // in the shown key; the ChordPro song stays bracketed.
    QCOMPARE(files[0].content(), QStringLiteral("title:Amazing\nartist:Trad\nkey:A\n\nA   D\nla la\n"));
    QCOMPARE(files[1].content(), QStringLiteral("title:Grace\nartist:Band\nkey:C\n\n{title: Grace}\n[C]x [G]y"));
    // The order file lists every presented entry with its position; notes and dividers are
    // labelled by type, songs by title.
    QCOMPARE(files[2].content(), QStringLiteral("Gig\n1. divider: Part 1\n2. note: Tune\n3. Amazing\n4. Grace"));
    for (const SetExportFile &file : files)
        QCOMPARE(file.mimeType(), QStringLiteral("text/plain"));

    // Without notes or dividers there is no order file.
    const Setlist songsOnly =
        makeSet(QStringLiteral("Gig"), {SetEntry::song(QStringLiteral("s2")), SetEntry::song(QStringLiteral("s1"))});
    // The song files follow set order, not library order: s2 first as 001, s1 as 002.
    QCOMPARE(namesOf(SetTransfer::textFiles(sampleLibrary(), songsOnly)),
             (QStringList{"001-Band - Grace.txt", "002-Trad - Amazing.txt"}));
}

void TestSetTransfer::textFileKeys()
{
    const Library library = sampleLibrary();
    // Builds a one-song set with the given settings and returns the content of its only song file.
    const auto fileOf = [&](const QString &songId, SongSettings settings) {
        return SetTransfer::textFiles(library,
                                      makeSet(QStringLiteral("S"), {SetEntry::song(songId)}, std::move(settings)))
            .front()
            .content();
    };
    // Neither key nor transposition: no key line.
    QCOMPARE(fileOf(QStringLiteral("s3"), {}), QStringLiteral("title:Free\nartist:Solo\n\nJust words"));
    // A transposition without a song key names the key but cannot move the chords.
    QCOMPARE(fileOf(QStringLiteral("s3"), {{QStringLiteral("s3"), withTransposeKey(QStringLiteral("D"))}}),
             QStringLiteral("title:Free\nartist:Solo\nkey:D\n\nJust words"));
    // The transposition key equal to the song key: shift 0, the text as stored.
    QCOMPARE(fileOf(QStringLiteral("s1"), {{QStringLiteral("s1"), withTransposeKey(QStringLiteral("G"))}}),
             QStringLiteral("title:Amazing\nartist:Trad\nkey:G\n\nG   C\nla la"));
    // Flats follow the target key.
    QCOMPARE(fileOf(QStringLiteral("s1"), {{QStringLiteral("s1"), withTransposeKey(QStringLiteral("Ab"))}}),
             QStringLiteral("title:Amazing\nartist:Trad\nkey:Ab\n\nAb   Db\nla la\n"));
}

void TestSetTransfer::textFileOfChordPro()
{
    // ChordPro stays ChordPro: its bracketed chords move and keep their brackets.
    const Library library(
        {makeSong(QStringLiteral("c1"), QStringLiteral("Amazing"), QStringLiteral("Trad"), QStringLiteral("G"),
                  QStringLiteral("{c: Verse}\n[G]Amazing [C]grace\n[D7]how sweet"), std::nullopt,
                  withTransposeKey(QStringLiteral("A")))},
        {}, {});
    const auto files =
        SetTransfer::textFiles(library, makeSet(QStringLiteral("S"), {SetEntry::song(QStringLiteral("c1"))}));
    QCOMPARE(files.front().content(),
             QStringLiteral("title:Amazing\nartist:Trad\nkey:A\n\n{c: Verse}\n[A]Amazing [D]grace\n[E7]how sweet"));
}

void TestSetTransfer::textFileNamesAreCut()
{
    const Library library(
        {makeSong(QStringLiteral("a"), QString(60, u'B'), QString(60, u'A'), QString(), QStringLiteral("x")),
         makeSong(QStringLiteral("b"), QStringLiteral("x"), QStringLiteral("a") + QStringLiteral("😀").repeated(60),
                  QString(), QStringLiteral("x")),
         makeSong(QStringLiteral("c"), QStringLiteral(" <?> "), QStringLiteral(" "), QString(), QStringLiteral("x"))},
        {}, {});
    const auto files = SetTransfer::textFiles(
        library, makeSet(QStringLiteral("S"), {SetEntry::song(QStringLiteral("a")), SetEntry::song(QStringLiteral("b")),
                                               SetEntry::song(QStringLiteral("c"))}));
    // The artist-and-title part is cut to 100 UTF-16 units: 60 A, the 3-unit separator and 37 B.
    QCOMPARE(files[0].fileName(), QStringLiteral("001-") + QString(60, u'A') + QStringLiteral(" - ") +
                                      QString(37, u'B') + QStringLiteral(".txt"));
    // A character outside the BMP is never cut in half.
    QCOMPARE(files[1].fileName(), QStringLiteral("002-a") + QStringLiteral("😀").repeated(49) + QStringLiteral(".txt"));
    // An artist of one blank and title " <?> " give "  -  ___ ", which trimming at both ends
    // leaves as "-  ___".
    QCOMPARE(files[2].fileName(), QStringLiteral("003--  ___.txt"));
}

void TestSetTransfer::onlyANote()
{
    // An unnamed set gets the localized "Untitled set" heading in its order file.
    const Setlist set = makeSet(QString(), {note(QStringLiteral("n"), QStringLiteral("Welcome"))});
    const auto files = SetTransfer::textFiles(sampleLibrary(), set);
    // A note alone still produces the order file, and no song file.
    QCOMPARE(namesOf(files), QStringList{"000-set-order-and-notes.txt"});
    QCOMPARE(files[0].content(), QStringLiteral("Untitled set\n1. note: Welcome"));
}

void TestSetTransfer::textFilesReadBack()
{
    // A text file reads back through song-file import as the song it was made from.
    const auto files = SetTransfer::textFiles(sampleLibrary(), sampleSet());
    const struct {
        QString title, artist, key, content;
    } expected[] = {
        {QStringLiteral("Amazing"), QStringLiteral("Trad"), QStringLiteral("A"), QStringLiteral("A   D\nla la")},
        {QStringLiteral("Grace"), QStringLiteral("Band"), QStringLiteral("C"),
         QStringLiteral("{title: Grace}\n[C]x [G]y")},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // The file name doubles as a parse hint and is kept on the imported song.
        const auto song = SongFileImport::parse(files[i].content(), files[i].fileName());
        QVERIFY(song);
        QCOMPARE(song->title(), expected[i].title);
        QCOMPARE(song->artist(), expected[i].artist);
        QCOMPARE(song->key(), expected[i].key);
        // The imported content lacks the trailing newline the transposed file ends with, so import
        // drops it.
        QCOMPARE(song->content(), expected[i].content);
        QCOMPARE(song->fileName(), files[i].fileName());
    }
    // The Grace file's body is still recognized as ChordPro after the header lines were added.
    QVERIFY(ChordProParser::isChordPro(SongFileImport::parse(files[1].content(), files[1].fileName())->content()));
}

void TestSetTransfer::saveTextFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakeFilePanels panels;
    // The fake panels answer the folder request with this temporary folder.
    panels.folder = dir.path();
    const Library library = sampleLibrary();
    const Setlist set = sampleSet();

    // A known umask makes the folder's permissions predictable; it is restored right after the
    // save so it does not leak into other tests.
    const mode_t previousMask = ::umask(022);
    const bool saved = await(SetTransfer::saveTextFiles(library, set));
    ::umask(previousMask);
    QVERIFY(saved);
    QCOMPARE(panels.folderRequests, 1);

    const QStringList folders = subfolders(dir.path());
    QCOMPARE(folders.size(), 1);
    QVERIFY(folders[0].startsWith(QStringLiteral("Gig-")));
    // "Gig-" plus a six-character suffix that keeps each save's folder distinct.
    QCOMPARE(folders[0].size(), 4 + 6);
    const QString folder = dir.filePath(folders[0]);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
    // Under umask 022 the new folder must come out as 0755.
    QCOMPARE(info.st_mode & 0777, mode_t(0755));

    const auto files = SetTransfer::textFiles(library, set);
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             (QStringList{"000-set-order-and-notes.txt", "003-Trad - Amazing.txt", "004-Band - Grace.txt"}));
    for (const SetExportFile &file : files)
        QCOMPARE(readBytes(folder + u'/' + file.fileName()), file.content().toUtf8());

    // A second save never reuses the first folder.
    QVERIFY(await(SetTransfer::saveTextFiles(library, set)));
    QCOMPARE(subfolders(dir.path()).size(), 2);
}

void TestSetTransfer::saveTextFilesFolderName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakeFilePanels panels;
    panels.folder = dir.path();
    const Library library = sampleLibrary();

    // A blank name: the folder is named after the set's day.
    QVERIFY(
        await(SetTransfer::saveTextFiles(library, makeSet(QStringLiteral("   "), {SetEntry::song(QStringLiteral("s1"))},
                                                          {}, {}, QStringLiteral("2024-05-01T20:00:00.000")))));
    // A long name with a slash: made safe and cut to 100 before the suffix.
    QVERIFY(await(SetTransfer::saveTextFiles(
        library, makeSet(QStringLiteral("a/") + QString(148, u'n'), {SetEntry::song(QStringLiteral("s1"))}))));

    const QStringList folders = subfolders(dir.path());
    QCOMPARE(folders.size(), 2);
    // The set's date-time yields the "2024-05-01" day prefix when the name is blank.
    QVERIFY2(folders[0].startsWith(QStringLiteral("2024-05-01-")), qPrintable(folders[0]));
    QVERIFY2(folders[1].startsWith(QStringLiteral("a_") + QString(98, u'n') + u'-'), qPrintable(folders[1]));
    // "a/" plus 148 n is sanitized to "a_" and cut to 100 characters, followed by a dash and the
    // 6-character suffix: 107 in all.
    QCOMPARE(folders[1].size(), 100 + 1 + 6);
}

void TestSetTransfer::saveTextFilesCancelled()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // With no folder set on the panels the chooser yields nothing, which counts as cancelling.
    FakeFilePanels panels;
    // Cancelling resolves to false rather than throwing, after exactly one folder request.
    QVERIFY(!await(SetTransfer::saveTextFiles(sampleLibrary(), sampleSet())));
    QCOMPARE(panels.folderRequests, 1);
    QVERIFY(subfolders(dir.path()).isEmpty());
}

void TestSetTransfer::saveTextFilesWriteError()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakeFilePanels panels;
    // A folder that does not exist makes the write fail with IoError, and the save must not create
    // it.
    panels.folder = dir.filePath(QStringLiteral("missing"));
    QVERIFY_THROWS_EXCEPTION(IoError, await(SetTransfer::saveTextFiles(sampleLibrary(), sampleSet())));
    QVERIFY(!QFileInfo::exists(*panels.folder));
}

void TestSetTransfer::saveFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Non-ASCII content checks the written encoding.
    const SetExportFile file(QStringLiteral("Gig.txt"), QStringLiteral("Şarkı — ♩\n"), QStringLiteral("text/plain"));

    // No panels registered: the export cannot ask where to go.
    QVERIFY_THROWS_EXCEPTION(StateError, await(file.save()));

    FakeFilePanels panels;
    // With panels present but no save path chosen, save resolves to false and offers the file's
    // own name.
    QVERIFY(!await(file.save()));
    QCOMPARE(panels.proposedNames, QStringList{"Gig.txt"});

    // The target already holds 100 bytes of x, so the check shows that the export replaces it
    // rather than appending.
    const QString target = testing::writeFile(dir.filePath(QStringLiteral("chosen.txt")), QByteArray(100, 'x'));
    panels.savePath = target;
    QVERIFY(await(file.save()));
    // UTF-8 without a byte order mark, replacing what was there.
    QCOMPARE(readBytes(target), QStringLiteral("Şarkı — ♩\n").toUtf8());
}

void TestSetTransfer::mediaFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const MediaStore store(dir.filePath(QStringLiteral("media")));
    QVERIFY(QDir().mkpath(store.folder()));
    const QByteArray pdf("%PDF-1.4 first");
    const QByteArray image("\x89PNG second", 11);
    // Media ids are the SHA-256 hex digest of the bytes plus an extension. The absent id names a
    // file that is never written.
    const QString pdfId = Sha256::hexOf(pdf) + QStringLiteral(".pdf");
    const QString imageId = Sha256::hexOf(image) + QStringLiteral(".png");
    const QString absentId = Sha256::hexOf("absent") + QStringLiteral(".mp3");
    testing::writeFile(store.fileFor(pdfId), pdf);
    testing::writeFile(store.fileFor(imageId), image);
    // A file under a name that is no media id is never read.
    testing::writeFile(store.folder() + QStringLiteral("/notes.pdf"), "x");

    // Songs a and b share the pdf, c points at a non-id name, d at the absent file, e has no media
    // and f has the image.
    const Library library({makeSong(QStringLiteral("a"), QStringLiteral("A"), {}, {}, {}, pdfId),
                           makeSong(QStringLiteral("b"), QStringLiteral("B"), {}, {}, {}, pdfId),
                           makeSong(QStringLiteral("c"), QStringLiteral("C"), {}, {}, {}, QStringLiteral("notes.pdf")),
                           makeSong(QStringLiteral("d"), QStringLiteral("D"), {}, {}, {}, absentId),
                           makeSong(QStringLiteral("e"), QStringLiteral("E"), {}, {}, {}),
                           makeSong(QStringLiteral("f"), QStringLiteral("F"), {}, {}, {}, imageId)},
                          {}, {});
    const Setlist set =
        makeSet(QStringLiteral("S"), {SetEntry::song(QStringLiteral("a")), SetEntry::song(QStringLiteral("b")),
                                      SetEntry::song(QStringLiteral("c")), SetEntry::song(QStringLiteral("gone")),
                                      SetEntry::song(QStringLiteral("d")), SetEntry::song(QStringLiteral("e")),
                                      SetEntry::song(QStringLiteral("f")), SetEntry::song(QStringLiteral("a"))});

    // The result has one entry per distinct readable id. The repeated pdf appears once; notes.pdf,
    // the absent file, the media-less song and the missing song add nothing.
    const SetMediaMap media = await(setMediaFiles(library, set, store));
    const SetMediaMap expected = {{pdfId, QString::fromLatin1(pdf.toBase64())},
                                  {imageId, QString::fromLatin1(image.toBase64())}};
    QVERIFY(media == expected);
    // The value is the base64 text of all 11 image bytes, the \x89 byte included.
    QCOMPARE(media.at(imageId), QStringLiteral("iVBORyBzZWNvbmQ="));

    // Songs outside the set bring nothing.
    QVERIFY(await(setMediaFiles(library, makeSet(QStringLiteral("S"), {SetEntry::song(QStringLiteral("e"))}), store))
                .empty());
}

void TestSetTransfer::mediaReadError()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const MediaStore store(dir.path());
    const QString id = Sha256::hexOf("x") + QStringLiteral(".pdf");
    // Something is there under the id that cannot be read as a file.
    QVERIFY(QDir().mkpath(store.fileFor(id)));
    const Library library({makeSong(QStringLiteral("a"), QStringLiteral("A"), {}, {}, {}, id)}, {}, {});
    QVERIFY_THROWS_EXCEPTION(
        IoError,
        await(setMediaFiles(library, makeSet(QStringLiteral("S"), {SetEntry::song(QStringLiteral("a"))}), store)));
}

// Runs the tests without a GUI application, which these exports and the fake panels do without.
QTEST_GUILESS_MAIN(TestSetTransfer)
#include "tst_set_transfer.moc"
