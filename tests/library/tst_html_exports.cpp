/*
 * Tests two HTML exporters. The set-list builder turns JSON entries into a numbered song table,
 * with metadata columns taken from directives and header lines in each song's text and a footer
 * totalling the parsed durations. The standalone builder turns songs into one page of slides, with
 * a menu, buttons and CSS target rules generated per song. Helpers build entries in the JSON key
 * form the builder reads, flatten parsed metadata into comparable text and extract the footer
 * total. Two tests pipe whole documents through xmllint, which must be on PATH, to check that
 * escaped input still gives well-formed HTML.
 */
#include "common/errors.h"
#include "library/setlist_html_builder.h"
#include "library/standalone_set_html_builder.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace stagora;

namespace {

// Column headers and the footer label. Each known metadata name shows through its label here,
// while other names get headers made from the name itself (see metadataColumnOrder).
const SetlistHtmlLabels kLabels({
    .song = QStringLiteral("Song"),
    .key = QStringLiteral("Key"),
    .capo = QStringLiteral("Capo"),
    .tempo = QStringLiteral("Tempo"),
    .tuning = QStringLiteral("Tuning"),
    .duration = QStringLiteral("Duration"),
    .timeSignature = QStringLiteral("Time Signature"),
    .album = QStringLiteral("Album"),
    .year = QStringLiteral("Year"),
    .genre = QStringLiteral("Genre"),
    .total = QStringLiteral("Total"),
});

// The artist goes in "songs_summary_title". The display key is always written, even when empty,
// and this matters because an empty display key shows as a dash instead of falling back to the
// song key.
Json songEntry(const QString &title, const QString &artist, const QString &text, const QString &displayKey = {})
{
    Json entry = Json::object();
    entry["entry_type"] = "song";
    entry["songs_title"] = json::fromQString(title);
    entry["songs_summary_title"] = json::fromQString(artist);
    entry["songs_song"] = json::fromQString(text);
    entry["songs_display_key"] = json::fromQString(displayKey);
    return entry;
}

// The type is free text so that tests can pass "note", "divider" or a padded, capitalised variant.
Json noteEntry(const char *type, const QString &text)
{
    Json entry = Json::object();
    entry["entry_type"] = type;
    entry["entry_note"] = json::fromQString(text);
    return entry;
}

// Uses language "en" and leaves the description and date empty, and empty ones produce no heading
// or date element.
QString setList(const std::vector<Json> &entries, const QString &name = QStringLiteral("Set"))
{
    return SetlistHtmlBuilder::build(entries, kLabels, QStringLiteral("en"), QString(), QString(), name);
}

// Joins the pairs as "name=value" with ";" in the parser's order, so the expected strings check
// order as well. For example, a tempo and a duration give "tempo=120;time=3:45", and no metadata
// gives an empty string.
QString metadataText(const SetlistMetadata &metadata)
{
    QStringList parts;
    for (const auto &[name, value] : metadata)
        parts.append(name + u'=' + value);
    return parts.join(u';');
}

// The body of the footer's total, or none without a footer.
std::optional<QString> footerTotal(const QString &html)
{
    // Compiled once, because the duration test calls this helper for every row.
    static const QRegularExpression re(QStringLiteral("<strong class=\"total-value\">([^<]*)</strong>"));
    const auto m = re.match(html);
    // With no footer the result is nullopt even if the pattern matched. With a footer but no
    // match, captured(1) gives an empty string.
    if (!html.contains(QStringLiteral("<footer")))
        return std::nullopt;
    return m.captured(1);
}

// xmllint's HTML parser knows HTML 4 only: it names every HTML 5 element it meets, which is no fault.
const QRegularExpression &html5ElementNotice()
{
    // Anchored so that only the whole notice is ignored. It is matched against the trimmed message
    // part of a diagnostic.
    static const QRegularExpression re(QStringLiteral("^Tag (header|footer|main|nav) invalid$"));
    return re;
}

// Fails the running test with xmllint's complaints when the document is not well-formed HTML.
void verifyWellFormed(const QString &html)
{
    // An empty path means xmllint is not on PATH, and the test then fails with the install hint
    // instead of being skipped.
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    QVERIFY2(!xmllint.isEmpty(), "xmllint is missing: install libxml2-utils (scripts/install-deps.sh)");
    QProcess process;
    // "-" makes xmllint read the document from standard input, and --noout leaves only
    // diagnostics, on standard error.
    process.start(xmllint, {QStringLiteral("--html"), QStringLiteral("--noout"), QStringLiteral("-")});
    QVERIFY2(process.waitForStarted(), "xmllint does not start");
    process.write(html.toUtf8());
    // Closing the write channel ends xmllint's input. Without it xmllint keeps waiting and the
    // 30-second wait fails.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);

    // Matches a diagnostic such as "-:12: HTML parser error : message". Group 1 is the line and
    // group 2 the message.
    static const QRegularExpression errorLine(QStringLiteral("^-:(\\d+): HTML parser (?:error|warning) : (.*)$"));
    QStringList problems;
    const QStringList lines = QString::fromUtf8(process.readAllStandardError()).split(u'\n');
    for (const QString &line : lines) {
        const auto m = errorLine.match(line);
        // Lines that are not diagnostics are skipped, and HTML5 element notices are dropped before
        // counting problems.
        if (m.hasMatch() && !html5ElementNotice().match(m.captured(2).trimmed()).hasMatch())
            problems.append(QStringLiteral("line %1: %2").arg(m.captured(1), m.captured(2)));
    }
    // Every remaining diagnostic appears in the failure message, one per line.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    // The exit code is checked only after the diagnostics, so a failure shows the messages first.
    QCOMPARE(process.exitCode(), 0);
}

} // namespace

