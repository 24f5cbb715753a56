/*
 * Checks the section and comment editing operations on song source text. Every source string
 * carries selection markers: unmark splits it into plain text and a selection, the operation runs
 * on those, and mark draws the outcome back in the same marked form. One string comparison
 * therefore checks both the new text and the selection left after the edit. songSections ties each
 * section to its word and directive word. paragraph checks which lines count as the caret's
 * paragraph. edit drives wrapSection, removeSection and commentLines from a single table of rows.
 */
#include "engine/chord_pro_conversion.h"
#include "engine/editor_sections.h"
#include "selection_markers.h"

#include <QTest>

using namespace stagora;
using stagora::testing::mark;
using stagora::testing::unmark;

// Each slot ending in _data fills the row table that QTest then feeds, row by row, to the slot of
// the same name without the suffix.
class TestEditopsSections : public QObject {
    Q_OBJECT
private slots:
    void songSections();
    void paragraph_data();
    void paragraph();
    void edit_data();
    void edit();
};

// Walks stagora::songSections in its declared order. For each section it checks that the section's
// word equals the directive word of its type, then pins the spelling and order of all words at
// once.
void TestEditopsSections::songSections()
{
    QStringList words;
    for (const SongSection section : stagora::songSections) {
        words.append(songSectionWord(section));
        // words.last() is the word appended just above, so the match is checked for each section
        // separately.
        QCOMPARE(sectionDirectiveWord(songSectionType(section)), words.last());
    }
    // Fixes both the count, four, and the order, so adding, renaming or reordering a section
    // changes this string.
    QCOMPARE(words.join(u','), u"verse,chorus,bridge,tab");
}

void TestEditopsSections::paragraph_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("paragraph");

    // The paragraph stops at the blank lines around it: a caret in Two selects One through Three
    // but neither x nor y.
    QTest::newRow("middle line") << "x\n\nOne\nTw‸o\nThree\n\ny"
                                 << "x\n\n⟦One\nTwo\nThree⟧\n\ny";
    // With no blank line anywhere, the paragraph reaches the very start and end of the text.
    QTest::newRow("whole text") << "One\n‸Two"
                                << "⟦One\nTwo⟧";
    // A line holding only blanks is a paragraph of its own. The result is just its two spaces, not
    // the text lines next to it.
    QTest::newRow("blank line alone") << "One\n ‸ \nTwo"
                                      << "One\n⟦  ⟧\nTwo";
    // An empty line gives an empty range, with start equal to end, which mark draws as a bare
    // caret in the same place.
    QTest::newRow("empty line alone") << "One\n‸\nTwo"
                                      << "One\n‸\nTwo";
}

void TestEditopsSections::paragraph()
{
    QFETCH(QString, source);
    QFETCH(QString, paragraph);
    const auto [text, selection] = unmark(source);
    // Only the selection's base position is passed, so the paragraph is found around a single
    // point, not around a range.
    const auto range = source_edit::paragraph(text, selection.base());
    // The returned range is turned into a selection so that mark draws it with the same markers
    // the expected column uses.
    QCOMPARE(mark(text, TextSelection(range.start, range.end)), paragraph);
}

