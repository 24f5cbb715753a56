/*
 * Exercises the plain-text chord functions, with fixed strings in and expected strings out.
 * preprocessEscapes removes chord brackets and records where each escaped chord sits.
 * isValidChordMatch judges one chord candidate by what surrounds it, looksLikeChordLine and
 * chordLineChords handle whole chord rows, and inlineChordMatches finds chords inside lyric lines.
 * splitChordLabel splits a leading label off a chord row, and transposePlainText applies all of
 * this to multi-line text. Each data-driven slot pairs a _data table with a body that fetches the
 * columns by name, so a new case is one more newRow with its values in column order.
 */
#include "engine/plain_chord_lines.h"

#include <QTest>

using namespace stagora;

// Registers the range vector with Qt's meta-type system so addColumn and QFETCH can carry it as a
// table column.
Q_DECLARE_METATYPE(std::vector<stagora::TextRange>)

class TestPlainChords : public QObject {
    Q_OBJECT
private slots:
    void escapes_data();
    void escapes();
    void validChordMatch_data();
    void validChordMatch();
    void chordLine_data();
    void chordLine();
    void chordLineChords();
    void inlineChords();
    void chordLabel_data();
    void chordLabel();
    void transposeUnchanged_data();
    void transposeUnchanged();
    void transpose_data();
    void transpose();
};

void TestPlainChords::escapes_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    // Ranges are half-open offsets into the shown text, not the input: in "Sing [Am] now" the
    // brackets go, and "Am" runs from 5 up to 7.
    QTest::addColumn<std::vector<TextRange>>("ranges");

    QTest::newRow("escaped chord") << "Sing [Am] now"
                                   << "Sing Am now" << std::vector<TextRange>{{5, 7}};
    QTest::newRow("two escapes") << "[G] and [D7]"
                                 << "G and D7" << std::vector<TextRange>{{0, 1}, {6, 8}};
    // Any capital A to G makes the bracket an escape.
    QTest::newRow("section word") << "[Chorus]"
                                  << "Chorus" << std::vector<TextRange>{{0, 6}};
    QTest::newRow("nothing chord-like") << "[intro] la"
                                        << "[intro] la" << std::vector<TextRange>{};
    QTest::newRow("unclosed") << "la [G la"
                              << "la [G la" << std::vector<TextRange>{};
    QTest::newRow("empty brackets") << "[] G"
                                    << "[] G" << std::vector<TextRange>{};
    // The outer "[" opens the escape, so the inner one becomes part of its content: "[G" is shown,
    // and the range {0, 2} covers both characters.
    QTest::newRow("nested opening") << "[[G] x"
                                    << "[G x" << std::vector<TextRange>{{0, 2}};
    // No separator is needed after the closing bracket; the chord stays glued to the lyric that
    // follows it.
    QTest::newRow("glued to lyric") << "[G]Amazing"
                                    << "GAmazing" << std::vector<TextRange>{{0, 1}};
}

void TestPlainChords::escapes()
{
    QFETCH(QString, line);
    QFETCH(QString, shown);
    QFETCH(std::vector<TextRange>, ranges);

    const EscapedLine escaped = preprocessEscapes(line);
    QCOMPARE(escaped.text(), shown);
    QVERIFY(escaped.ranges() == ranges);
}

void TestPlainChords::validChordMatch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<QString>("chord");
    // start is the candidate's index in text and chord is its spelling; the verdict depends on the
    // neighbours, e.g. "x Am" at 2 reaches the line end and passes.
    QTest::addColumn<bool>("valid");

    QTest::newRow("alone") << "G C" << qsizetype(0) << "G" << true;
    QTest::newRow("end of line") << "x Am" << qsizetype(2) << "Am" << true;
    QTest::newRow("colon after") << "C: G" << qsizetype(0) << "C" << false;
    QTest::newRow("lower-case letter after") << "Cxy" << qsizetype(0) << "C" << false;
    // Non-ASCII letters after the root count as letters too, so "Aşk" and "Aİ" read as words, not
    // chords.
    QTest::newRow("turkish letter after") << "Aşk" << qsizetype(0) << "A" << false;
    QTest::newRow("turkish capital after") << "Aİ" << qsizetype(0) << "A" << false;
    // A blank and then a lower-case word rejects a lone root, while a capitalised word does not:
    // "A man" fails, "A Man" at the next rows passes.
    QTest::newRow("word after blanks") << "A man" << qsizetype(0) << "A" << false;
    // A repeat marker, x or X with digits, may follow a chord, but only standing alone: in "x2go"
    // it reads as a word and rejects "Am".
    QTest::newRow("repeat marker after") << "Am x2" << qsizetype(0) << "Am" << true;
    QTest::newRow("upper-case repeat marker") << "Am X3" << qsizetype(0) << "Am" << true;
    QTest::newRow("marker glued to word") << "Am x2go" << qsizetype(0) << "Am" << false;
    QTest::newRow("capital word after") << "A Man" << qsizetype(0) << "A" << true;
    // After ")" or "]" a bare root, even with a sharp, is taken for lyric; a chord with more than
    // the root, like "G7", still passes.
    QTest::newRow("bare root after paren") << "(la) G" << qsizetype(5) << "G" << false;
    QTest::newRow("bare root after bracket") << "[x]G" << qsizetype(3) << "G" << false;
    QTest::newRow("sharp root after paren") << "(la) F#" << qsizetype(5) << "F#" << false;
    QTest::newRow("full chord after paren") << "(la) G7" << qsizetype(5) << "G7" << true;
    QTest::newRow("punctuation, then a word") << "G, la" << qsizetype(0) << "G" << true;
}