class TestHtmlExports : public QObject {
    Q_OBJECT
private slots:
    void metadata_data();
    void metadata();
    void emptySetList();
    void setListColumnsAndTotal();
    void setListRows();
    void setListEscaping();
    void duration_data();
    void duration();
    void metadataColumnOrder();
    void setListWellFormed();

    void slideOne();
    void slideGeneratedRules();
    void slideArtistAndKey_data();
    void slideArtistAndKey();
    void slideTextEscaped();
    void slotTextIsNeverFilled();
    void noSlides();
    void songBookWellFormed();
};

// Each row gives song text and the metadata expected from it, flattened by metadataText. An empty
// string means nothing is found.
void TestHtmlExports::metadata_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("found");

    // Key directives and key lines are dropped because the set list takes the key from the song
    // record.
    QTest::newRow("key comes from the record") << "{key: G}\nKey: G"
                                               << "";
    QTest::newRow("plain tempo") << "Tempo: 120"
                                 << "tempo=120";
    // "duration" is stored under the name "time". In the "plain aliases" row, Length does the
    // same, BPM maps to tempo and Meter to time_signature.
    QTest::newRow("duration alias") << "{duration: 3:45}"
                                    << "time=3:45";
    // An unknown brace directive is kept under its own name. In the "several directives" row,
    // "x-mood" becomes x_mood and "Genre" becomes genre.
    QTest::newRow("unknown directive") << "{ccli: 12345}"
                                       << "ccli=12345";
    // A name with a blank inside, in either the plain or the brace form, gives nothing.
    QTest::newRow("blank inside a name") << "Time Signature: 4/4\n{time signature: 4/4}"
                                         << "";
    // The first occurrence wins, even when the later one is a brace directive.
    QTest::newRow("first value wins") << "Capo: 1\n{capo: 3}"
                                      << "capo=1";
    QTest::newRow("plain aliases") << "BPM: 96\nLength: 1:00:15\nMeter: 6/8\ntime-signature: 3/4"
                                   << "tempo=96;time=1:00:15;time_signature=6/8";
    QTest::newRow("several directives in a line") << "{x-mood: calm} {Genre: Rock}"
                                                  << "x_mood=calm;genre=Rock";
    // Title, comment ("c") and composer directives yield no metadata.
    QTest::newRow("song header directives") << "{title: Song}\n{c: hi}\n{composer: Me}"
                                            << "";
    // Plain lines are read only for known names: Album is kept, while random and Mood are dropped.
    QTest::newRow("plain line of another name") << "Album: Blue\nrandom: y\nMood: calm"
                                                << "album=Blue";
    // A line holding a brace directive is not also read as a plain header, so the Tempo after it
    // is lost.
    QTest::newRow("a brace match ends the line") << "{capo: 2} Tempo: 99"
                                                 << "capo=2";
    // Spaces around names and values, a CRLF ending and upper-case names are all tolerated.
    QTest::newRow("spacing and case") << "  {Tempo : 88 }  \r\nYEAR :  1999  "
                                      << "tempo=88;year=1999";
    // An empty value yields nothing in both the brace and the plain form.
    QTest::newRow("empty value") << "{year: }\nGenre:"
                                 << "";
    QTest::newRow("blank text") << " \n\t"
                                << "";
}