// Rows: source with selection markers, operation, argument, expected source or "nothing".
//   wrap     wrapSection; argument "section:name"
//   remove   removeSection
//   comment  commentLines; argument normal, italic or box
void TestEditopsSections::edit_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");

    // Wrapping plain text.
    QTest::newRow("plain paragraph, no end line") << "Amazing grace\nhow sw‸eet\nthe sound\n\nNext"
                                                  << "wrap"
                                                  << "chorus:Chorus"
                                                  << "⟦[Chorus]\nAmazing grace\nhow sweet\nthe sound⟧\n\nNext";
    // A selection, unlike a caret, limits the wrap to its own lines. Because lyric follows
    // directly below, an end line [/Chorus] is added so the section does not run on into "the
    // sound".
    QTest::newRow("plain selection, end line before more lyric")
        << "⟦Amazing grace\nhow sweet⟧\nthe sound\n"
        << "wrap"
        << "chorus:Chorus"
        << "⟦[Chorus]\nAmazing grace\nhow sweet\n[/Chorus]⟧\nthe sound\n";
    // An existing [Verse] header on the paragraph is replaced by the new header rather than
    // stacked above it.
    QTest::newRow("plain: marking replaced") << "[Verse]\nAmazing ‸grace\n\nx"
                                             << "wrap"
                                             << "chorus:Chorus"
                                             << "⟦[Chorus]\nAmazing grace⟧\n\nx";
    // At the end of the text nothing follows, so no end line is written.
    QTest::newRow("plain: end of the text, no end line") << "Amazing ‸grace"
                                                         << "wrap"
                                                         << "bridge:Bridge"
                                                         << "⟦[Bridge]\nAmazing grace⟧";
    // A blank line below already closes the section, so no end line is written even though another
    // section follows it.
    QTest::newRow("plain: next line blank") << "⟦One⟧\n\n[Verse]\nTwo"
                                            << "wrap"
                                            << "chorus:Chorus"
                                            << "⟦[Chorus]\nOne⟧\n\n[Verse]\nTwo";
    // A blank line inside the wrapped lines would otherwise end the section early, so an end line
    // is added after Two.
    QTest::newRow("plain: blank line inside needs an end line") << "⟦One\n\nTwo⟧"
                                                                << "wrap"
                                                                << "verse:Verse"
                                                                << "⟦[Verse]\nOne\n\nTwo\n[/Verse]⟧";
    // Blank lines at the selection's edges stay outside the section and only "La la" is wrapped.
    // The newlines before and after it are kept, two on each side.
    QTest::newRow("plain: blank edges dropped") << "\n⟦\nLa la\n\n⟧"
                                                << "wrap"
                                                << "chorus:Chorus"
                                                << "\n\n⟦[Chorus]\nLa la⟧\n\n";

    // Wrapping ChordPro.
    QTest::newRow("chordpro tab") << "{t: X}\n\nAmazing ‸grace\nhow sweet\n\nEnd"
                                  << "wrap"
                                  << "tab:Tab"
                                  << "{t: X}\n\n⟦{start_of_tab}\nAmazing grace\nhow sweet\n{end_of_tab}⟧\n\nEnd";
    // In ChordPro text the section becomes a start_of and end_of directive pair, with the name
    // after a colon. The end directive is written even at the end of the text. The tab row above
    // drops its name, Tab, while this verse keeps "Verse 1".
    QTest::newRow("chordpro verse with a name")
        << "{t: X}\n\n[C]Amazing ‸grace"
        << "wrap"
        << "verse:Verse 1"
        << "{t: X}\n\n⟦{start_of_verse: Verse 1}\n[C]Amazing grace\n{end_of_verse}⟧";
    // An existing {soc} and {eoc} pair, short forms included, is replaced as a whole by the new
    // verse directives.
    QTest::newRow("chordpro marking replaced") << "{soc: Chorus}\nLa ‸la\n{eoc}"
                                               << "wrap"
                                               << "verse:Verse"
                                               << "⟦{start_of_verse: Verse}\nLa la\n{end_of_verse}⟧";

    // A caret on a blank line has no paragraph to wrap, so the row expects no edit.
    QTest::newRow("wrap nothing: blank line") << "a\n\n‸\n\nb"
                                              << "wrap"
                                              << "verse:Verse"
                                              << "nothing";
    // A paragraph made only of section lines leaves no lyric to wrap.
    QTest::newRow("wrap nothing: section lines only") << "x\n\n[Chorus]\n[/Chor‸us]\n\ny"
                                                      << "wrap"
                                                      << "verse:Verse"
                                                      << "nothing";

    // Removing.
    QTest::newRow("remove chordpro section") << "{t: X}\n\n{start_of_chorus: Chorus}\nLa ‸la\nLo lo\n{end_of_chorus}"
                                             << "remove"
                                             << ""
                                             << "{t: X}\n\n⟦La la\nLo lo⟧";
    // A header directly above the selected lines is removed even though the selection does not
    // cover it. The selection then spans the former lyric lines.
    QTest::newRow("remove header right above a selection") << "[Chorus]\n⟦La la\nLo lo⟧\n\nx"
                                                           << "remove"
                                                           << ""
                                                           << "⟦La la\nLo lo⟧\n\nx";
    // When a section holds only its header and end lines, both go, and an empty line remains with
    // the caret on it.
    QTest::newRow("remove section lines only") << "x\n\n[Chorus]\n[/Chor‸us]\n\ny"
                                               << "remove"
                                               << ""
                                               << "x\n\n‸\n\ny";
    // Without any section line there is nothing to remove.
    QTest::newRow("remove nothing: no section line") << "La ‸la"
                                                     << "remove"
                                                     << ""
                                                     << "nothing";
    // A caret on a blank line finds no section, even with a header earlier in the text.
    QTest::newRow("remove nothing: blank line") << "[Chorus]\nLa\n‸\nx"
                                                << "remove"
                                                << ""
                                                << "nothing";

    // Comments in ChordPro.
    QTest::newRow("chordpro line to italic") << "{t: X}\nIntro ‸riff"
                                             << "comment"
                                             << "italic"
                                             << "{t: X}\n⟦{ci: Intro riff}⟧";
    // A comment directive in its long form, comment, is rewritten into the short name of the
    // requested style.
    QTest::newRow("chordpro comment restyled") << "{t: X}\n{comment: Intro riff}‸"
                                               << "comment"
                                               << "normal"
                                               << "{t: X}\n⟦{c: Intro riff}⟧";
    // Any comment style can be changed into any other; here a box becomes italic.
    QTest::newRow("chordpro box to italic") << "{t: X}\n{cb: Hi}‸"
                                            << "comment"
                                            << "italic"
                                            << "{t: X}\n⟦{ci: Hi}⟧";
    // A plain "#" comment inside ChordPro text becomes a directive, losing the "#" and the blank
    // after it.
    QTest::newRow("chordpro plain comment converted") << "{t: X}\n# Capo ‸2"
                                                      << "comment"
                                                      << "normal"
                                                      << "{t: X}\n⟦{c: Capo 2}⟧";
    // In ChordPro, style markup is kept as text inside the directive. In plain text it is stripped
    // instead, as the rows below show.
    QTest::newRow("chordpro keeps markup") << "{t: X}\n*b:Slowly*‸"
                                           << "comment"
                                           << "normal"
                                           << "{t: X}\n⟦{c: *b:Slowly*}⟧";
    // Only lines that can become comments change. The title directive, the chord lyric and {soc}
    // stay, the empty line is kept, and the blank-edged line is trimmed. The box style is written
    // as comment_box, while normal and italic use c and ci.
    QTest::newRow("chordpro lines mixed") << "⟦{t: X}\n  Slowly \n\n[C]La\n{soc}⟧"
                                          << "comment"
                                          << "box"
                                          << "⟦{t: X}\n{comment_box: Slowly}\n\n[C]La\n{soc}⟧";
    // A directive other than a comment is not turned into one.
    QTest::newRow("chordpro nothing: other directive") << "{title: X}‸"
                                                       << "comment"
                                                       << "normal"
                                                       << "nothing";
    // A lyric line carrying chords is left alone.
    QTest::newRow("chordpro nothing: lyric with chords") << "{t: X}\n[C]Amazing ‸grace"
                                                         << "comment"
                                                         << "normal"
                                                         << "nothing";
    // A comment whose value is only blanks, or which has no value at all (next row), gives no edit
    // rather than an empty box.
    QTest::newRow("chordpro nothing: empty comment") << "{t: X}\n{c:   }‸"
                                                     << "comment"
                                                     << "box"
                                                     << "nothing";
    QTest::newRow("chordpro nothing: comment without value") << "{t: X}\n{c}‸"
                                                             << "comment"
                                                             << "box"
                                                             << "nothing";

    // Comments in plain text.
    QTest::newRow("plain markup removed") << "*bold:Slowly*‸"
                                          << "comment"
                                          << "box"
                                          << "⟦#box Slowly⟧";
    // Plain text comments use the prefixes "# ", "#i " and "#box ", and the text after them is
    // trimmed at both ends.
    QTest::newRow("plain trimmed") << "   Slowly  ‸"
                                   << "comment"
                                   << "normal"
                                   << "⟦# Slowly⟧";
    // An existing #i comment is restyled in place rather than gaining a second prefix.
    QTest::newRow("plain restyled") << "#i Capo‸"
                                    << "comment"
                                    << "box"
                                    << "⟦#box Capo⟧";
    // Brackets around something that is not a chord, like [x2], do not make the line a chord
    // lyric, so it can still be commented.
    QTest::newRow("plain non-chord brackets") << "Intro [x2]‸"
                                              << "comment"
                                              << "italic"
                                              << "⟦#i Intro [x2]⟧";
    // A line already in the requested style stays as it is when other selected lines change, and
    // the edit still spans every selected line.
    QTest::newRow("plain same comment among changed lines") << "⟦# Capo 2\nSlowly⟧"
                                                            << "comment"
                                                            << "normal"
                                                            << "⟦# Capo 2\n# Slowly⟧";
    // On its own, a line already in the requested style gives no edit.
    QTest::newRow("plain nothing: already that comment") << "# Capo 2‸"
                                                         << "comment"
                                                         << "normal"
                                                         << "nothing";
    // A chord line, and in the next row a lyric holding a chord, are not commented.
    QTest::newRow("plain nothing: chord line") << "C G‸\nla"
                                               << "comment"
                                               << "normal"
                                               << "nothing";
    QTest::newRow("plain nothing: lyric with a chord") << "Hello [C] there‸"
                                                       << "comment"
                                                       << "normal"
                                                       << "nothing";
    // A section header is not turned into a comment.
    QTest::newRow("plain nothing: header") << "[Chorus]‸"
                                           << "comment"
                                           << "normal"
                                           << "nothing";
    // Markup holding only blanks leaves no text to comment.
    QTest::newRow("plain nothing: markup only") << "*b: *‸"
                                                << "comment"
                                                << "normal"
                                                << "nothing";
    QTest::newRow("plain nothing: blank line") << "a\n‸\nb"
                                               << "comment"
                                               << "normal"
                                               << "nothing";
    // A source without markers has no selection, so the operation makes no edit.
    QTest::newRow("nothing: no selection") << "Slowly"
                                           << "comment"
                                           << "normal"
                                           << "nothing";
}