void TestPlainChords::validChordMatch()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, start);
    QFETCH(QString, chord);
    QFETCH(bool, valid);
    QCOMPARE(isValidChordMatch(chord, text, start), valid);
}

void TestPlainChords::chordLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("chordLine");

    QTest::newRow("four chords") << "G   D   Em   C" << true;
    QTest::newRow("slash and extensions") << "Cmaj7  G/B  Am7  Dsus4" << true;
    QTest::newRow("repeat marker") << "Am  G  x2" << true;
    QTest::newRow("remark in parentheses") << "G  C  (let ring)" << true;
    QTest::newRow("bar lines") << "| G | C | D |" << true;
    // Two characters that are neither chord nor marker still leave a chord line, as "2x" shows;
    // "3x4" with three does not.
    QTest::newRow("two stray characters") << "G  C  2x" << true;
    QTest::newRow("three stray characters") << "G  C  3x4" << false;
    QTest::newRow("lyric") << "Amazing grace how sweet" << false;
    QTest::newRow("lyric with article") << "A man walks in" << false;
    // A chord followed by a colon disqualifies the whole line, as does a leading label word.
    QTest::newRow("chord with colon") << "C: the key" << false;
    QTest::newRow("label row") << "Intro: G C" << false;
    QTest::newRow("blank") << "   " << false;
    QTest::newRow("empty") << "" << false;
    // Unicode flat and sharp signs are accepted as accidentals.
    QTest::newRow("flats and sharps signs") << "B♭  F♯m" << true;
}

void TestPlainChords::chordLine()
{
    QFETCH(QString, line);
    QFETCH(bool, chordLine);
    QCOMPARE(looksLikeChordLine(line), chordLine);
}

void TestPlainChords::chordLineChords()
{
    // Offsets index the given line: G at 0, C/E at 4, D7 at 20; the repeat marker and the remark
    // in parentheses are skipped, not returned.
    const auto chords = stagora::chordLineChords(QStringLiteral("G   C/E  x2  (soft) D7"));
    QCOMPARE(chords.size(), std::size_t(3));
    QCOMPARE(chords[0], (PlainChordMatch{0, QStringLiteral("G"), true}));
    QCOMPARE(chords[1], (PlainChordMatch{4, QStringLiteral("C/E"), true}));
    QCOMPARE(chords[2], (PlainChordMatch{20, QStringLiteral("D7"), true}));
}

void TestPlainChords::inlineChords()
{
    // Match offsets index the shown text with brackets removed, so "C" lands at 27 in "Play G,
    // then Am and A man, C.".
    const EscapedLine line = preprocessEscapes(QStringLiteral("Play G, then [Am] and A man, C."));
    // "Am" is escaped; "A" starts the word "man"; "G" and "C" stand alone.
    const auto matches = inlineChordMatches(line);
    QCOMPARE(matches.size(), std::size_t(3));
    QCOMPARE(matches[0], (PlainChordMatch{5, QStringLiteral("G"), true}));
    // Rejected candidates are still returned with accepted false, so only that flag tells lyric
    // from chord.
    QCOMPARE(matches[1].chord, QStringLiteral("A"));
    QVERIFY(!matches[1].accepted);
    QCOMPARE(matches[2], (PlainChordMatch{27, QStringLiteral("C"), true}));

    // Right after ")" or "]" nothing is a chord candidate.
    QVERIFY(inlineChordMatches(preprocessEscapes(QStringLiteral("(x)G [y]G"))).empty());
}

void TestPlainChords::chordLabel_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("rest");

    // The label keeps its colon; the blanks between label and chords, and any indentation, are
    // dropped.
    QTest::newRow("one word") << "Intro: G  C"
                              << "Intro:"
                              << "G  C";
    QTest::newRow("two words, indented") << "  Verse 2:  Am G"
                                         << "Verse 2:"
                                         << "Am G";
    QTest::newRow("repeat marker") << "Outro: Em D x2"
                                   << "Outro:"
                                   << "Em D x2";
    // Only chords after the colon make a label; prose after it, or a label of four words, yields
    // no split.
    QTest::newRow("words after label") << "Intro: softly now" << QString() << QString();
    QTest::newRow("four words") << "one two three four: G C" << QString() << QString();
    QTest::newRow("no colon") << "Intro G C" << QString() << QString();
}

