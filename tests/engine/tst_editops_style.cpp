/*
 * Checks the inline style markup written as *tags:text* and the editing commands built on it.
 * findStyleMarkup locates runs as offsets, and styleTagNames expands tag lists into full names.
 * StyledLine::parse turns a line into tagged characters, and serialize writes them back in a
 * canonical form. styleSource and clearStyle use these to apply or remove a tag across a
 * selection. Sources carry selection markers, unmarked before the call and marked on the result,
 * so one comparison checks both text and selection.
 */
#include "engine/chord_pro_conversion.h"
#include "engine/editor_style.h"
#include "engine/style_markup.h"
#include "selection_markers.h"

#include <QTest>

using namespace stagora;
using stagora::testing::mark;
using stagora::testing::unmark;

namespace {

// Runs of equally tagged characters: "raw offset of the first:text{tag,tag}", joined by " | ".
QString dumpRuns(const StyledLine &line)
{
    QStringList runs;
    const auto &characters = line.characters();
    // The outer loop never advances i itself. The inner loop consumes a run of characters whose
    // tag sets equal the first one's, so every character lands in exactly one run.
    for (size_t i = 0; i < characters.size();) {
        const auto &first = characters[i];
        QString text;
        for (; i < characters.size() && characters[i].tags == first.tags; ++i)
            text += characters[i].character;
        // raw is the source offset stored for the run's first character. In "*b+i:Hello*" the H
        // has raw 5, just past the five markup characters before it.
        QString run = QString::number(first.raw) + u':' + text;
        // Untagged runs are written without braces, which keeps plain text readable in the
        // expected strings.
        if (!first.tags.isEmpty())
            run += u'{' + first.tags.list().join(u',') + u'}';
        runs.append(run);
    }
    return runs.join(QStringLiteral(" | "));
}

} // namespace

class TestEditopsStyle : public QObject {
    Q_OBJECT
private slots:
    void markupRuns_data();
    void markupRuns();
    void tagNames_data();
    void tagNames();
    void parse_data();
    void parse();
    void canonicalForm_data();
    void canonicalForm();
    void restyle_data();
    void restyle();
    void starInsideStyledText();
};

void TestEditopsStyle::markupRuns_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("runs"); // start,textStart,textEnd,end per run

    // In "a *b:x* c" the run starts at the star, offset 2. Its text x spans 5 to 6, and end 7 lies
    // just past the closing star.
    QTest::newRow("closed") << "a *b:x* c"
                            << "2,5,6,7";
    // Without a closing star the run ends at the line's end, so textEnd and end are both 8.
    QTest::newRow("unclosed") << "*b:Hello"
                              << "0,3,8,8";
    // Two stars in a row close one run and open the next, so the first run ends at 5, exactly
    // where the second begins.
    QTest::newRow("glued runs") << "*b:a**i:b*"
                                << "0,3,4,5 5,8,9,10";
    // A star followed by a tag list opens a new run even inside an unclosed one. The earlier run
    // then ends there with no closing star, so textEnd equals end: 5 here and 4 in the next row.
    QTest::newRow("first without closing star") << "*b:a *i:b*"
                                                << "0,3,5,5 5,8,9,10";
    QTest::newRow("star followed by a tag opens the next") << "*b:a*red:b"
                                                           << "0,3,4,4 4,9,10,10";
    // Stars with no tag list after them form no run at all.
    QTest::newRow("no markup") << "5 * 3 = 15"
                               << "";
}

void TestEditopsStyle::markupRuns()
{
    QFETCH(QString, line);
    QFETCH(QString, runs);
    QStringList found;
    for (const StyleMarkupRun &run : findStyleMarkup(line))
        found.append(QStringLiteral("%1,%2,%3,%4").arg(run.start).arg(run.textStart).arg(run.textEnd).arg(run.end));
    QCOMPARE(found.join(u' '), runs);
}

