// What the screens rely on: every engine service they call, reached through the one public header.
#include "engine/song_text_engine.h"

#include <QTest>

#include <vector>

using namespace stagora;

class TestContract : public QObject {
    Q_OBJECT
private slots:
    void chords();
    void transpositionAndNumbers();
    void chordPro();
    void plainStructureAndMetadata();
    void conversion();
    void sourceEditing();
    void searchAndSort();
};

// The outer spaces are trimmed and ♯ becomes #; the bass is an optional that is compared with a
// QString.
void TestContract::chords()
{
    const auto chord = parseChord(QStringLiteral(" F♯m7/C♯ "));
    QVERIFY(chord);
    QCOMPARE(chord->root, u"F#");
    QCOMPARE(chord->suffix, u"m7");
    QCOMPARE(chord->bass, QStringLiteral("C#"));
    // Text made only of spaces gives no chord.
    QVERIFY(!parseChord(QStringLiteral("  ")));
    QVERIFY(isValidChord(QStringLiteral("Bbsus4")));
    QVERIFY(isMinorChord(QStringLiteral("Am7")));
    QCOMPARE(extractTonalKey(QStringLiteral("C#m7b5")), QStringLiteral("C#m"));
    QVERIFY(areEnharmonicKeysEqual(QStringLiteral("C#m"), QStringLiteral("Dbm")));
    // The unanchored pattern finds the chord between the brackets inside running text.
    QCOMPARE(chordTokenRegex().match(QStringLiteral("Play [Am7] now")).captured(0), u"Am7");
}

void TestContract::transpositionAndNumbers()
{
    // With flats, A + 1 is spelled Bb and C + 1 is spelled Db.
    QCOMPARE(transposeChordSmart(QStringLiteral("Am/C"), 1, true), u"Bbm/Db");
    // C to A is +9 raw; the shorter way round is -3.
    QCOMPARE(calculateKeyShift(QStringLiteral("C"), QStringLiteral("A")), -3);
    QVERIFY(preferFlatsForKey(QStringLiteral("Dm")));
    // The key argument " C " is accepted with its spaces, and G7 comes out as "57", with the
    // suffix kept after the degree.
    QCOMPARE(NashvilleNumberConverter::applyToChord(QStringLiteral("G7"), true, 0, QStringLiteral(" C ")), u"57");
    QCOMPARE(NashvilleNumberConverter::convertChord(QStringLiteral("F"), QStringLiteral("C"), 1), u"IV");
}

void TestContract::chordPro()
{
    // The text counts as ChordPro because whole-line directives are present. {tempo} goes to the
    // metadata, so the expected blocks begin with the section start.
    const QString text = QStringLiteral("{tempo: 90}\n{soc: Chorus}\n[C]Hi\n{c: Softly}\n{eoc}");
    QVERIFY(ChordProParser::isChordPro(text));
    const ChordProDocument document = ChordProParser::parse(text);
    QCOMPARE(document.meta().tempo(), 90);
    const std::vector<ChordProBlock> expected = {
        ChordProSectionStart(ChordProSectionType::chorus, QStringLiteral("Chorus")),
        ChordProLyricLine({ChordProToken(QStringLiteral("C"), QStringLiteral("Hi"))}),
        ChordProComment(QStringLiteral("Softly"), ChordProCommentStyle::normal),
        ChordProSectionEnd(ChordProSectionType::chorus)};
    // The blocks are compared with == against variants built by hand, so each field, including the
    // chorus label, must match.
    QVERIFY(document.blocks() == expected);
}

void TestContract::plainStructureAndMetadata()
{
    // A bracketed header and a "#i" line give the plain text structure, with a section as the
    // first block.
    const PlainSongStructure structure = PlainSongStructure::parse(QStringLiteral("[Chorus]\nLa la\n#i Softly"));
    QVERIFY(structure.hasStructure());
    QVERIFY(std::holds_alternative<PlainSectionBlock>(structure.blocks().front()));

    // The "Capo: 2" line is moved into the metadata, and only the lyric stays in the body.
    const PlainTextSongMetaResult meta = parsePlainTextSongMeta(QStringLiteral("Capo: 2\nLa la"));
    QCOMPARE(meta.body(), u"La la");
    QCOMPARE(meta.meta().capo(), 2);
    QVERIFY(meta.meta().isNotEmpty());
    QVERIFY(SongMetaInfo().isEmpty());

    // A ChordPro title directive and a plain "key:" line are both read, and neither remains in the
    // body.
    const SongSourceMetadata source = parseSongSourceMetadata(QStringLiteral("{title: Hymn}\nkey: G\nLa"), false);
    QCOMPARE(source.title(), QStringLiteral("Hymn"));
    QCOMPARE(source.key(), QStringLiteral("G"));
    QCOMPARE(source.body(), u"La");
}