void TestHtmlExports::metadata()
{
    QFETCH(QString, text);
    QFETCH(QString, found);
    QCOMPARE(metadataText(SetlistMetadataParser::parse(text)), found);
}

void TestHtmlExports::emptySetList()
{
    const QString html = setList({});
    // The number, song and key columns are always present, even with no entries. No footer is
    // written because nothing has a duration.
    QCOMPARE(html.count(QStringLiteral("<th ")), 3);
    QVERIFY(html.contains(QStringLiteral("<th class=\"number-column\">#</th>\n"
                                         "<th class=\"song-column\">Song</th>\n"
                                         "<th class=\"metadata-column\">Key</th>\n"
                                         "</tr>\n")));
    QVERIFY(html.contains(QStringLiteral("<tbody>\n</tbody>\n")));
    QVERIFY(!html.contains(QStringLiteral("<footer")));
    // Blank description and date write nothing.
    QVERIFY(!html.contains(QStringLiteral("<h4")));
    QVERIFY(!html.contains(QStringLiteral("<div class=\"set-date\"")));
    QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n")));
    QVERIFY(html.endsWith(QStringLiteral("</main>\n</body>\n</html>\n")));
}

// Columns appear only for metadata found in some song, in the label order Key, Capo, Tempo,
// Duration. Missing values show &mdash;. The total is 3:30 + 1:00:15 = 210 s + 3615 s = 3825 s =
// 1:03:45.
void TestHtmlExports::setListColumnsAndTotal()
{
    const QString html =
        setList({songEntry(QStringLiteral("One"), QString(), QStringLiteral("{capo: 2}\nDuration: 3:30")),
                 songEntry(QStringLiteral("Two"), QString(), QStringLiteral("Tempo: 96\nLength: 1:00:15"))});
    QVERIFY(html.contains(QStringLiteral("<th class=\"metadata-column\">Key</th>\n"
                                         "<th class=\"metadata-column\">Capo</th>\n"
                                         "<th class=\"metadata-column\">Tempo</th>\n"
                                         "<th class=\"metadata-column\">Duration</th>\n")));
    QVERIFY(html.contains(QStringLiteral("<td class=\"metadata-cell\">&mdash;</td>\n"
                                         "<td class=\"metadata-cell\">2</td>\n"
                                         "<td class=\"metadata-cell\">&mdash;</td>\n"
                                         "<td class=\"metadata-cell\">3:30</td>\n")));
    QVERIFY(html.contains(QStringLiteral("<td class=\"metadata-cell\">&mdash;</td>\n"
                                         "<td class=\"metadata-cell\">96</td>\n"
                                         "<td class=\"metadata-cell\">1:00:15</td>\n")));
    QVERIFY(html.contains(QStringLiteral("<footer class=\"set-footer\">\n"
                                         "<span class=\"total-label\">Total:</span>\n"
                                         "<strong class=\"total-value\">1:03:45</strong>\n"
                                         "</footer>\n")));
}

