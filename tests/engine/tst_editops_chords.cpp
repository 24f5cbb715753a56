/*
 * Data-driven Qt tests for the chord-editing helpers: widening a selection to whole lines, finding
 * an open bracket, spotting section lines, inserting chords and chord symbols, transposing,
 * ranking chords by use, picking a key and transposing a key name. Each test is a pair of slots.
 * The _data slot builds named rows, and its partner runs once per row, fetching the columns by
 * name. Sources carry selection markers that unmark splits into plain text and a TextSelection.
 * Results are turned back into marked strings with mark, so each expectation reads as text with ‸
 * for a caret and ⟦ ⟧ for the two ends of a selection.
 */
#include "engine/editor_chords.h"
#include "selection_markers.h"

#include <QTest>

using namespace stagora;
using stagora::testing::mark;
using stagora::testing::unmark;

// QtTest runs every private slot as a test. A slot named X_data is taken as the row table for slot
// X, not as a test of its own.
class TestEditopsChords : public QObject {
    Q_OBJECT
private slots:
    void coveredLines_data();
    void coveredLines();
    void insideBrackets_data();
    void insideBrackets();
    void sectionLine_data();
    void sectionLine();
    void edit_data();
    void edit();
    // Has no row table: it checks fixed calls whose selection lies past the end of the text.
    void selectionBeyondText();
    void chordsByUse_data();
    void chordsByUse();
    void effectiveKey_data();
    void effectiveKey();
    void transposeKeyName_data();
    void transposeKeyName();
};

void TestEditopsChords::coveredLines_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("covered");

    // The rows expect lines() to widen a selection to the whole lines it touches, without the
    // break after the last line. A caret just before a break belongs to the line before it, and
    // one just after a break belongs to the next line.
    QTest::newRow("caret in first line") << "ab‸c\ndef"
                                         << "⟦abc⟧\ndef";
    QTest::newRow("caret in last line") << "abc\nd‸ef"
                                        << "abc\n⟦def⟧";
    QTest::newRow("caret at line end") << "abc‸\ndef"
                                       << "⟦abc⟧\ndef";
    QTest::newRow("caret after line break") << "abc\n‸def"
                                            << "abc\n⟦def⟧";
    // With nothing to cover, the range stays empty at the caret.
    QTest::newRow("empty text") << "‸"
                                << "‸";
    // A caret on an empty last line gives an empty range there, not the line before it.
    QTest::newRow("empty last line") << "abc\n‸"
                                     << "abc\n‸";
    QTest::newRow("over two lines") << "a⟦bc\nd⟧ef\nx"
                                    << "⟦abc\ndef⟧\nx";
    QTest::newRow("backwards") << "a⟧bc\nd⟦ef\nx"
                               << "⟦abc\ndef⟧\nx";
    // A selection that ends right after a break stops at the end of the line before the break, so
    // "def" is not covered.
    QTest::newRow("ends after a line break") << "⟦abc\n⟧def"
                                             << "⟦abc⟧\ndef";
    // Selecting only an empty line and its break collapses to an empty range at that line's start.
    QTest::newRow("an empty line with its break") << "abc\n⟦\n⟧def"
                                                  << "abc\n‸\ndef";
    // A source without markers gives whatever selection unmark produces, and the rows expect
    // lines() to cover the first line from it.
    QTest::newRow("no selection") << "abc\ndef"
                                  << "⟦abc⟧\ndef";
}

void TestEditopsChords::coveredLines()
{
    QFETCH(QString, source);
    QFETCH(QString, covered);
    // Structured binding splits the marked source into the plain text and its selection.
    const auto [text, selection] = unmark(source);
    const auto range = source_edit::lines(text, selection);
    // The range is rebuilt as a TextSelection only so that mark can print it. An empty range
    // prints as a caret, a non-empty one as ⟦ ⟧.
    QCOMPARE(mark(text, TextSelection(range.start, range.end)), covered);
}