void TestContract::conversion()
{
    // The chords sit at columns 0 and 4 of the chord line, so G lands before index 4 of "Hello":
    // "Hell[G]o".
    QCOMPARE(plainToChordPro(QStringLiteral("C   G\nHello you")), u"[C]Hell[G]o you");
    // The names map supplies the header word used for the chorus section.
    QCOMPARE(chordProToPlain(QStringLiteral("{soc}\n[C]Hi\n{eoc}"),
                             {{ChordProSectionType::chorus, QStringLiteral("Chorus")}}),
             u"[Chorus]\nC\nHi");
}

void TestContract::sourceEditing()
{
    const QString plain = QStringLiteral("Amazing grace");
    const TextSelection caret = TextSelection::collapsed(3);

    // With a default selection, the chord is appended after a space at the end, and the selection
    // returned is collapsed.
    const SourceEdit chord = insertChord(plain, TextSelection(), QStringLiteral("G"));
    QCOMPARE(chord.text(), u"Amazing grace G");
    QCOMPARE(chord.selection().start(), chord.selection().end());
    // Offset 10 is the end of the 10-character text, right after "[C]", and the symbol is added
    // inside that chord.
    QCOMPARE(insertChordSymbol(QStringLiteral("{t: X}\n[C]"), TextSelection::collapsed(10), QStringLiteral("7")).text(),
             u"{t: X}\n[C7]");
    QCOMPARE(chordsByUse(plain, QStringLiteral("G")).size(), 6);
    // Text with no key and no chords gives no effective key.
    QCOMPARE(effectiveKey(QString(), plain), std::nullopt);
    QCOMPARE(transposeSource(QStringLiteral("C\nLa"), caret, 2, false).text(), u"D\nLa");
    QCOMPARE(transposeKeyName(QStringLiteral("Am"), 2, false), u"Bm");

    // The caret is collapsed, yet the whole line is styled, and the returned selection spans the
    // entire new text.
    const auto styled = styleSource(plain, caret, QStringLiteral("bold"));
    QVERIFY(styled);
    QCOMPARE(styled->text(), u"*bold:Amazing grace*");
    QVERIFY(styled->selection().extent() == styled->text().size());
    // clearStyle undoes styleSource exactly, and the same holds for removeSection after
    // wrapSection.
    QCOMPARE(clearStyle(styled->text(), caret)->text(), plain);

    QCOMPARE(songSections.front(), SongSection::verse);
    const auto wrapped = wrapSection(plain, caret, SongSection::chorus, QStringLiteral("Chorus"));
    QVERIFY(wrapped);
    QCOMPARE(wrapped->text(), u"[Chorus]\nAmazing grace");
    QCOMPARE(removeSection(wrapped->text(), caret)->text(), plain);
    // The italic style writes the "#i " prefix in plain text.
    QCOMPARE(commentLines(plain, caret, ChordProCommentStyle::italic)->text(), u"#i Amazing grace");
    QVERIFY(!isChordProSource(plain));
}

void TestContract::searchAndSort()
{
    const QStringList titles = {QStringLiteral("Yesterday"), QStringLiteral("Let It Be")};
    // The search matches "let" against the title regardless of case; the second getter returns
    // empty text, so only titles can match.
    const QStringList found = SongSearch::filter(
        titles, u"let", [](const QString &title) { return title; }, [](const QString &) { return QString(); });
    QCOMPARE(found, QStringList{QStringLiteral("Let It Be")});
    QVERIFY(SongSorter::compare(u"Apple", u"Banana", u"en") < 0);
    // An empty string sorts after a non-empty one.
    QVERIFY(SongSorter::compare(u"", u"Banana", u"en") > 0);
}

QTEST_GUILESS_MAIN(TestContract)
#include "tst_contract.moc"