// keyOnly has no entry_type and a padded title and blank artist. It shows as song 2 titled "Keyed"
// with no artist span and its own song key.
void TestHtmlExports::setListRows()
{
    Json keyOnly = Json::object();
    keyOnly["songs_title"] = " Keyed ";
    keyOnly["songs_summary_title"] = "  ";
    keyOnly["songs_key"] = "Em";
    Json emptyDisplayKey = songEntry(QStringLiteral("Shown"), QStringLiteral("Band"), QString());
    emptyDisplayKey["songs_key"] = "A";

    const QString html = setList({
        songEntry(QStringLiteral("First"), QStringLiteral("Band"), QStringLiteral("{genre: Pop}"), QStringLiteral("G")),
        noteEntry("note", QStringLiteral("Talk\nto them")),
        noteEntry("Note ", QStringLiteral("   ")),
        keyOnly,
        noteEntry("divider", QStringLiteral(" Break ")),
        noteEntry("divider", QString()),
        emptyDisplayKey,
    });

    // The first song shows its display key "G" and a Genre column taken from its directive.
    QVERIFY(html.contains(QStringLiteral("<tr class=\"song-row\">\n"
                                         "<td class=\"song-number\">1</td>\n"
                                         "<td class=\"song-cell\">\n"
                                         "<span class=\"song-title\">First</span>\n"
                                         "<span class=\"song-artist\">Band</span>\n"
                                         "</td>\n"
                                         "<td class=\"metadata-cell\">G</td>\n"
                                         "<td class=\"metadata-cell\">Pop</td>\n"
                                         "</tr>\n")));
    // A missing type is a song; without "songs_display_key" the song key shows; notes do not count.
    QVERIFY(html.contains(QStringLiteral("<td class=\"song-number\">2</td>\n"
                                         "<td class=\"song-cell\">\n"
                                         "<span class=\"song-title\">Keyed</span>\n"
                                         "</td>\n"
                                         "<td class=\"metadata-cell\">Em</td>\n"
                                         "<td class=\"metadata-cell\">&mdash;</td>\n")));
    // An empty display key is shown as a dash, not replaced by the song key.
    QVERIFY(html.contains(QStringLiteral("<td class=\"song-number\">3</td>\n"
                                         "<td class=\"song-cell\">\n"
                                         "<span class=\"song-title\">Shown</span>\n"
                                         "<span class=\"song-artist\">Band</span>\n"
                                         "</td>\n"
                                         "<td class=\"metadata-cell\">&mdash;</td>\n")));
    QVERIFY(
        html.contains(QStringLiteral("<tr class=\"note-row\">\n"
                                     "<td colspan=\"4\"><div class=\"note-content\"><span class=\"note-mark\">♪</span>"
                                     "<span>Talk\nto them</span></div></td>\n"
                                     "</tr>\n")));
    // Only the first note makes a note row. The second, with a padded capitalised type and blank
    // text, adds none.
    QCOMPARE(html.count(QStringLiteral("class=\"note-row\"")), 1);
    // A divider with text shows between dashes, trimmed, and an empty divider shows a plain line.
    QVERIFY(html.contains(
        QStringLiteral("<tr class=\"divider-row\">\n"
                       "<td colspan=\"4\">\n"
                       "<div class=\"divider-content\"><span>—</span><span>Break</span><span>—</span></div>\n"
                       "</td>\n"
                       "</tr>\n")));
    QVERIFY(html.contains(QStringLiteral("<td colspan=\"4\">\n"
                                         "<div class=\"divider-line\" aria-hidden=\"true\"></div>\n"
                                         "</td>\n")));
    // Songs are numbered 1 to 3 while notes and dividers are skipped. The colspan of 4 covers
    // number, song, key and Genre.
    QCOMPARE(html.count(QStringLiteral("class=\"song-row\"")), 3);
}