void TestEditopsStyle::tagNames_data()
{
    QTest::addColumn<QString>("tagList");
    QTest::addColumn<QString>("names");

    // Short names b, i and u expand to full names, and all names are lowered, so "B" and "Red"
    // read as bold and red.
    QTest::newRow("short names") << "b+i+u"
                                 << "bold,italic,underline";
    QTest::newRow("case") << "B+Red"
                          << "bold,red";
    // Empty pieces left by doubled or trailing plus signs are dropped.
    QTest::newRow("empty pieces dropped") << "b++i+"
                                          << "bold,italic";
    // Prefixed kinds such as bg- and size- pass through unchanged.
    QTest::newRow("kinds") << "bg-yellow+size-20+teal"
                           << "bg-yellow,size-20,teal";
}

void TestEditopsStyle::tagNames()
{
    QFETCH(QString, tagList);
    QFETCH(QString, names);
    QCOMPARE(styleTagNames(tagList).join(u','), names);
}

void TestEditopsStyle::parse_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("runs");

    QTest::newRow("short tags") << "*b+i:Hello*"
                                << "5:Hello{bold,italic}";
    // Plain text keeps its source offsets: " b" starts at 11, right after the closing star at 10.
    QTest::newRow("around plain text") << "a *red:x y* b"
                                       << "0:a  | 7:x y{red} | 11: b";
    QTest::newRow("unclosed") << "*red:Hello world"
                              << "5:Hello world{red}";
    // A tag given twice, once short and once long, is held once; x sits at offset 8, after the
    // eight markup characters.
    QTest::newRow("duplicate tag") << "*b+bold:x*"
                                   << "8:x{bold}";
    // A star without a tag list stays plain text.
    QTest::newRow("lone star") << "5 * 3"
                               << "0:5 * 3";
    // An empty line gives no runs, and so an empty dump.
    QTest::newRow("empty") << ""
                           << "";
}

void TestEditopsStyle::parse()
{
    QFETCH(QString, line);
    QFETCH(QString, runs);
    QCOMPARE(dumpRuns(StyledLine::parse(line)), runs);
}

// serialize(parse(x)) is the canonical form, and the canonical form reads back as itself.
void TestEditopsStyle::canonicalForm_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("canonical");

    QTest::newRow("full names") << "*b+i:Hello*"
                                << "*bold+italic:Hello*";
    // Tags are sorted by rank: bold, italic and underline first, then colour, background and size.
    // Tags of equal rank, such as two colours, keep their given order (next row).
    QTest::newRow("rank order") << "*red+b+bg-yellow+size-20+u+i:x*"
                                << "*bold+italic+underline+red+bg-yellow+size-20:x*";
    QTest::newRow("equal ranks keep their order") << "*blue+red:x*"
                                                  << "*blue+red:x*";
    QTest::newRow("lower case, empty pieces") << "*B++I:x*"
                                              << "*bold+italic:x*";
    QTest::newRow("closing star added") << "*red:Hello world"
                                        << "*red:Hello world*";
    // Blanks at the edges of styled text move outside the stars, so the styled text neither starts
    // nor ends with a blank.
    QTest::newRow("blanks moved outside") << "*b:  x  *"
                                          << "  *bold:x*  ";
    // Styled text made only of blanks loses its markup completely.
    QTest::newRow("blanks alone lose their style") << "a*b:   *b"
                                                   << "a   b";
    // Neighbouring runs whose tags match after expansion merge into one run, while glued runs with
    // different tags stay glued (next row).
    QTest::newRow("neighbouring equal runs merge") << "*b:x**bold:y*"
                                                   << "*bold:xy*";
    QTest::newRow("glued runs") << "*b:a**i:b*"
                                << "*bold:a**italic:b*";
    QTest::newRow("two runs") << "*b+i:Amazing* *b:grace*"
                              << "*bold+italic:Amazing* *bold:grace*";
    // Chords in brackets count as text and stay inside the run.
    QTest::newRow("chords inside") << "*bold:[C]Amazing*"
                                   << "*bold:[C]Amazing*";
    QTest::newRow("plain") << "Amazing grace"
                           << "Amazing grace";
    QTest::newRow("lone stars") << "5 * 3 *"
                                << "5 * 3 *";
    // A star after a closed run, with no tag list following, stays plain.
    QTest::newRow("star after a run") << "*b:x* *"
                                      << "*bold:x* *";
    // An empty tag list is kept exactly as typed.
    QTest::newRow("empty tag list") << "*:x*"
                                    << "*:x*";
}

