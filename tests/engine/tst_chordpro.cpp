/*
 * Data-driven tests for the ChordPro parser and its helper functions. Each *_data slot adds named
 * rows, and its paired slot fetches the columns and compares the result. Parse results go through
 * the shared dump helper, which joins block descriptions with " ; ", so expected values read like
 * lyric(...), start(kind:label), comment(style:text) or tab(...). The meta slot reuses that dump
 * and keeps only a leading meta(...) segment. The other slots call the chord test, the ChordPro
 * detector, the lyric-line getters, the directive-name helpers and the enum-name functions
 * directly.
 */
#include "engine/chord_pro_parser.h"
#include "song_text_dump.h"

#include <QTest>

using namespace stagora;
using stagora::testing::dump;

class TestChordPro : public QObject {
    Q_OBJECT
private slots:
    // QTest runs each slot once per row that its matching *_data slot adds, and the row name
    // appears in failure output.
    void parse_data();
    void parse();
    void meta_data();
    void meta();
    void strictChord_data();
    void strictChord();
    void isChordPro_data();
    void isChordPro();
    void lyricLineGetters();
    void directiveNames();
    void enumText();
};

void TestChordPro::parse_data()
{
    // In lyric(...), "|" separates tokens and <X> marks the chord that starts a token; text that
    // is not a chord stays literal inside a token.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("blocks");

    // Lines and tokens
    QTest::newRow("empty text") << ""
                                << "empty";
    // Text after the final break counts as one more line, dumped as empty. A dropped directive, by
    // contrast, yields no block at all (see "empty comment").
    QTest::newRow("final line break") << "la\n"
                                      << "lyric(la) ; empty";
    // Both CRLF and a lone CR end a line here.
    QTest::newRow("CRLF and lone CR") << "a\r\nb\rc"
                                      << "lyric(a) ; lyric(b) ; lyric(c)";
    // A line made only of tabs, spaces and a no-break space is dumped as empty rather than as a
    // lyric.
    QTest::newRow("white space only") << " \t\u00a0"
                                      << "empty";
    QTest::newRow("text before chord") << "Hello [C]world"
                                       << "lyric(Hello |<C>world)";
    QTest::newRow("leading chord") << "[G]Amazing [D]grace"
                                   << "lyric(<G>Amazing |<D>grace)";
    // "[x]" fails the chord test, so it stays as literal text in the same token instead of
    // starting a new one.
    QTest::newRow("unknown group joins text") << "[Am]Hello [x]world"
                                              << "lyric(<Am>Hello [x]world)";
    QTest::newRow("adjacent chords") << "[C][G]"
                                     << "lyric(<C>|<G>)";
    // Cm7b5 is outside the strict chord set (see strictChord_data), so the whole bracket remains
    // text.
    QTest::newRow("not a strict chord") << "[Cm7b5]Hi"
                                        << "lyric([Cm7b5]Hi)";
    QTest::newRow("chord trimmed") << "[ G7 ]la"
                                   << "lyric(<G7>la)";
    // Text before the first chord becomes its own token, and surrounding spaces are kept on both
    // sides.
    QTest::newRow("leading spaces kept") << "  [C]la  "
                                         << "lyric(  |<C>la  )";
    // The non-chord "[Verse]" is kept as text, and the following real chord still opens a new
    // token.
    QTest::newRow("bracket before chord") << "[Verse][D]la"
                                          << "lyric([Verse]|<D>la)";
    // A "[" with no closing bracket is plain text, not a chord.
    QTest::newRow("unclosed bracket") << "[C]la [G"
                                      << "lyric(<C>la [G)";

    // Directives
    QTest::newRow("soc") << "{soc}"
                         << "start(chorus)";
    // A value that is blank after the colon gives a start with no label.
    QTest::newRow("soc blank value") << "{soc: }"
                                     << "start(chorus)";
    QTest::newRow("soc label") << "{soc: Chorus 2}"
                               << "start(chorus:Chorus 2)";
    // Directive names match regardless of case, and dashes are treated like underscores.
    QTest::newRow("mixed-case dashed name") << "{Start-Of-Chorus}"
                                            << "start(chorus)";
    // Spaces inside and around the braces are trimmed, spaces in the name are accepted, and "="
    // works as the value separator.
    QTest::newRow("spaced name, = value") << "  { start of verse = Verse 1 }  "
                                          << "start(verse:Verse 1)";
    // An end with no open section still yields an end block; here the last {end_of_bridge} has no
    // matching start.
    QTest::newRow("section kinds")
        << "{sov}\n{eov}\n{sob: B}\n{eob}\n{start_of_part: Intro}\n{end_of_part}\n{end_of_bridge}"
        << "start(verse) ; end(verse) ; start(bridge:B) ; end(bridge) ; start(part:Intro) ; end(part) ; end(bridge)";
    // The parser does not balance sections: a leading end and an unclosed start both pass through
    // as they are.
    QTest::newRow("unbalanced sections") << "{eoc}\n{sov}"
                                         << "end(chorus) ; start(verse)";
    // An empty comment produces no block, so the whole dump is the empty string rather than
    // "empty".
    QTest::newRow("empty comment") << "{c:}"
                                   << "";
    // Each comment alias maps to one of three styles, and the value is trimmed ("  Softly "
    // becomes "Softly").
    QTest::newRow("comments")
        << "{c: Slowly}\n{comment_italic:  Softly }\n{cb: Boxed}\n{comment_box: B2}\n{ci: I}\n{comment: N}"
        << "comment(normal:Slowly) ; comment(italic:Softly) ; comment(box:Boxed) ; comment(box:B2) ; "
           "comment(italic:I) ; comment(normal:N)";
    // Every new-page spelling, physical or not, becomes the same page-break block.
    QTest::newRow("breaks") << "{column_break}\n{new_page}\n{np}\n{new_physical_page}\n{npp}"
                            << "column-break ; page-break ; page-break ; page-break ; page-break";
    // Header directives, unknown names, and tab or grid ends outside any block produce no blocks.
    QTest::newRow("headers and unknown names dropped")
        << "{title: X}\n{t: X}\n{subtitle: S}\n{st: S}\n{artist: A}\n{composer: C}\n{lyricist: L}\n{album: B}\n"
           "{year: 1779}\n{key: G}\n{duration: 3:10}\n{highlight: x}\n{eot}\n{eog}"
        << "";
    // A directive must fill the whole line; trailing text turns the line into a lyric.
    QTest::newRow("text beside a directive is lyric") << "{c: x} la"
                                                      << "lyric({c: x} la)";
    // A second closing brace inside the value makes the line a lyric.
    QTest::newRow("brace in value is lyric") << "{c: a}b}"
                                             << "lyric({c: a}b})";

    // Raw tab and grid blocks
    QTest::newRow("tab holds directives raw") << "{start_of_tab}\n{c: x}\n{eot}\n{eot}"
                                              << "start(tab) ; tab({c: x}) ; end(tab)";
    // Inside a tab, a blank line becomes tab() and bracketed chords are not parsed.
    QTest::newRow("tab keeps blanks, chords and value") << "{sot: Riff}\ne|--0--|\n\n[C]x\n{end_of_tab}"
                                                        << "start(tab) ; tab(e|--0--|) ; tab() ; tab([C]x) ; end(tab)";
    // The tab end still closes when written with mixed case, dashes and surrounding spaces.
    QTest::newRow("tab end spelled loosely") << "{sot}\n  {End-Of-Tab}  "
                                             << "start(tab) ; end(tab)";
    // A grid closes only on a grid end; {eot} inside it is kept as a raw grid line.
    QTest::newRow("grid ignores tab end") << "{sog}\n| C . | G . |\n{eot}\n{eog}\n{eog}"
                                          << "start(grid) ; grid(| C . | G . |) ; grid({eot}) ; end(grid)";
    // Without an end, the tab swallows every remaining line, including {soc}, and no end block is
    // emitted.
    QTest::newRow("unterminated tab runs to the end") << "{sot}\n{soc}\nla"
                                                      << "start(tab) ; tab({soc}) ; tab(la)";
    // A tempo directive inside a tab stays raw and does not reach the metadata, so the dump has no
    // meta(...) prefix.
    QTest::newRow("meta inside tab is raw") << "{sot}\n{tempo: 90}\n{eot}"
                                            << "start(tab) ; tab({tempo: 90}) ; end(tab)";
}