void TestHtmlExports::setListEscaping()
{
    const QString html =
        SetlistHtmlBuilder::build({songEntry(QStringLiteral("<b>Loud</b>"), QStringLiteral("Tom & Jerry"),
                                             QStringLiteral("{album: \"A\" <1>}"), QStringLiteral("<G>"))},
                                  kLabels, QStringLiteral("x\"y"), QStringLiteral("2024 & <later>"),
                                  QStringLiteral("Me & <you>"), QStringLiteral("Rock & <Roll> \"Night\""));
    // Inside the lang attribute a quote becomes &quot;, while in text content below only &, < and
    // > are escaped and quotes stay.
    QVERIFY(html.contains(QStringLiteral("<html lang=\"x&quot;y\">")));
    QVERIFY(html.contains(QStringLiteral("<title>Rock &amp; &lt;Roll&gt; \"Night\"</title>")));
    QVERIFY(html.contains(QStringLiteral("<h1 class=\"set-title\">Rock &amp; &lt;Roll&gt; \"Night\"</h1>")));
    QVERIFY(html.contains(QStringLiteral("<h4 class=\"set-description\">Me &amp; &lt;you&gt;</h4>")));
    QVERIFY(html.contains(QStringLiteral("<div class=\"set-date\">2024 &amp; &lt;later&gt;</div>")));
    QVERIFY(html.contains(QStringLiteral("<span class=\"song-title\">&lt;b&gt;Loud&lt;/b&gt;</span>")));
    QVERIFY(html.contains(QStringLiteral("<span class=\"song-artist\">Tom &amp; Jerry</span>")));
    QVERIFY(html.contains(QStringLiteral("<td class=\"metadata-cell\">&lt;G&gt;</td>")));
    QVERIFY(html.contains(QStringLiteral("<td class=\"metadata-cell\">\"A\" &lt;1&gt;</td>")));
    // No raw tag from the input survives anywhere in the page.
    QVERIFY(!html.contains(QStringLiteral("<b>")));
}

void TestHtmlExports::duration_data()
{
    QTest::addColumn<QStringList>("durations");
    QTest::addColumn<QString>("total");

    // Two-part durations may have minutes above 59: 75:30 is 4530 s, shown as 1:15:30. An empty
    // expected total means no footer is written.
    QTest::newRow("minutes beyond an hour") << QStringList{"75:30"} << "1:15:30";
    QTest::newRow("sum") << QStringList{"3:30", "1:00:15"} << "1:03:45";
    QTest::newRow("under a minute") << QStringList{"0:45"} << "0:45";
    QTest::newRow("padded seconds") << QStringList{"12:05"} << "12:05";
    // A zero sum still writes a footer, so the footer depends on a parsed duration and not on a
    // non-zero total.
    QTest::newRow("zero is still a total") << QStringList{"0:00"} << "0:00";
    QTest::newRow("whole hours") << QStringList{"12:00:00"} << "12:00:00";
    // Blanks around each part are allowed. Hours are shown without padding, and minutes and
    // seconds with two digits.
    QTest::newRow("spaces around parts") << QStringList{" 1 : 02 : 03 "} << "1:02:03";
    // An unparsable duration is left out of the sum and does not hide the footer while another one
    // parses.
    QTest::newRow("unparsable ones skipped") << QStringList{"3:60", "2:00"} << "2:00";
    QTest::newRow("seconds out of range") << QStringList{"3:60"} << "";
    // In the three-part form, minutes must stay below 60.
    QTest::newRow("minutes out of range") << QStringList{"1:60:00"} << "";
    QTest::newRow("negative") << QStringList{"-1:30"} << "";
    QTest::newRow("letters") << QStringList{"3:4a"} << "";
    QTest::newRow("no colon") << QStringList{"4/4"} << "";
    QTest::newRow("four parts") << QStringList{"1:2:3:4"} << "";
}

void TestHtmlExports::duration()
{
    QFETCH(QStringList, durations);
    QFETCH(QString, total);

    std::vector<Json> entries;
    for (const QString &duration : durations)
        entries.push_back(songEntry(QStringLiteral("S"), QString(), QStringLiteral("Duration: ") + duration));
    // Each duration becomes its own song with a "Duration:" line, so the footer total is the sum
    // over songs.
    const auto shown = footerTotal(setList(entries));
    if (total.isEmpty()) {
        QVERIFY(!shown);
    } else {
        QVERIFY(shown);
        QCOMPARE(*shown, total);
    }
}