void TestEditopsChords::insideBrackets_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("inside");

    // The rows treat a position as inside brackets when an unclosed "[" comes before it on the
    // same line. A "]" in between closes it, and a line break ends the search, as in the "open on
    // the line before" row.
    QTest::newRow("text start") << "‸[C]" << false;
    QTest::newRow("after the bracket") << "[‸C]" << true;
    QTest::newRow("before the closing") << "[C‸]" << true;
    QTest::newRow("after the closing") << "[C]‸" << false;
    QTest::newRow("open on the line before") << "[C\n‸x" << false;
    QTest::newRow("open and unclosed") << "x [ab‸" << true;
    QTest::newRow("stray closing") << "]‸" << false;
    // Only the last "[" before the caret matters: the earlier "[a]" is closed, but the later "["
    // is still open.
    QTest::newRow("second bracket") << "[a]b[‸" << true;
}

void TestEditopsChords::insideBrackets()
{
    QFETCH(QString, source);
    QFETCH(bool, inside);
    const auto [text, selection] = unmark(source);
    // Every row has a single caret, so base() is that caret's offset.
    QCOMPARE(source_edit::insideBrackets(text, selection.base()), inside);
}

void TestEditopsChords::sectionLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("section");

    // Bracketed section names count in both their opening and "[/...]" closing forms, while a
    // chord in brackets such as "[Am]" does not.
    QTest::newRow("header") << "[Chorus]" << true;
    QTest::newRow("end line") << "[/Chorus]" << true;
    QTest::newRow("short start") << "{soc}" << true;
    QTest::newRow("short end") << "{eot}" << true;
    // Brace directives count when they start or end a section, in short or long form, with or
    // without a label after the colon.
    QTest::newRow("long start with label") << "{start_of_verse: Verse 1}" << true;
    // Blanks, case and hyphens in the directive name are ignored, so this line counts like
    // "{start_of_bridge}".
    QTest::newRow("unnormalised name") << " { Start-Of-Bridge } " << true;
    QTest::newRow("grid end") << "{end_of_grid}" << true;
    // A comment directive is not a section line even though it uses braces.
    QTest::newRow("comment directive") << "{c: Intro}" << false;
    QTest::newRow("chord in brackets") << "[Am]" << false;
    QTest::newRow("lyric") << "Chorus" << false;
}

void TestEditopsChords::sectionLine()
{
    QFETCH(QString, line);
    QFETCH(bool, section);
    QCOMPARE(source_edit::isSectionLine(line), section);
}