void TestChordPro::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, blocks);
    // The parse result is compared as one dump string, so the block order and count must match
    // exactly.
    QCOMPARE(dump(ChordProParser::parse(text)), blocks);
}

void TestChordPro::meta_data()
{
    // An empty expected value means the dump did not start with meta(...); "-" in a dump marks a
    // field that was not set.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("meta");

    QTest::newRow("none") << "[C]la"
                          << "";
    QTest::newRow("all three") << "{tempo: 120}\n{time: 3/4}\n{capo: 2}"
                               << "meta(tempo=120,time=3/4,capo=2)";
    // A tempo with trailing units does not parse, and no meta segment appears.
    QTest::newRow("tempo with units") << "{tempo: 120 bpm}"
                                      << "";
    // A later unreadable value discards an earlier valid one instead of being ignored.
    QTest::newRow("last unreadable tempo wins") << "{tempo: 90}\n{tempo: fast}"
                                                << "";
    QTest::newRow("last tempo wins") << "{tempo: 90}\n{tempo: 96}"
                                     << "meta(tempo=96,time=-,capo=-)";
    // A later empty time clears the earlier 4/4.
    QTest::newRow("empty time clears") << "{time: 4/4}\n{time:}"
                                       << "";
    // A sign is accepted for capo, and a 0x prefix is read as hex: 0x60 = 6·16 = 96.
    QTest::newRow("capo sign and hex") << "{capo: -1}\n{tempo=0x60}"
                                       << "meta(tempo=96,time=-,capo=-1)";
    // A capo value too large for the integer type is rejected rather than clamped.
    QTest::newRow("capo overflow") << "{capo: 99999999999999999999}"
                                   << "";
    QTest::newRow("capo decimal") << "{capo: 2.0}"
                                  << "";
}