void TestEditopsStyle::canonicalForm()
{
    QFETCH(QString, line);
    QFETCH(QString, canonical);
    QCOMPARE(StyledLine::parse(line).serialize(), canonical);
    // Parsing and writing the canonical form again must change nothing, so it is a fixed point.
    QCOMPARE(StyledLine::parse(canonical).serialize(), canonical);
    // Markup never changes the text under it.
    QCOMPARE(stripMarkup(canonical), stripMarkup(line));
}

// Rows: source with selection markers, operation (a tag, or "clear"), expected source or "nothing".
void TestEditopsStyle::restyle_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expected");

    // A caret styles its whole line, and the selection after the edit spans the changed line.
    QTest::newRow("caret styles the line") << "Amazing‸ grace"
                                           << "bold"
                                           << "⟦*bold:Amazing grace*⟧";
    // A tag the selected text already carries throughout is taken off. Here only "grace" loses
    // bold, which splits the run.
    QTest::newRow("second application takes it off") << "*bold:Amazing ⟦grace⟧*"
                                                     << "bold"
                                                     << "⟦*bold:Amazing* grace⟧";
    // Adding a tag to part of a run splits it into runs with different tag sets.
    QTest::newRow("adds to a part") << "*bold:⟦Amazing⟧ grace*"
                                    << "italic"
                                    << "⟦*bold+italic:Amazing* *bold:grace*⟧";
    QTest::newRow("part of a word") << "Am⟦azi⟧ng"
                                    << "underline"
                                    << "⟦Am*underline:azi*ng⟧";
    // Blanks between picked characters are styled with them. Blanks at the selection's edges stay
    // outside the run (next row).
    QTest::newRow("blanks between picked characters") << "⟦a b⟧ c"
                                                      << "bold"
                                                      << "⟦*bold:a b* c⟧";
    QTest::newRow("blanks at the selection's edge") << "a⟦ b ⟧c"
                                                    << "bold"
                                                    << "⟦a *bold:b* c⟧";
    // A backward selection, whose end marker comes first, gives the same result as the forward
    // one.
    QTest::newRow("backward selection") << "a⟧ b ⟦c"
                                        << "bold"
                                        << "⟦a *bold:b* c⟧";
    // Colours exclude each other: a new colour replaces the old one, while a background sits next
    // to a colour (next row).
    QTest::newRow("colour replaces colour") << "⟦*blue:Hello*⟧"
                                            << "red"
                                            << "⟦*red:Hello*⟧";
    QTest::newRow("background keeps colour") << "*blue:He‸llo*"
                                             << "bg-yellow"
                                             << "⟦*blue+bg-yellow:Hello*⟧";
    // Sizes replace each other in the same way as colours.
    QTest::newRow("size replaces size") << "*size-13:Hi‸*"
                                        << "size-24"
                                        << "⟦*size-24:Hi*⟧";
    // Toggling a colour the text already has removes every colour, not only the one named (next
    // row).
    QTest::newRow("colour toggles off") << "*red:Hi‸*"
                                        << "red"
                                        << "⟦Hi⟧";
    QTest::newRow("toggle removes every colour") << "*red+blue:x‸*"
                                                 << "red"
                                                 << "⟦x⟧";
    // Short and upper-case tag names are accepted and written out in full.
    QTest::newRow("tag given in short and upper case") << "Hel‸lo"
                                                       << "B"
                                                       << "⟦*bold:Hello*⟧";
    // Unclosed markup runs to the line's end, so the new tag joins it and the closing star is
    // written.
    QTest::newRow("unclosed markup") << "*red:Hello world‸"
                                     << "bold"
                                     << "⟦*bold+red:Hello world*⟧";
    // The on or off choice is made for each line separately: One had bold and loses it, while Two
    // gains it.
    QTest::newRow("decided per line") << "⟦*bold:One*\nTwo⟧"
                                      << "bold"
                                      << "⟦One\n*bold:Two*⟧";
    // Inside a selection, chord lines, directives, section lines, comments and empty lines are
    // skipped, while the lyric lines around them are styled.
    QTest::newRow("lines that are never styled")
        << "⟦One\nC G\n{c: x}\n[Chorus]\n[/Chorus]\n# Capo\n\nTwo⟧"
        << "bold"
        << "⟦*bold:One*\nC G\n{c: x}\n[Chorus]\n[/Chorus]\n# Capo\n\n*bold:Two*⟧";
    // A selection ending just after a newline does not reach the next line. Two stays untouched,
    // and the result's selection ends before the break.
    QTest::newRow("selection ending after a line break") << "x\n⟦One\n⟧Two"
                                                         << "bold"
                                                         << "x\n⟦*bold:One*⟧\nTwo";
    // In ChordPro text, inline chords stay inside the styled run.
    QTest::newRow("chordpro lyric with chords") << "{t: X}\n[C]Amazing [G]gr‸ace"
                                                << "italic"
                                                << "{t: X}\n⟦*italic:[C]Amazing [G]grace*⟧";
    // Clearing unstyled text still rewrites the whole line, so *b:x* comes back in canonical form
    // as *bold:x*.
    QTest::newRow("clear rewrites the line canonically") << "*b:x* ⟦y⟧"
                                                         << "clear"
                                                         << "⟦*bold:x* y⟧";
    QTest::newRow("clear the caret's line") << "*b:He‸llo* *i:you*"
                                            << "clear"
                                            << "⟦Hello you⟧";
    // Clearing part of a run leaves the rest of it styled.
    QTest::newRow("clear a part") << "*b+red:He⟦llo*⟧"
                                  << "clear"
                                  << "⟦*bold+red:He*llo⟧";

    // Each kind of line that is never styled gives no edit when it is the only target.
    QTest::newRow("nothing: directive") << "{title: X}‸"
                                        << "bold"
                                        << "nothing";
    QTest::newRow("nothing: chord line") << "C G‸"
                                         << "bold"
                                         << "nothing";
    QTest::newRow("nothing: section line") << "[Chorus]‸"
                                           << "bold"
                                           << "nothing";
    QTest::newRow("nothing: comment line") << "# Capo 2‸"
                                           << "bold"
                                           << "nothing";
    QTest::newRow("nothing: blank line") << "a\n  ‸\nb"
                                         << "bold"
                                         << "nothing";
    // Selecting only blanks leaves nothing to style.
    QTest::newRow("nothing: only blanks selected") << "Hello⟦ ⟧world"
                                                   << "bold"
                                                   << "nothing";
    QTest::newRow("nothing: no selection") << "Hello"
                                           << "bold"
                                           << "nothing";
    // Clearing a line that has neither markup to remove nor any form to rewrite gives no edit.
    QTest::newRow("nothing: clear unstyled text") << "Hel‸lo"
                                                  << "clear"
                                                  << "nothing";
    // The tag must be a single name that markup can hold. An empty tag, one containing a blank, or
    // a list of two tags is refused (following rows).
    QTest::newRow("nothing: empty tag") << "Hel‸lo"
                                        << ""
                                        << "nothing";
    QTest::newRow("nothing: tag that markup cannot hold") << "Hel‸lo"
                                                          << "dark red"
                                                          << "nothing";
    QTest::newRow("nothing: two tags at once") << "Hel‸lo"
                                               << "b+i"
                                               << "nothing";
}

void TestEditopsStyle::restyle()
{
    QFETCH(QString, source);
    QFETCH(QString, operation);
    QFETCH(QString, expected);
    const auto [text, selection] = unmark(source);
    // The operation column holds either "clear" or a single tag, which is passed through to
    // styleSource as it is.
    const auto result = operation == u"clear" ? clearStyle(text, selection) : styleSource(text, selection, operation);
    QCOMPARE(mark(result), expected);
}

void TestEditopsStyle::starInsideStyledText()
{
    // Markup has no escape: the star ends the styled text when the line is read again.
    const auto styled = styleSource(QStringLiteral("a*b"), TextSelection::collapsed(0), QStringLiteral("bold"));
    QVERIFY(styled);
    QCOMPARE(styled->text(), u"*bold:a*b*");
    // On reading back, the inner star ends the run after a. That leaves "b*" as plain text
    // starting at offset 8.
    QCOMPARE(dumpRuns(StyledLine::parse(styled->text())), u"6:a{bold} | 8:b*");
}

QTEST_GUILESS_MAIN(TestEditopsStyle)
#include "tst_editops_style.moc"
