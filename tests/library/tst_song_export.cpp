/*
 * Table-driven checks of SongExportRenderer::render, which turns stored song text into plain text
 * with each chord set on a line above its lyric. render_data builds one row per case: the stored
 * content, song key, Nashville flag, notation, target key and the exact expected output. render
 * feeds each row to the renderer and compares the whole string. Rows cover chord placement,
 * transposition and number notation, directive lines, breaks, empty-line handling, and plain chord
 * sheets without bracketed chords.
 */
#include "library/song_export_renderer.h"

#include <QTest>

using namespace stagora;

class TestSongExport : public QObject {
    Q_OBJECT
private slots:
    // Fills the table that render reads; QtTest runs render once per row and reports failures by
    // row name.
    void render_data();
    void render();
};

void TestSongExport::render_data()
{
    // Column order and types must match the QFETCH calls in render. notation is an int: every row
    // uses 0 except one Nashville row that uses 1 and expects Roman numerals.
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("nashville");
    QTest::addColumn<int>("notation");
    QTest::addColumn<QString>("transposeKey");
    QTest::addColumn<QString>("expected");

    // A page break renders as 32 copies of U+2500, and an empty line follows it, as the page-break
    // row expects.
    const QString rule = QString(32, QChar(0x2500));

    // Chord placement over the lyric.
    QTest::newRow("chords at their lyric columns") << "[G]Amazing [C]grace"
                                                   << "" << false << 0 << ""
                                                   << "G       C\nAmazing grace";
    // Am sits at column 0 and covers columns 0 and 1, so G at its lyric column 2 would touch it. G
    // is pushed to column 3, leaving one space: "Am G".
    QTest::newRow("touching chords get a space") << "[Am]ab[G]cd"
                                                 << "" << false << 0 << ""
                                                 << "Am G\nabcd";
    // D belongs at column 1, which is inside Em, so it moves right to column 3, one space past the
    // end of Em.
    QTest::newRow("overlapping chords move right") << "[Em]a[D]b"
                                                   << "" << false << 0 << ""
                                                   << "Em D\nab";
    // The emoji takes two UTF-16 units (columns 0 and 1), x is at 2 and y at 3. G is therefore
    // placed at column 3, giving C plus two spaces plus G.
    QTest::newRow("columns in UTF-16 units") << "[C]😀x[G]y"
                                             << "" << false << 0 << ""
                                             << "C  G\n😀xy";
    // The chord line's lyric is a single space, and that space is kept as its own lyric line. The
    // next line has no chords and is copied as it stands.
    QTest::newRow("chord-only line") << "[G] [C]\nla"
                                     << "" << false << 0 << ""
                                     << "G C\n \nla";
    // Only the first line carries chords, so only it gets a chord line; "plain words" follows
    // unchanged.
    QTest::newRow("line without chords") << "[G]x [C]y\nplain words"
                                         << "" << false << 0 << ""
                                         << "G C\nx y\nplain words";

    // Transposition and Nashville numbers.
    QTest::newRow("transposed to the display key") << "[G]x [D]y"
                                                   << "G" << false << 0 << "A"
                                                   << "A E\nx y";
    // The chords are transposed from G to A, turning G into A and D into E, and then written as
    // numbers relative to A, so the result is 1 and 5.
    QTest::newRow("transposed, Nashville numbers") << "[G]x [D]y"
                                                   << "G" << true << 0 << "A"
                                                   << "1 5\nx y";
    // The source key and target key are equal, so nothing shifts and each chord keeps its stored
    // spelling.
    QTest::newRow("same keys: chords as stored") << "[G]x [D]y"
                                                 << "G" << false << 0 << "G"
                                                 << "G D\nx y";
    // The key " G " matches "G" once trimmed, so this row shows no shift, just as the row above.
    QTest::newRow("keys trimmed before comparing") << "[G]x [D]y"
                                                   << " G " << false << 0 << "G"
                                                   << "G D\nx y";
    // F# and Gb are the same pitch, yet the chords are still respelled with flats to match the Gb
    // target.
    QTest::newRow("enharmonic keys respell chords") << "[F#]x [C#]y"
                                                    << "F#" << false << 0 << "Gb"
                                                    << "Gb Db\nx y";
    // With no song key, the transposition key A is the reference for the numbers: A gives 1 and E
    // gives 5.
    QTest::newRow("no key: Nashville against the transposition key") << "[A]x [E]y"
                                                                     << "" << true << 0 << "A"
                                                                     << "1 5\nx y";
    // Notation 1 writes Roman numerals. The reference is the song key A, because no target key is
    // given.
    QTest::newRow("Nashville against the song key") << "[A]x [E]y"
                                                    << "A" << true << 1 << ""
                                                    << "I V\nx y";
    // With neither a song key nor a target key there is no reference for numbers, so the chords
    // stay as letters.
    QTest::newRow("Nashville needs a display key") << "[A]x [E]y"
                                                   << "" << true << 0 << ""
                                                   << "A E\nx y";

    // Head lines, comments, sections, breaks.
    QTest::newRow("head lines") << "{capo: 2}\n{tempo: 120}\n{time: 3/4}\n[G]x [C]y"
                                << "" << false << 0 << ""
                                << "Capo 2\n♩ 120\n3/4\n\nG C\nx y";
    // Head lines are followed by one empty line before the body, even when the capo line is the
    // only head line.
    QTest::newRow("capo alone") << "{capo: 1}\n[G]x [C]y"
                                << "" << false << 0 << ""
                                << "Capo 1\n\nG C\nx y";
    // {c} and {ci} become "# " lines and {cb} becomes a bracketed label. Unlike head lines, no
    // empty line follows them.
    QTest::newRow("comments") << "{c: Slowly}\n{ci: softer}\n{cb: Solo}\n[G]x [C]y"
                              << "" << false << 0 << ""
                              << "# Slowly\n# softer\n[Solo]\nG C\nx y";
    QTest::newRow("section label upper-cased, end as empty line")
        << "{soc: Chorus}\n[G]x [C]y\n{eoc}\n{sov}\nla\n{eov}\nlo"
        << "" << false << 0 << ""
        << "CHORUS\nG C\nx y\n\nla\n\nlo";
    // Lines between {sot} and {eot} are copied unparsed, so [x] is not read as a chord. {eot}
    // leaves an empty line behind.
    QTest::newRow("tab lines as stored") << "{sot}\ne|--3--[x]|\n{eot}\n[G]x [C]y"
                                         << "" << false << 0 << ""
                                         << "e|--3--[x]|\n\nG C\nx y";
    // {new_page} gives the rule followed by an empty line. {column_break} gives a dotted line
    // followed by an empty line.
    QTest::newRow("page and column breaks") << "[G]x [C]y\n{new_page}\nla\n{column_break}\nlo"
                                            << "" << false << 0 << ""
                                            << "G C\nx y\n" + rule + "\n\nla\n· · ·\n\nlo";
    // Five line breaks between "x y" and "la" collapse to two empty lines, and the trailing breaks
    // are dropped entirely.
    QTest::newRow("at most two empty lines, none at the end") << "[G]x [C]y\n\n\n\n\nla\n\n\n"
                                                              << "" << false << 0 << ""
                                                              << "G C\nx y\n\n\nla";
    // Trimming applies only to the end of the output; empty lines at the start are kept.
    QTest::newRow("leading empty lines kept") << "\n\n[G]x [C]y"
                                              << "" << false << 0 << ""
                                              << "\n\nG C\nx y";

    // Plain chord sheets.
    QTest::newRow("plain, transposed") << "G   C\nla la"
                                       << "G" << false << 0 << "A"
                                       << "A   D\nla la\n";
    // Plain sheet: each chord token is transposed in place and the spaces after it are kept, even
    // when G grows to Ab. This shifts later columns by one. The transposed plain output ends with
    // a line break that the ChordPro rows do not have.
    QTest::newRow("plain, flats") << "G   C\nla la"
                                  << "G" << false << 0 << "Ab"
                                  << "Ab   Db\nla la\n";
    // With no song key there is no shift, and the text comes back exactly as stored, including
    // CRLF, trailing spaces and trailing empty lines.
    QTest::newRow("plain, no shift: byte for byte") << "  G\r\nla  \n\n"
                                                    << "" << false << 0 << "A"
                                                    << "  G\r\nla  \n\n";
    // The Nashville flag leaves this plain sheet as stored: the letters are not turned into
    // numbers.
    QTest::newRow("plain, no Nashville numbers") << "A   E\nla"
                                                 << "A" << true << 0 << ""
                                                 << "A   E\nla";
    // Unlike bracketed ChordPro content, this plain sheet is not respelled when moving between
    // enharmonic keys.
    QTest::newRow("plain, enharmonic keys: unchanged") << "F#   C#\nla"
                                                       << "F#" << false << 0 << "Gb"
                                                       << "F#   C#\nla";
}

void TestSongExport::render()
{
    QFETCH(QString, content);
    QFETCH(QString, key);
    QFETCH(bool, nashville);
    QFETCH(int, notation);
    QFETCH(QString, transposeKey);
    QFETCH(QString, expected);
    // render is static and takes the columns in table order. QCOMPARE checks the whole string, so
    // one extra or missing line break fails the row.
    QCOMPARE(SongExportRenderer::render(content, key, nashville, notation, transposeKey), expected);
}

// Builds a main with QCoreApplication only; nothing here draws.
QTEST_GUILESS_MAIN(TestSongExport)
#include "tst_song_export.moc"