void TestEditopsSections::edit()
{
    QFETCH(QString, source);
    QFETCH(QString, operation);
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    const auto [text, selection] = unmark(source);

    // Stays empty when an operation declines to edit. The row comment above edit_data says such
    // rows expect "nothing".
    std::optional<SourceEdit> result;
    if (operation == u"wrap") {
        // The word before the first colon picks the section. Everything after it, blanks and any
        // further colons included, is the name, as in "Verse 1".
        const QString word = argument.section(u':', 0, 0);
        const auto section = std::find_if(stagora::songSections.begin(), stagora::songSections.end(),
                                          [&](SongSection s) { return songSectionWord(s) == word; });
        // A row naming an unknown word fails here rather than wrapping with some other section.
        QVERIFY(section != stagora::songSections.end());
        result = wrapSection(text, selection, *section, argument.section(u':', 1));
    } else if (operation == u"remove") {
        result = removeSection(text, selection);
    } else {
        // Any argument other than italic or box, the empty one included, maps to the normal style.
        const auto style = argument == u"italic" ? ChordProCommentStyle::italic
                           : argument == u"box"  ? ChordProCommentStyle::box
                                                 : ChordProCommentStyle::normal;
        result = commentLines(text, selection, style);
    }
    QCOMPARE(mark(result), expected);
}

// Builds main around a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestEditopsSections)
#include "tst_editops_sections.moc"