void TestHtmlExports::metadataColumnOrder()
{
    const QString html =
        setList({songEntry(QStringLiteral("A"), QString(), QStringLiteral("{zeta: 1}\n{alpha: 2}")),
                 songEntry(QStringLiteral("B"), QString(), QStringLiteral("Genre: Folk\n{x_mood: calm}"))});
    // Key comes first, then the known Genre, then other names in alphabetical order. Underscores
    // become spaces and each word is capitalised, as in "X Mood".
    QVERIFY(html.contains(QStringLiteral("<th class=\"metadata-column\">Key</th>\n"
                                         "<th class=\"metadata-column\">Genre</th>\n"
                                         "<th class=\"metadata-column\">Alpha</th>\n"
                                         "<th class=\"metadata-column\">X Mood</th>\n"
                                         "<th class=\"metadata-column\">Zeta</th>\n")));
    // Notes and dividers span the number, song and key columns and every metadata column.
    QVERIFY(setList({songEntry(QStringLiteral("A"), QString(), QStringLiteral("{zeta: 1}")), noteEntry("note", "n")})
                .contains(QStringLiteral("<td colspan=\"4\">")));
}

void TestHtmlExports::setListWellFormed()
{
    // Markup in the title, a metadata value, a note and the set name must all be escaped well
    // enough to pass xmllint.
    verifyWellFormed(setList({songEntry(QStringLiteral("One & <two>"), QStringLiteral("Band"),
                                        QStringLiteral("{capo: 2}\nDuration: 3:30\n{x: <a href=\"y\">}")),
                              noteEntry("note", QStringLiteral("Tune <up> & go")), noteEntry("divider", QString()),
                              noteEntry("divider", QStringLiteral("Part 2")),
                              songEntry(QStringLiteral("Three"), QString(), QString(), QStringLiteral("F#m"))},
                             QStringLiteral("Set </title> <script>")));
}

void TestHtmlExports::slideOne()
{
    const QString html =
        StandaloneSetHtmlBuilder::build(QStringLiteral("Close"), QStringLiteral("Songs"), QStringLiteral("My set"),
                                        {StandaloneHtmlSong(QStringLiteral("Title"), QStringLiteral("Artist"),
                                                            QStringLiteral("G"), QStringLiteral("la"))});
    // The page language is always "tr" whatever the labels.
    QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>\n<html lang=\"tr\">")));
    QVERIFY(html.contains(QStringLiteral("<title>My set</title>")));
    QCOMPARE(html.count(QStringLiteral("class=\"slide\"")), 1);
    // Each slide has the id "sarki-N" and holds an anchor "menu-N". The artist and key share one
    // line joined by " - ".
    QVERIFY(html.contains(QStringLiteral("<div id=\"sarki-1\" class=\"slide\">\n"
                                         "    <div id=\"menu-1\" class=\"anchor-point\"></div>\n"
                                         "    <h2>Title</h2>\n"
                                         "    <h3>Artist - G</h3>\n"
                                         "    <pre>la</pre>\n"
                                         "</div>\n")));
    QCOMPARE(html.count(QStringLiteral("<li>")), 1);
    QVERIFY(html.contains(QStringLiteral("<li>\n"
                                         "    <a href=\"#sarki-1\" class=\"link-1\">\n"
                                         "        <span class=\"menu-song-title\">1. Title</span>\n"
                                         "        <span class=\"menu-song-artist\">Artist - G</span>\n"
                                         "    </a>\n"
                                         "</li>\n")));
    QCOMPARE(html.count(QStringLiteral("class=\"menu-btn ")), 1);
    QVERIFY(html.contains(QStringLiteral("<a href=\"#menu-1\" class=\"menu-btn mb-1\">☰ Songs</a>\n")));
    QCOMPARE(html.count(QStringLiteral("class=\"close-btn ")), 1);
    QVERIFY(html.contains(QStringLiteral("<a href=\"#sarki-1\" class=\"close-btn cb-1\">Close ✕</a>\n")));
    // Opening the menu anchor slides in the sidebar and shows that song's close button. The slide
    // or menu target shows its menu button and highlights its link.
    QVERIFY(html.contains(QStringLiteral("body:has(#menu-1:target) .sidebar {\n    transform: translateX(0);\n}\n")));
    QVERIFY(html.contains(QStringLiteral("body:has(#menu-1:target) .cb-1 {\n    display: block;\n}\n")));
    QVERIFY(html.contains(QStringLiteral(
        "body:has(#sarki-1:target) .mb-1,\nbody:has(#menu-1:target) .mb-1 {\n    display: block;\n}\n")));
    QVERIFY(html.contains(QStringLiteral("body:has(#sarki-1:target) .link-1,\nbody:has(#menu-1:target) .link-1 {\n"
                                         "    background-color: #2a2a2a;\n")));
    // No "%%" slot marker may remain in the output.
    QVERIFY(!html.contains(QStringLiteral("%%")));
}

