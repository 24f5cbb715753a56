/*
 * Tests for chord parsing, note-name helpers, transposition and key arithmetic. Each *_data slot
 * adds rows that its paired slot checks. In acceptance, the anchored chord pattern sees the text
 * only after accidental normalisation, and then parseChord and isValidChord must agree with each
 * other. OptString is registered as a metatype so QTest columns can hold a value that may be
 * absent, such as a bass note or tonal key. shiftSweep runs every spelling through every shift
 * from -13 to 13, checks both the round trip and the target pitch, and bounds calculateKeyShift.
 */
#include "engine/chord.h"
#include "engine/transposition.h"

#include <QTest>

using namespace stagora;

using OptString = std::optional<QString>;
// QTest::addColumn and QFETCH need the std::optional<QString> type to be registered as a metatype.
Q_DECLARE_METATYPE(OptString)

class TestChords : public QObject {
    Q_OBJECT
private slots:
    void acceptance_data();
    void acceptance();
    void parse_data();
    void parse();
    void minorAndTonalKey_data();
    void minorAndTonalKey();
    void minorGetterIgnoresCase();
    void noteNames();
    void transpose_data();
    void transpose();
    void keyShift_data();
    void keyShift();
    void preferFlats_data();
    void preferFlats();
    void enharmonicKeys_data();
    void enharmonicKeys();
    void shiftSweep();
    void tokenPatterns();
};

void TestChords::acceptance_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("grammar"); // the anchored pattern accepts it
    QTest::addColumn<bool>("chord");   // parseChord accepts it
    // The accepted list includes Unicode accidentals and the symbols Δ, ø, ° and +, all outside
    // the strict ChordPro set.
    const QStringList accepted = {"C",    "C#m7",      "Bbsus4", "C7(b9)",     "Dm/F",       "Cadd",
                                  "C9sus4", "Cm(maj7)", "Cmaj7#11", "C♯m7♭5", "Esus2/G#", "CΔ7",
                                  "Cø7",  "C+",        "A/B♭",   "C°7",        "Caug",       "C7alt"};
    for (const auto &c : accepted)
        QTest::newRow(qPrintable(c)) << c << true << true;
    // The rejected forms are sus with no number, "-5", H, a lowercase root, N.C., a slash bass
    // that carries its own suffix, the empty string, and two chords separated by a space.
    const QStringList rejected = {"C9sus", "Dm7-5", "H7", "c", "N.C.", "C/E7", "", "Am D"};
    for (const auto &c : rejected)
        QTest::newRow(qPrintable(QStringLiteral("not ") + c)) << c << false << false;
    // Two-step acceptance: the grammar takes it, the split does not.
    QTest::newRow("C(9/11)") << "C(9/11)" << true << false;
}

void TestChords::acceptance()
{
    QFETCH(QString, text);
    QFETCH(bool, grammar);
    QFETCH(bool, chord);
    // The pattern is matched against normalizeAccidentals(text), so ♯ and ♭ are already # and b
    // when the grammar sees them.
    QCOMPARE(chordTokenExactRegex().match(normalizeAccidentals(text)).hasMatch(), grammar);
    QCOMPARE(parseChord(text).has_value(), chord);
    QCOMPARE(isValidChord(text), chord);
}

void TestChords::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<OptString>("bass");
    QTest::newRow("plain") << "C" << "C" << "" << OptString();
    // The outer spaces are trimmed, and the root and suffix come back with ASCII accidentals: "C#"
    // and "m7b5".
    QTest::newRow("unicode accidentals, spaces") << " C♯m7♭5 " << "C#" << "m7b5" << OptString();
    QTest::newRow("unicode bass") << "A/B♭" << "A" << "" << OptString("Bb");
    QTest::newRow("parenthesised extension") << "C7(b9)" << "C" << "7(b9)" << OptString();
    QTest::newRow("slash") << "Esus2/G#" << "E" << "sus2" << OptString("G#");
    QTest::newRow("maj in parentheses") << "Cm(maj7)" << "C" << "m(maj7)" << OptString();
}

void TestChords::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, root);
    QFETCH(QString, suffix);
    QFETCH(OptString, bass);
    const auto chord = parseChord(text);
    QVERIFY(chord.has_value());
    QCOMPARE(chord->root, root);
    QCOMPARE(chord->suffix, suffix);
    // An empty OptString means no slash bass is expected.
    QCOMPARE(chord->bass, bass);
    // parseChord also takes an optional, and a missing value gives no chord.
    QVERIFY(!parseChord(std::nullopt).has_value());
}