// Rows: source with selection markers, operation, argument, expected source with markers.
//   chord      insertChord(argument)
//   symbol     insertChordSymbol(argument)
//   transpose  transposeSource by the signed shift; a trailing "b" prefers flats
void TestEditopsChords::edit_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");

    // Plain text.
    QTest::newRow("plain: after a word") << "Hello‸"
                                         << "chord"
                                         << "G"
                                         << "Hello G‸";
    // In plain text a blank is added before the chord only after a non-blank character. A blank,
    // tab, NBSP, line break or the text start needs none, as the following rows show.
    QTest::newRow("plain: after a blank") << "Hello ‸"
                                          << "chord"
                                          << "G"
                                          << "Hello G‸";
    QTest::newRow("plain: after a tab") << "a\t‸b"
                                        << "chord"
                                        << "G"
                                        << "a\tG‸b";
    QTest::newRow("plain: after NBSP") << "a\u00a0‸"
                                       << "chord"
                                       << "G"
                                       << "a\u00a0G‸";
    QTest::newRow("plain: after a line break") << "a\n‸"
                                               << "chord"
                                               << "G"
                                               << "a\nG‸";
    QTest::newRow("plain: text start") << "‸Hello"
                                       << "chord"
                                       << "G"
                                       << "G‸Hello";
    // The selected "D" is removed and the chord takes its place. Because a blank already comes
    // before it, no extra blank is added.
    QTest::newRow("plain: replaces the selection") << "C ⟦D⟧ E"
                                                   << "chord"
                                                   << "F#m"
                                                   << "C F#m‸ E";
    // A backward selection replaces the same span as a forward one: " world" is removed, and then
    // a blank is added after "Hello".
    QTest::newRow("plain: backward selection") << "Hello⟧ world⟦!"
                                               << "chord"
                                               << "G"
                                               << "Hello G‸!";
    // With no markers, insertChord appends at the end of the text.
    QTest::newRow("plain: no selection means the end") << "Hello"
                                                       << "chord"
                                                       << "G"
                                                       << "Hello G‸";
    QTest::newRow("plain: empty text") << ""
                                       << "chord"
                                       << "G"
                                       << "G‸";

    // ChordPro text (a directive line or two bracketed chords make it ChordPro).
    QTest::newRow("chordpro: text start") << "‸[C]Amazing [G]grace"
                                          << "chord"
                                          << "G"
                                          << "[G]‸[C]Amazing [G]grace";
    QTest::newRow("chordpro: no space added") << "{t: X}\nHello‸"
                                              << "chord"
                                              << "G"
                                              << "{t: X}\nHello[G]‸";
    // A selection inside existing brackets is replaced without adding new brackets.
    QTest::newRow("chordpro: selected chord replaced") << "[⟦C⟧]Amazing [G]grace"
                                                       << "chord"
                                                       << "Am"
                                                       << "[Am‸]Amazing [G]grace";
    QTest::newRow("chordpro: empty brackets") << "{t: X}\n[‸]Amazing"
                                              << "chord"
                                              << "G"
                                              << "{t: X}\n[G‸]Amazing";
    // An open "[" earlier on the same line makes the chord join that bracket, so "7" extends "C"
    // rather than starting "[7]".
    QTest::newRow("chordpro: joins an open bracket") << "{t: X}\nHi [C‸"
                                                     << "chord"
                                                     << "7"
                                                     << "{t: X}\nHi [C7‸";
    // A "[" on an earlier line does not count as open, so the chord gets its own brackets.
    QTest::newRow("chordpro: bracket of an earlier line") << "{t: X}\n[\nHe‸llo"
                                                          << "chord"
                                                          << "G"
                                                          << "{t: X}\n[\nHe[G]‸llo";
    QTest::newRow("chordpro: no selection means the end") << "{t: X}\nHi"
                                                          << "chord"
                                                          << "D"
                                                          << "{t: X}\nHi[D]‸";

    // Chord symbols.
    QTest::newRow("symbol: into the chord before") << "{t: X}\n[C]‸ love"
                                                   << "symbol"
                                                   << "7"
                                                   << "{t: X}\n[C7‸] love";
    // Two bracketed chords make this ChordPro without a directive, and the symbol goes into the
    // second chord, the one just before the caret.
    QTest::newRow("symbol: second chord") << "[C]Hi [G]‸there"
                                          << "symbol"
                                          << "m"
                                          << "[C]Hi [Gm‸]there";
    // The "]" here closes a bracket opened on an earlier line, so the symbol stays after it.
    QTest::newRow("symbol: bracket opened on an earlier line") << "{t: X}\n[C\n]‸x"
                                                               << "symbol"
                                                               << "7"
                                                               << "{t: X}\n[C\n]7‸x";
    QTest::newRow("symbol: stray closing bracket") << "{t: X}\nfoo]‸"
                                                   << "symbol"
                                                   << "7"
                                                   << "{t: X}\nfoo]7‸";
    // A single bracketed chord without a directive leaves the text plain, so the symbol is typed
    // after the bracket as is.
    QTest::newRow("symbol: plain text stays after the bracket") << "[C]‸ Hello"
                                                                << "symbol"
                                                                << "7"
                                                                << "[C]7‸ Hello";
    QTest::newRow("symbol: a selection is replaced") << "{t: X}\n[C⟦sus4⟧]"
                                                     << "symbol"
                                                     << "7"
                                                     << "{t: X}\n[C7‸]";
    // Unlike insertChord, insertChordSymbol adds no blank after a non-blank character in plain
    // text.
    QTest::newRow("symbol: no space in plain text") << "C‸"
                                                    << "symbol"
                                                    << "/"
                                                    << "C/‸";

    // Transposition of plain chord lines keeps the columns.
    QTest::newRow("columns kept") << "‸Am  G"
                                  << "transpose"
                                  << "+1"
                                  << "‸A#m G#";
    // With only one blank to spare, the rows keep at least one blank, so "G#" moves from column 3
    // to column 4.
    QTest::newRow("grown chord pushes the next") << "‸Am G"
                                                 << "transpose"
                                                 << "+1"
                                                 << "‸A#m G#";
    // Each growth pushes the next chord. C# sits at 0, D# at 3 and F at 6, because F is no longer
    // than E and shifts only by the earlier growth.
    QTest::newRow("grown chords in a row") << "‸C D E"
                                           << "transpose"
                                           << "+1"
                                           << "‸C# D# F";
    // A shrunk chord pads the gap instead, so "G" stays at column 5, where "G#" was.
    QTest::newRow("shrunk chord keeps the next column") << "‸C#m  G#"
                                                        << "transpose"
                                                        << "-1"
                                                        << "‸Cm   G";
    QTest::newRow("leading blanks kept") << "‸   C    G"
                                         << "transpose"
                                         << "+2"
                                         << "‸   D    A";
    QTest::newRow("bars and repeats stay") << "‸C | G | x2"
                                           << "transpose"
                                           << "+2"
                                           << "‸D | A | x2";
    // Trailing blanks on a transposed chord line are removed, and the lyric line below is
    // untouched.
    QTest::newRow("trailing blanks dropped") << "‸C G   \nla"
                                             << "transpose"
                                             << "+2"
                                             << "‸D A\nla";
    // "+1b" means shift 1 spelled with flats. Bass notes after "/" are transposed too, and Eb/G
    // still starts at column 3, where D/F# did.
    QTest::newRow("flats") << "‸C  D/F#"
                           << "transpose"
                           << "+1b"
                           << "‸Db Eb/G";
    QTest::newRow("chords over lyric") << "‸C       G\nAmazing grace"
                                       << "transpose"
                                       << "+7"
                                       << "‸G       D\nAmazing grace";
    // The caret keeps its numeric offset, not its place in the words. It was at offset 15; the
    // first line grew by one character, so offset 15 now falls between "wo" and "rld".
    QTest::newRow("caret keeps its offset") << "Am  G\nHello wor‸ld"
                                            << "transpose"
                                            << "+1"
                                            << "A#m G#\nHello wo‸rld";
    // "Gb" becomes the one-character "G", so caret offset 2 is clamped to 1.
    QTest::newRow("caret clamped to the new length") << "Gb‸"
                                                     << "transpose"
                                                     << "+1"
                                                     << "G‸";
    // With no markers, the whole text is transposed and the caret ends at offset 0.
    QTest::newRow("no selection: caret at 0") << "C G"
                                              << "transpose"
                                              << "+2"
                                              << "‸D A";
    // In plain text a line starting with "#" is left alone, even when it holds a bracketed chord.
    QTest::newRow("plain comment stays") << "‸# Capo [C]\nC  G\nHello"
                                         << "transpose"
                                         << "+2"
                                         << "‸# Capo [C]\nD  A\nHello";
    // In plain text, a bracketed chord in a lyric line is transposed, and the blanks inside its
    // brackets are dropped.
    QTest::newRow("plain lyric with a bracketed chord") << "‸Hello [ C ] there\nG"
                                                        << "transpose"
                                                        << "+2"
                                                        << "‸Hello [D] there\nA";
    // In ChordPro, bracketed chords inside a comment directive are transposed as well.
    QTest::newRow("chordpro comment moves") << "‸{c: play [C]}\n[G]Hello"
                                            << "transpose"
                                            << "+2"
                                            << "‸{c: play [D]}\n[A]Hello";
    // Brackets that are not chords, such as "[x2]" and "[Intro]", stay as they are. At +3, "Am"
    // becomes "Cm" and "[ C ]" becomes "[D#]" with its blanks dropped.
    QTest::newRow("chordpro: other brackets stay") << "‸{t: X}\n[x2] [Am] [ C ] [Intro]"
                                                   << "transpose"
                                                   << "+3"
                                                   << "‸{t: X}\n[x2] [Cm] [D#] [Intro]";
    // In ChordPro, only bracketed chords move; bare chord lines stay as they are.
    QTest::newRow("chordpro: bare chord lines stay") << "‸{t: X}\nC  G\n[C]Hi"
                                                     << "transpose"
                                                     << "+2"
                                                     << "‸{t: X}\nC  G\n[D]Hi";
    // Only the lines the selection touches are transposed, and the result selects those whole
    // lines, as lines() would.
    QTest::newRow("selected lines only") << "C G\n⟦D A\nLy⟧rics\nE"
                                         << "transpose"
                                         << "+2"
                                         << "C G\n⟦E B\nLyrics⟧\nE";
    QTest::newRow("selection ending after a line break") << "⟦D A\n⟧E B"
                                                         << "transpose"
                                                         << "+2"
                                                         << "⟦E B⟧\nE B";
    // A backward selection comes back as a forward selection over the covered line.
    QTest::newRow("backward selection") << "⟧D A⟦\nE"
                                        << "transpose"
                                        << "+2"
                                        << "⟦E B⟧\nE";
    // Shift 0 still rewrites chords in the chosen spelling, so without flats Db becomes C#.
    QTest::newRow("shift 0 respells") << "‸Db"
                                      << "transpose"
                                      << "0"
                                      << "‸C#";
}