void TestHtmlExports::slideGeneratedRules()
{
    // The title is empty, and the three songs have only a title "T", no key and empty text.
    const std::vector<StandaloneHtmlSong> songs(3, StandaloneHtmlSong(QStringLiteral("T"), {}, std::nullopt, {}));
    const QString html = StandaloneSetHtmlBuilder::build(QStringLiteral("Close"), QStringLiteral("Songs"), {}, songs);
    // Selectors are generated one per song, joined by ",\n" before a single rule body.
    QVERIFY(html.contains(QStringLiteral("body:has(#menu-1:target) .sidebar,\n"
                                         "body:has(#menu-2:target) .sidebar,\n"
                                         "body:has(#menu-3:target) .sidebar {\n")));
    // Numbering goes up to the song count, 3 here.
    QVERIFY(html.contains(QStringLiteral("body:has(#sarki-2:target) .mb-2,\nbody:has(#menu-2:target) .mb-2,\n"
                                         "body:has(#sarki-3:target) .mb-3,\nbody:has(#menu-3:target) .mb-3 {\n")));
    QVERIFY(html.contains(QStringLiteral("<span class=\"menu-song-title\">3. T</span>")));
    QVERIFY(html.contains(QStringLiteral("<div id=\"sarki-3\" class=\"slide\">")));
    QCOMPARE(html.count(QStringLiteral("class=\"slide\"")), 3);
}

void TestHtmlExports::slideArtistAndKey_data()
{
    // Each row gives an artist and an optional key, and the line expected in both the slide
    // heading and the menu entry.
    QTest::addColumn<QString>("artist");
    QTest::addColumn<std::optional<QString>>("key");
    QTest::addColumn<QString>("line");

    // Blank values count as missing. When neither is present the heading is empty but still
    // written.
    QTest::newRow("neither") << "" << std::optional<QString>() << "";
    QTest::newRow("blank key") << " " << std::optional<QString>(" ") << "";
    QTest::newRow("key only") << "" << std::optional<QString>("G") << "G";
    QTest::newRow("artist only") << " Band " << std::optional<QString>() << "Band";
    // Both parts are trimmed and joined with " - " only when both are non-blank.
    QTest::newRow("both, trimmed") << " Band " << std::optional<QString>(" Am ") << "Band - Am";
    QTest::newRow("escaped") << "A&B" << std::optional<QString>("<C>") << "A&amp;B - &lt;C&gt;";
}

void TestHtmlExports::slideArtistAndKey()
{
    QFETCH(QString, artist);
    QFETCH(std::optional<QString>, key);
    QFETCH(QString, line);
    const QString html = StandaloneSetHtmlBuilder::build(QStringLiteral("Close"), QStringLiteral("Songs"), {},
                                                         {StandaloneHtmlSong(QStringLiteral("T"), artist, key, {})});
    QVERIFY(html.contains(QStringLiteral("    <h3>") + line + QStringLiteral("</h3>\n")));
    QVERIFY(html.contains(QStringLiteral("<span class=\"menu-song-artist\">") + line + QStringLiteral("</span>")));
}