void TestPlainChords::chordLabel()
{
    QFETCH(QString, line);
    QFETCH(QString, label);
    QFETCH(QString, rest);

    const auto split = splitChordLabel(line);
    // An empty label column means no split is expected, so those rows only check that the optional
    // is empty.
    if (label.isEmpty()) {
        QVERIFY(!split);
        return;
    }
    QVERIFY(split);
    QCOMPARE(split->label, label);
    QCOMPARE(split->rest, rest);
}

void TestPlainChords::transposeUnchanged_data()
{
    QTest::addColumn<int>("shift");
    // Shifts that are whole octaves, up, down or zero.
    QTest::newRow("0") << 0;
    QTest::newRow("12") << 12;
    QTest::newRow("-12") << -12;
    QTest::newRow("-24") << -24;
}

void TestPlainChords::transposeUnchanged()
{
    QFETCH(int, shift);
    // Byte for byte: line breaks, escapes and the missing final line break all stay.
    const QString text = QStringLiteral("G  C\r\n[Am] la\rend");
    // In the transpose rows a result gets "\n" line breaks, a final break and unbracketed escapes;
    // for these shifts none of that may happen, and the input must come back unchanged.
    QCOMPARE(transposePlainText(text, false, shift), text);
}

void TestPlainChords::transpose_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("flats");
    QTest::addColumn<QString>("result");

    // Every output line, the last included, ends in "\n", so "Am" gives "Bm\n" and empty text
    // gives a lone "\n".
    QTest::newRow("minor up a tone") << "Am" << 2 << false << "Bm\n";
    QTest::newRow("chord line over lyric") << "G       C\nAmazing grace" << 2 << false << "A       D\nAmazing grace\n";
    // With sharps, G/B up 2 is A/C#; the longer chord pushes later text right and the two blanks
    // stay.
    QTest::newRow("slash chord, sharps") << "G/B  C" << 2 << false << "A/C#  D\n";
    // With flats set, G, C and D up one become Ab, Db and Eb.
    QTest::newRow("flats") << "G  C  D" << 1 << true << "Ab  Db  Eb\n";
    QTest::newRow("down") << "D  A" << -2 << false << "C  G\n";
    QTest::newRow("repeat marker kept") << "Am  G  x2" << 2 << false << "Bm  A  x2\n";
    QTest::newRow("remark kept") << "G  (softly)  C7" << 2 << false << "A  (softly)  D7\n";
    // A bare root right after a remark or a bracket is taken for lyric.
    QTest::newRow("bare root after remark") << "(la) G" << 2 << false << "(la) G\n";
    QTest::newRow("line breaks normalised") << "G\r\nC\rD" << 2 << false << "A\nD\nE\n";
    // A trailing break leaves an empty last line, which gets its own "\n", hence "A\n\n".
    QTest::newRow("final line break kept as a line") << "G\n" << 2 << false << "A\n\n";
    QTest::newRow("empty text") << "" << 2 << false << "\n";
    QTest::newRow("escape loses brackets, stays") << "Sing [Am] now" << 2 << false << "Sing Am now\n";
    QTest::newRow("escape in chord line") << "[G]  C" << 2 << false << "G  D\n";
    QTest::newRow("bracket without chord kept") << "[intro]  G7" << 2 << false << "[intro]  A7\n";
    QTest::newRow("glued escape") << "[G]Amazing [C]grace" << 2 << false << "GAmazing Cgrace\n";
    // In lyric a root before a lower-case word stays ("G now"), while one before punctuation or
    // the line end moves ("C." becomes "D.").
    QTest::newRow("standalone in lyric") << "Play G now. Then C." << 2 << false << "Play G now. Then D.\n";
    QTest::newRow("standalone before punctuation") << "Sing it G, Em!" << 2 << false << "Sing it A, F#m!\n";
    QTest::newRow("standalone before paren") << "(hold G) on" << 2 << false << "(hold A) on\n";
    // A colon after the root keeps it unchanged even inside lyric.
    QTest::newRow("followed by colon") << "Key G: so" << 2 << false << "Key G: so\n";
    QTest::newRow("article") << "A man walks" << 2 << false << "A man walks\n";
    QTest::newRow("chord and repeat marker in lyric") << "Then Am x2 and on" << 2 << false << "Then Bm x2 and on\n";
    QTest::newRow("blank line") << "G\n\nla" << 2 << false << "A\n\nla\n";
}

void TestPlainChords::transpose()
{
    QFETCH(QString, text);
    QFETCH(int, shift);
    QFETCH(bool, flats);
    QFETCH(QString, result);
    QCOMPARE(transposePlainText(text, flats, shift), result);
}

// Builds a main that creates a QCoreApplication and runs every private slot; the moc include
// supplies the meta-object for the Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(TestPlainChords)
#include "tst_plain_chords.moc"