void TestChords::minorAndTonalKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("minor");
    QTest::addColumn<OptString>("tonalKey");
    // An uppercase "M" counts as minor ("CM7", "CM"), while lowercase "maj" is major. The tonal
    // key is the root, plus "m" when the chord is minor.
    QTest::newRow("Cm") << "Cm" << true << OptString("Cm");
    QTest::newRow("Cmin7") << "Cmin7" << true << OptString("Cm");
    QTest::newRow("CM7") << "CM7" << true << OptString("Cm");
    QTest::newRow("CM") << "CM" << true << OptString("Cm");
    QTest::newRow("C") << "C" << false << OptString("C");
    QTest::newRow("Cmaj7") << "Cmaj7" << false << OptString("C");
    // "CMaj7" fails the grammar, so it is not minor and has no tonal key.
    QTest::newRow("CMaj7 is outside the grammar") << "CMaj7" << false << OptString();
    QTest::newRow("C#m7b5") << "C#m7b5" << true << OptString("C#m");
    // The slash bass and the suffix are dropped from the tonal key.
    QTest::newRow("Bbmaj7/F") << "Bbmaj7/F" << false << OptString("Bb");
    QTest::newRow("not a chord") << "H" << false << OptString();
}

void TestChords::minorAndTonalKey()
{
    QFETCH(QString, text);
    QFETCH(bool, minor);
    QFETCH(OptString, tonalKey);
    QCOMPARE(isMinorChord(text), minor);
    // isMinorKey must agree with isMinorChord on every row.
    QCOMPARE(isMinorKey(text), minor);
    QCOMPARE(extractTonalKey(text), tonalKey);
}

void TestChords::minorGetterIgnoresCase()
{
    // Here the suffix is set directly, bypassing the grammar. isMinor treats "maj" in any case as
    // major, but a bare "M7" as minor.
    QVERIFY(!(ParsedChord{"C", "Maj7", std::nullopt}.isMinor()));
    QVERIFY(!(ParsedChord{"C", "MAJ7", std::nullopt}.isMinor()));
    QVERIFY((ParsedChord{"C", "M7", std::nullopt}.isMinor()));
}

void TestChords::noteNames()
{
    // The name is trimmed, its letter uppercased and the Unicode sharp converted; an empty input
    // stays empty.
    QCOMPARE(normalizeNoteName(QStringLiteral(" f♯ ")), QStringLiteral("F#"));
    QCOMPARE(normalizeNoteName(QString()), QString());
    QCOMPARE(normalizeAccidentals(QStringLiteral("B♭ C♯")), QStringLiteral("Bb C#"));
    QCOMPARE(noteSemitone(QStringLiteral("c#")), std::optional<int>(1));
    // Semitones count up from C = 0 and wrap, so Cb gives 11 and E# gives 5. H, a double flat and
    // the empty string give no value.
    QCOMPARE(noteSemitone(QStringLiteral("Cb")), std::optional<int>(11));
    QCOMPARE(noteSemitone(QStringLiteral("E#")), std::optional<int>(5));
    QCOMPARE(noteSemitone(QStringLiteral("H")), std::nullopt);
    QCOMPARE(noteSemitone(QStringLiteral("Cbb")), std::nullopt);
    QCOMPARE(noteSemitone(QString()), std::nullopt);
}

void TestChords::transpose_data()
{
    QTest::addColumn<QString>("chord");
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("flats");
    QTest::addColumn<QString>("expected");
    // C# = 1, plus 2 gives 3; the sharp spelling is D#, and the flat spelling is Eb. The bass G# =
    // 8 + 2 = 10 becomes A# or Bb.
    QTest::newRow("sharps with bass") << "C#m7/G#" << 2 << false << "D#m7/A#";
    QTest::newRow("flats with bass") << "C#m7/G#" << 2 << true << "Ebm7/Bb";
    QTest::newRow("spaces dropped") << " Am " << 3 << false << "Cm";
    // Text that is not a chord comes back unchanged, including its spaces, while valid chords are
    // trimmed.
    QTest::newRow("not a chord") << "N.C." << 5 << false << "N.C.";
    QTest::newRow("not a chord untrimmed") << " x " << 1 << false << " x ";
    QTest::newRow("B# up one") << "B#7" << 1 << false << "C#7";
    // A zero shift still respells the note: with flats, C♯ becomes Db.
    QTest::newRow("zero respells") << "C♯" << 0 << true << "Db";
    QTest::newRow("down wraps") << "C" << -1 << false << "B";
    // A shift of 25 is 2·12 + 1, so C moves one semitone to C#.
    QTest::newRow("big shift") << "C" << 25 << false << "C#";
    QTest::newRow("unicode suffix normalised") << "A7♭9" << 2 << false << "B7b9";
}

void TestChords::transpose()
{
    QFETCH(QString, chord);
    QFETCH(int, shift);
    QFETCH(bool, flats);
    QFETCH(QString, expected);
    QCOMPARE(transposeChordSmart(chord, shift, flats), expected);
}