void TestHtmlExports::slideTextEscaped()
{
    const QString html = StandaloneSetHtmlBuilder::build(
        QStringLiteral("<Close>"), QStringLiteral("S&ngs"), QStringLiteral("<b>Set</b>"),
        {StandaloneHtmlSong(QStringLiteral("a<b"), {}, std::nullopt, QStringLiteral("G  <C>\nrock & \"roll\"\n"))});
    // Spacing and line breaks in the song text are kept inside <pre>. &, < and > are escaped there
    // but quotes are not.
    QVERIFY(html.contains(QStringLiteral("<pre>G  &lt;C&gt;\nrock &amp; \"roll\"\n</pre>")));
    QVERIFY(html.contains(QStringLiteral("<title>&lt;b&gt;Set&lt;/b&gt;</title>")));
    QVERIFY(html.contains(QStringLiteral("<h2>a&lt;b</h2>")));
    QVERIFY(html.contains(QStringLiteral("1. a&lt;b</span>")));
    // The button labels are escaped as well, with the close mark after the label and the menu mark
    // before it.
    QVERIFY(html.contains(QStringLiteral("class=\"close-btn cb-1\">&lt;Close&gt; ✕</a>")));
    QVERIFY(html.contains(QStringLiteral("class=\"menu-btn mb-1\">☰ S&amp;ngs</a>")));
}

void TestHtmlExports::slotTextIsNeverFilled()
{
    // Slot names in titles and texts stay text: no markup is injected and nothing fails.
    const QString html = StandaloneSetHtmlBuilder::build(
        QStringLiteral("%%CLOSE_BUTTONS%%"), QStringLiteral("Songs"), QStringLiteral("%%SONG_SLIDES%%"),
        {StandaloneHtmlSong(QStringLiteral("%%SONG_SLIDES%%"), QStringLiteral("%%MENU_ITEMS%%"), std::nullopt,
                            QStringLiteral("%%FOO_1%% and %%PAGE_TITLE%%"))});
    // Text that looks like a slot name is shown as written, and the counts stay at one, so
    // inserted values are not filled again.
    QCOMPARE(html.count(QStringLiteral("class=\"slide\"")), 1);
    QCOMPARE(html.count(QStringLiteral("<li>")), 1);
    QCOMPARE(html.count(QStringLiteral("class=\"close-btn ")), 1);
    QVERIFY(html.contains(QStringLiteral("<title>%%SONG_SLIDES%%</title>")));
    QVERIFY(html.contains(QStringLiteral("<h2>%%SONG_SLIDES%%</h2>")));
    QVERIFY(html.contains(QStringLiteral("<h3>%%MENU_ITEMS%%</h3>")));
    QVERIFY(html.contains(QStringLiteral("<pre>%%FOO_1%% and %%PAGE_TITLE%%</pre>")));
}

void TestHtmlExports::noSlides()
{
    // An empty song list must throw ArgumentError naming "songs". Any other exception type is not
    // caught and fails the test.
    try {
        StandaloneSetHtmlBuilder::build(QStringLiteral("Close"), QStringLiteral("Songs"), QStringLiteral("T"), {});
        QFAIL("an empty song list was accepted");
    } catch (const ArgumentError &e) {
        QCOMPARE(e.name(), QStringLiteral("songs"));
        QCOMPARE(e.reason(), QStringLiteral("Song list cannot be empty."));
    }
}

void TestHtmlExports::songBookWellFormed()
{
    // Song text holding "</pre>" and a script tag must stay escaped inside the slide, and a song
    // with no key and one with empty text must still pass xmllint.
    verifyWellFormed(StandaloneSetHtmlBuilder::build(
        QStringLiteral("Close"), QStringLiteral("Songs"), QStringLiteral("Set & </title>"),
        {StandaloneHtmlSong(QStringLiteral("One <i>"), QStringLiteral("Band"), QStringLiteral("G"),
                            QStringLiteral("G   C\n</pre><script>x</script>\n& more")),
         StandaloneHtmlSong(QStringLiteral("Note"), {}, std::nullopt, QStringLiteral("Talk")),
         StandaloneHtmlSong(QStringLiteral("Two"), {}, QStringLiteral("Am"), QString())}));
}

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(TestHtmlExports)
#include "tst_html_exports.moc"