void TestEditopsChords::edit()
{
    QFETCH(QString, source);
    QFETCH(QString, operation);
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    const auto [text, selection] = unmark(source);

    // result needs a value before one of the branches assigns it, and SourceEdit is built here
    // from the unchanged text and selection.
    SourceEdit result(text, selection);
    if (operation == u"chord") {
        result = insertChord(text, selection, argument);
    } else if (operation == u"symbol") {
        result = insertChordSymbol(text, selection, argument);
    } else {
        // Any operation other than "chord" and "symbol" is a transposition. For "+1b", flats is
        // true and "+1" parses to 1. For "-1", flats is false and the whole argument parses to -1.
        const bool flats = argument.endsWith(u'b');
        const int shift = (flats ? argument.chopped(1) : argument).toInt();
        result = transposeSource(text, selection, shift, flats);
    }
    // This overload of mark prints the edited text together with the selection that SourceEdit
    // carries.
    QCOMPARE(mark(result), expected);
}

void TestEditopsChords::selectionBeyondText()
{
    // A selection left over from a longer text means the end of this one.
    QCOMPARE(mark(insertChord(QStringLiteral("Hi"), TextSelection(1, 9), QStringLiteral("G"))), u"Hi G‸");
    // Offset 7 lies past the three-character "[C]", so it is taken as the end. With one bracketed
    // chord and no directive, the symbol goes after "]".
    QCOMPARE(mark(insertChordSymbol(QStringLiteral("[C]"), TextSelection(7, 7), QStringLiteral("7"))), u"[C]7‸");
    // Transposition: the whole song, with the caret clamped.
    QCOMPARE(mark(transposeSource(QStringLiteral("Gb"), TextSelection(9, 9), 1, false)), u"G‸");
}