void TestChords::keyShift_data()
{
    QTest::addColumn<OptString>("from");
    QTest::addColumn<OptString>("to");
    QTest::addColumn<int>("shift");
    // An empty, missing or unparseable source key gives 2 here, the same as a shift from C to D.
    QTest::newRow("empty to D") << OptString("") << OptString("D") << 2;
    QTest::newRow("none to D") << OptString() << OptString("D") << 2;
    QTest::newRow("unparseable to D") << OptString("Do") << OptString("D") << 2;
    QTest::newRow("C to G") << OptString("C") << OptString("G") << -5;
    // Only the roots are compared: A = 9 to C = 0 gives +3 and ignores the change from minor to
    // major, and A to Am gives 0.
    QTest::newRow("Am to C") << OptString("Am") << OptString("C") << 3;
    QTest::newRow("A to Am") << OptString("A") << OptString("Am") << 0;
    // At the tritone, the sign follows the raw difference: 6 - 0 gives +6, and 0 - 6 gives -6.
    QTest::newRow("tritone up") << OptString("C") << OptString("F#") << 6;
    QTest::newRow("tritone down") << OptString("F#") << OptString("C") << -6;
    // B = 11 to C = 0 is -11 raw, and the shorter way round is +1.
    QTest::newRow("B to C") << OptString("B") << OptString("C") << 1;
}

void TestChords::keyShift()
{
    QFETCH(OptString, from);
    QFETCH(OptString, to);
    QFETCH(int, shift);
    QCOMPARE(calculateKeyShift(from, to), shift);
}

void TestChords::preferFlats_data()
{
    QTest::addColumn<OptString>("key");
    QTest::addColumn<bool>("flats");
    // Flat keys and their minors prefer flats; the suffix after the root (Dbmaj7) does not change
    // the answer.
    for (const char *k : {"Dm", "Ebm", "F", "Bb", "Gm", "Cm", "Fm", "Cb", "Dbmaj7", "Bbm"})
        QTest::newRow(k) << OptString(k) << true;
    for (const char *k : {"D#m", "Am", "F#", "C", "G", "C#m", "E"})
        QTest::newRow(k) << OptString(k) << false;
    // An empty or missing key gives false, which means sharps.
    QTest::newRow("empty") << OptString("") << false;
    QTest::newRow("none") << OptString() << false;
}

void TestChords::preferFlats()
{
    QFETCH(OptString, key);
    QFETCH(bool, flats);
    QCOMPARE(preferFlatsForKey(key), flats);
}

void TestChords::enharmonicKeys_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");
    // Text that does not parse is still equal when it matches after case-folding and trimming.
    QTest::newRow("text comparison") << "Do" << "do " << true;
    QTest::newRow("sharp and flat minor") << "C#m" << "Dbm" << true;
    QTest::newRow("major differs from minor") << "Am" << "A" << false;
    QTest::newRow("Gb and F#") << "Gb" << "F#" << true;
    QTest::newRow("one unparseable") << "Am" << "la" << false;
}

void TestChords::enharmonicKeys()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    QCOMPARE(areEnharmonicKeysEqual(a, b), equal);
    // Each pair is checked in both orders, so the comparison must be symmetric.
    QCOMPARE(areEnharmonicKeysEqual(b, a), equal);
}

// Every spelling, every shift, both spellings: transposing up and back lands on the same pitch,
// and the key shift is the shortest one.
void TestChords::shiftSweep()
{
    // The list covers all 12 pitch classes, with enharmonic spellings including B#, Cb, E# and Fb.
    const QStringList spellings = {"C", "B#", "C#", "Db", "D", "D#", "Eb", "E", "Fb", "E#", "F",
                                   "F#", "Gb", "G", "G#", "Ab", "A", "A#", "Bb", "B", "Cb"};
    QCOMPARE(spellings.size(), 21);
    for (const auto &note : spellings) {
        const int semitone = *noteSemitone(note);
        // Shifts from -13 to 13 go past a full octave in each direction.
        for (int shift = -13; shift <= 13; ++shift) {
            for (const bool flats : {false, true}) {
                const QString up = transposeChordSmart(note, shift, flats);
                // C++ % keeps the sign of the dividend, so adding 12 before the second % keeps the
                // value in 0..11. For example, 0 + (-13) gives -13 % 12 = -1, then +12 = 11, which
                // is B.
                QCOMPARE(*noteSemitone(up), ((semitone + shift) % 12 + 12) % 12);
                const QString back = transposeChordSmart(up, -shift, flats);
                QCOMPARE(*noteSemitone(back), semitone);
            }
        }
        for (const auto &target : spellings) {
            const int d = calculateKeyShift(note, target);
            // The key shift must stay within a half octave and match the target minus the source,
            // modulo 12.
            QVERIFY(d >= -6 && d <= 6);
            QCOMPARE(((d - (*noteSemitone(target) - semitone)) % 12 + 12) % 12, 0);
        }
    }
}

void TestChords::tokenPatterns()
{
    // The unanchored pattern finds chords inside a line; callers add their own boundaries.
    const QString line = QStringLiteral("  Am7   G/B  Cadd9");
    QStringList found;
    auto it = chordTokenRegex().globalMatch(line);
    while (it.hasNext())
        found << it.next().captured(0);
    QCOMPARE(found, (QStringList{"Am7", "G/B", "Cadd9"}));
}

QTEST_GUILESS_MAIN(TestChords)
#include "tst_chords.moc"