void TestChordPro::meta()
{
    QFETCH(QString, text);
    QFETCH(QString, meta);
    const ChordProDocument document = ChordProParser::parse(text);
    const QString dumped = dump(document);
    // The first " ; " segment is kept only when the dump opens with meta(; otherwise an empty
    // QString is compared.
    QCOMPARE(dumped.startsWith(u"meta(") ? dumped.section(QStringLiteral(" ; "), 0, 0) : QString(), meta);
}

void TestChordPro::strictChord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("chord");
    // The chord text doubles as the row name. Accepted forms cover sharps and flats, m, maj, sus,
    // add, dim, extensions and slash bass.
    for (const char *c : {"C", "Asus4", "E7sus4", "C6add9", "F#m7", "Bb/D", "Cmaj7", "Dm/F#", "Gdim7", "Bbmaj13"})
        QTest::newRow(c) << QString::fromUtf8(c) << true;
    // Rejected forms include altered fifths, parentheses, #11, the Unicode sharp sign, "+", H,
    // lowercase roots and words. This set is narrower than parseChord's: tst_chords accepts
    // "C7(b9)" and "C♯m7♭5".
    for (const char *c : {"Cm7b5", "C7(b9)", "Cmaj7#11", "C♯", "C+", "H7", "c", "Verse", "x2", ""})
        QTest::newRow(c) << QString::fromUtf8(c) << false;
}

void TestChordPro::strictChord()
{
    QFETCH(QString, text);
    QFETCH(bool, chord);
    QCOMPARE(isStrictChordProChord(text), chord);
}

void TestChordPro::isChordPro_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("chordPro");

    // Detection needs two bracketed strict chords, which may be on different lines, or a line that
    // is wholly a directive. Section names and wide chords do not count.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("single chord") << "[C] only one" << false;
    QTest::newRow("section names") << "[Verse]\nla la\n[Chorus]\nla" << false;
    QTest::newRow("wide chords only") << "[Cm7b5] la [C7(b9)] la" << false;
    QTest::newRow("two chords") << "[C] la [G] la" << true;
    QTest::newRow("chords on two lines") << "[C]la\nla [ G ]la" << true;
    // Spaces around a directive line do not stop it from counting.
    QTest::newRow("spaced directive") << "la\n   {title: X}   \nla" << true;
    QTest::newRow("directive with CRLF") << "{title: X}\r\nla" << true;
    QTest::newRow("plain sheet") << "C   G\nHello world" << false;
}

void TestChordPro::isChordPro()
{
    QFETCH(QString, text);
    QFETCH(bool, chordPro);
    QCOMPARE(ChordProParser::isChordPro(text), chordPro);
}

void TestChordPro::lyricLineGetters()
{
    // There is no final break, so only two blocks exist and no trailing empty block.
    const ChordProDocument document = ChordProParser::parse(QStringLiteral("A[G]mazing [x] grace\nno chords"));
    QCOMPARE(document.blocks().size(), 2u);
    const auto &withChords = std::get<ChordProLyricLine>(document.blocks()[0]);
    QVERIFY(withChords.hasChords());
    // plainText drops the chords but keeps the non-chord "[x]" text: "A[G]mazing" joins back to
    // "Amazing".
    QCOMPARE(withChords.plainText(), QStringLiteral("Amazing [x] grace"));
    const auto &without = std::get<ChordProLyricLine>(document.blocks()[1]);
    QVERIFY(!without.hasChords());
    QCOMPARE(without.plainText(), QStringLiteral("no chords"));
}

void TestChordPro::directiveNames()
{
    // Normalisation trims, lowercases, and turns both dashes and spaces into underscores.
    QCOMPARE(normalizeDirectiveName(QStringLiteral(" Start-Of Chorus ")), QStringLiteral("start_of_chorus"));
    QVERIFY(sectionStartDirectiveType(QStringLiteral("sog")) == ChordProSectionType::grid);
    QVERIFY(sectionEndDirectiveType(QStringLiteral("end_of_part")) == ChordProSectionType::part);
    // Neither "sop" nor "eop" is a recognised short form for part, so both lookups return an empty
    // result.
    QVERIFY(!sectionStartDirectiveType(QStringLiteral("sop")));
    QVERIFY(!sectionEndDirectiveType(QStringLiteral("eop")));
    QVERIFY(commentDirectiveStyle(QStringLiteral("comment_box")) == ChordProCommentStyle::box);
    QVERIFY(!commentDirectiveStyle(QStringLiteral("highlight")));
}

void TestChordPro::enumText()
{
    // Enum names are spelled as "Type.value", and this includes the none value.
    QCOMPARE(chordProSectionTypeName(ChordProSectionType::chorus), QStringLiteral("ChordProSectionType.chorus"));
    QCOMPARE(chordProSectionTypeName(ChordProSectionType::none), QStringLiteral("ChordProSectionType.none"));
    QCOMPARE(chordProCommentStyleName(ChordProCommentStyle::italic), QStringLiteral("ChordProCommentStyle.italic"));
}

// QTEST_GUILESS_MAIN builds a main on QCoreApplication; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestChordPro)
#include "tst_chordpro.moc"