void TestEditopsChords::chordsByUse_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("chords"); // joined by spaces

    // Chords are ranked by how often they occur, most first. G and C each appear twice and D once;
    // G comes before C because it appears first.
    QTest::newRow("plain by use") << "G C G\nAmazing grace\nC D"
                                  << ""
                                  << "G C D";
    // B and C both appear twice, and B comes first because "B" occurs before "C" in the text. A
    // appears once, so it comes last.
    QTest::newRow("ties keep first appearance") << "A B C\nC B"
                                                << ""
                                                << "B C A";
    // The line label and the markup around the chords are not counted as chords.
    QTest::newRow("plain label and markup") << "Intro: Am G\n*b:F  C*\nla la"
                                            << ""
                                            << "Am G F C";
    QTest::newRow("two-word label") << "Verse 2: D\nla"
                                    << ""
                                    << "D";
    // In plain text, brackets in lyric lines are not counted here, though effectiveKey does use
    // them.
    QTest::newRow("plain lyric brackets not counted") << "G\nHello [C] world"
                                                      << ""
                                                      << "G";
    // Spellings are counted apart: Bb twice and A# once, not one pitch three times.
    QTest::newRow("spelling kept") << "Bb A#\nBb"
                                   << ""
                                   << "Bb A#";
    // When the text has chords, the key adds none. Here "C" does not appear, "[x2]" is skipped and
    // "[ F ]" counts as F.
    QTest::newRow("chordpro") << "[Am]Hello [G]world [Am]again [x2] [ F ]"
                              << "C"
                              << "Am G F";
    // In ChordPro, bare chord lines are not counted; only bracketed chords are.
    QTest::newRow("chordpro chord lines not counted") << "{t: X}\nE F\n[C]Hi"
                                                      << ""
                                                      << "C";
    // With no chords in the text, the key's six chords are listed from its root. A minor key gives
    // i, III, iv, v, VI and VII, and a major key gives I, ii, iii, IV, V and vi.
    QTest::newRow("key Am") << "Hello"
                            << "Am"
                            << "Am C Dm Em F G";
    QTest::newRow("key F") << "Hello"
                           << "F"
                           << "F Gm Am Bb C Dm";
    QTest::newRow("key C") << ""
                           << "C"
                           << "C Dm Em F G Am";
    // The key is trimmed and its "7" ignored, so " Em7 " acts as E minor.
    QTest::newRow("key with blanks and extension") << ""
                                                   << " Em7 "
                                                   << "Em G Am Bm C D";
    QTest::newRow("key Ebm") << ""
                             << "Ebm"
                             << "Ebm Gb Abm Bbm B Db";
    // "Do" is not a chord, so the first chord in the text, D, serves as a major key.
    QTest::newRow("key from the text") << "Hello [D] there"
                                       << "Do"
                                       << "D Em F#m G A Bm";
    // No key and no chords give an empty list, which joins to an empty string.
    QTest::newRow("no key, no chord") << "Hello"
                                      << ""
                                      << "";
}

void TestEditopsChords::chordsByUse()
{
    QFETCH(QString, source);
    QFETCH(QString, key);
    QFETCH(QString, chords);
    QCOMPARE(stagora::chordsByUse(source, key).join(u' '), chords);
}

void TestEditopsChords::effectiveKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected"); // "none" for no key

    // A key that parses is trimmed and wins over the chords in the text.
    QTest::newRow("given key trimmed") << " G "
                                       << "[A]x [B]y"
                                       << "G";
    // With no key given, the first chord of the first chord line in plain text is used.
    QTest::newRow("first chord of a chord line") << ""
                                                 << "Hello\nAm  C\nla"
                                                 << "Am";
    // An unusable key falls back to the text. An empty bracket and "[x2]" are skipped until
    // "[Dm]".
    QTest::newRow("first usable bracket") << "Do"
                                          << "{t: X}\n[ ]Hi [x2] [Dm]there"
                                          << "Dm";
    // A bracketed chord in a plain lyric line counts here and wins over the later chord line.
    QTest::newRow("bracket in a plain lyric line") << ""
                                                   << "Sing [C] along\nG D"
                                                   << "C";
    QTest::newRow("chordpro ignores bare chord lines") << ""
                                                       << "{t: X}\nC G\n[D]Hi"
                                                       << "D";
    QTest::newRow("nothing") << ""
                             << "Hello"
                             << "none";
}

void TestEditopsChords::effectiveKey()
{
    QFETCH(QString, key);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    // An empty optional is shown as "none" so it can be compared as a string.
    QCOMPARE(stagora::effectiveKey(key, source).value_or(QStringLiteral("none")), expected);
}

void TestEditopsChords::transposeKeyName_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("flats");
    QTest::addColumn<QString>("expected");

    // Empty input is returned empty.
    QTest::newRow("empty") << "" << 2 << false << "";
    // Input that is not a chord comes back unchanged, blanks included.
    QTest::newRow("not a chord") << "  Do " << 2 << false << "  Do ";
    // A chord is trimmed before it is transposed: A minor up 3 gives "Cm".
    QTest::newRow("minor with blanks") << " Am " << 3 << false << "Cm";
    QTest::newRow("flats") << "F#" << 1 << true << "G";
    // Shifting below C wraps around to B.
    QTest::newRow("down") << "C" << -1 << true << "B";
    // The bass note moves by the same shift: Bb and D up 2 give C and E.
    QTest::newRow("bass") << "Bb/D" << 2 << false << "C/E";
}

void TestEditopsChords::transposeKeyName()
{
    QFETCH(QString, key);
    QFETCH(int, shift);
    QFETCH(bool, flats);
    QFETCH(QString, expected);
    QCOMPARE(stagora::transposeKeyName(key, shift, flats), expected);
}

// The macro builds a main that runs the tests without a GUI application. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestEditopsChords)
#include "tst_editops_chords.moc"
