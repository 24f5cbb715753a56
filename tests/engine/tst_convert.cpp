/*
 * Tests for converting between plain chord sheets and ChordPro: chord-line detection, markup
 * stripping, conversion in each direction, splitting one ChordPro line, section header names and
 * directive helpers. Table slots compare one call's output with an expected string. Fixtures are
 * found with QFINDTESTDATA and read as UTF-8, then converted one way and back, and the parsed
 * structures are compared through the dump helper. fixturesCoverEveryKind checks that these
 * fixtures hold every block kind, section type and comment style.
 */
#include "engine/chord_pro_conversion.h"
#include "engine/plain_song_structure.h"
#include "song_text_dump.h"

#include <QFile>
#include <QTest>

#include <set>

using namespace stagora;
using stagora::testing::dump;

// Both types are registered as metatypes so they can be used as QTest column types.
Q_DECLARE_METATYPE(stagora::ChordProSectionType)
Q_DECLARE_METATYPE(stagora::SectionHeaderNames)

namespace {

// The names the editor's convert command passes; grid and part take the defaults.
SectionHeaderNames englishNames()
{
    return {{ChordProSectionType::verse, QStringLiteral("Verse")},
            {ChordProSectionType::chorus, QStringLiteral("Chorus")},
            {ChordProSectionType::bridge, QStringLiteral("Bridge")},
            {ChordProSectionType::tab, QStringLiteral("Tab")}};
}

QString readFixture(const QString &path)
{
    QFile file(path);
    // qFatal stops the whole test run when a fixture is missing, instead of failing a single row.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

} // namespace

class TestConvert : public QObject {
    Q_OBJECT
private slots:
    void chordLine_data();
    void chordLine();
    void stripMarkup_data();
    void stripMarkup();
    void plainToChordPro_data();
    void plainToChordPro();
    void chordProToPlain_data();
    void chordProToPlain();
    void chordProLine_data();
    void chordProLine();
    void headerName_data();
    void headerName();
    void directiveHelpers();
    void plainRoundTrip_data();
    void plainRoundTrip();
    void chordProRoundTrip_data();
    void chordProRoundTrip();
    void fixturesCoverEveryKind();
};

void TestConvert::chordLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("chords");

    // A line counts as chords when its words are chords, bars, N.C., repeat marks or parenthesised
    // labels, with at most two other Latin letters.
    QTest::newRow("chords") << "C G Am F" << true;
    QTest::newRow("bars") << "Am7 | G | F |" << true;
    QTest::newRow("no chord marker") << "N.C. C" << true;
    QTest::newRow("lone A") << "  A  " << true;
    // "I" is a single non-chord letter, which is within the limit, so "Am I" still counts as a
    // chord line.
    QTest::newRow("one short word") << "Am I" << true;
    QTest::newRow("wide grammar") << "Cm7b5  F7(b9)  C♯m" << true;
    QTest::newRow("NBSP spacing") << "C\u00a0\u00a0G" << true;
    QTest::newRow("parenthesised label") << "(Intro) C G" << true;
    QTest::newRow("repeat marks") << "C G x2 (x3) X4" << true;
    QTest::newRow("two other letters") << "C G ab" << true;
    // "ab" is two letters and allowed, but "abc" is three and makes the line a lyric.
    QTest::newRow("three other letters") << "C G abc" << false;
    QTest::newRow("Turkish letters count") << "C G ğüş" << false;
    // Letters such as ğ, ü and ş count toward the limit, but Cyrillic letters are not counted.
    QTest::newRow("other scripts not counted") << "C G припев" << true;
    // A word that ends in a colon makes the line a label line, not a chord line.
    QTest::newRow("label with colon") << "Intro: C G" << false;
    QTest::newRow("lyric") << "I am" << false;
    // Letters stuck to a group ("foo(x2)") are counted, so the line is not a chord line.
    QTest::newRow("glued group counts") << "C foo(x2)" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << " \t " << false;
    QTest::newRow("directive") << "{c: C G}" << false;
    // Lines that are bracketed or braced are never chord lines, even when they hold a chord such
    // as "[Am]".
    QTest::newRow("header") << "[Chorus]" << false;
    QTest::newRow("end line") << "[/C]" << false;
    QTest::newRow("bracketed chord") << "[Am]" << false;
}

void TestConvert::chordLine()
{
    QFETCH(QString, line);
    QFETCH(bool, chords);
    QCOMPARE(isChordLine(line), chords);
}

void TestConvert::stripMarkup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");

    // A run is written *tags:text*, and stripping keeps only the text.
    QTest::newRow("bold") << "*b:Sing* along"
                          << "Sing along";
    QTest::newRow("combined tags") << "*b+i:Hi*"
                                   << "Hi";
    // A run with no closing star still loses its opening marker.
    QTest::newRow("unclosed") << "*b:Hello"
                              << "Hello";
    QTest::newRow("two runs") << "a *b:x* and *c-red:y* b"
                              << "a x and y b";
    // In "**", the first star closes the first run and the second opens the next.
    QTest::newRow("run then glued run") << "*b:a**i:b*"
                                        << "ab";
    QTest::newRow("lone star stays") << "5 * 3 = 15"
                                     << "5 * 3 = 15";
    // A star that opens no tagged run is kept.
    QTest::newRow("star after a closed run stays") << "*b:x* *"
                                                   << "x *";
    // A run whose tag is empty is not markup and stays as written.
    QTest::newRow("empty tag") << "*:x*"
                               << "*:x*";
    QTest::newRow("empty") << ""
                           << "";
}

void TestConvert::stripMarkup()
{
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QCOMPARE(stagora::stripMarkup(text), plain);
}

void TestConvert::plainToChordPro_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("chordPro");

    // Capo and BPM become directives, and BPM is spelled tempo. In "C       G" the G sits at
    // column 8, which is before "r" in "Hello world again" ("Hello wo" is 8 characters). The verse
    // closes before the blank line.
    QTest::newRow("song with meta and sections")
        << "Capo: 2\nBPM: 96\n[Verse 1]\nC       G\nHello world again\n\n[Chorus]\nla"
        << "{capo: 2}\n{tempo: 96}\n{start_of_verse: Verse 1}\n[C]Hello wo[G]rld again\n{end_of_verse}\n\n"
           "{start_of_chorus: Chorus}\nla\n{end_of_chorus}";
    // A chord past the end of the lyric pads it with spaces. "Hi" plus 3 spaces reaches G's column
    // 5, then 5 more spaces reach Am's column 10.
    QTest::newRow("chords past the lyric") << "C    G    Am\nHi"
                                           << "[C]Hi   [G]     [Am]";
    // The repeat mark is appended to the lyric as plain text, not as a bracketed chord.
    QTest::newRow("repeat mark at the end") << "C   G   x2\nLa la la"
                                            << "[C]La l[G]a la x2";
    // The wide chord grammar is accepted here, even though Cm7b5 is not a strict ChordPro chord.
    QTest::newRow("wide chord grammar") << "Cm7b5   F7\nla la la la"
                                        << "[Cm7b5]la la la[F7] la";
    // A tab is copied raw until its explicit end, so chord lines are not merged and blank lines
    // are kept.
    QTest::newRow("tab raw with explicit end") << "[Tab]\ne|--0--|\nC G\n\nla\n[/Tab]"
                                               << "{start_of_tab}\ne|--0--|\nC G\n\nla\n{end_of_tab}";
    // A grid with no close line runs to the end of the text and still gets an end_of_grid.
    QTest::newRow("grid raw") << "[Grid]\n| C . |\nC\nla"
                              << "{start_of_grid}\n| C . |\nC\nla\n{end_of_grid}";
    // When a chord line is followed by a line that is not a lyric, it becomes a line of bracketed
    // chords by itself with its spacing kept.
    QTest::newRow("chord line before comment") << "C  G\n# softly"
                                               << "[C]  [G]\n{c: softly}";
    // Only the second chord line merges. F sits at column 3 and "la" has 2 characters, so one
    // space pads it: "[Am]la [F]".
    QTest::newRow("chord line before chord line") << "C G\nAm F\nla"
                                                  << "[C] [G]\n[Am]la [F]";
    QTest::newRow("chord line before directive") << "C G\n{c: x}"
                                                 << "[C] [G]\n{c: x}";
    QTest::newRow("chord line before blank") << "C G\n\nla"
                                             << "[C] [G]\n\nla";
    // A chord line with nothing under it keeps its non-chord words as text.
    QTest::newRow("lone chord line keeps words") << "(Intro) C  G  "
                                                 << "(Intro) [C]  [G]";
    QTest::newRow("markup removed") << "C\n*b:Hello* world\n*i:Softly* now"
                                    << "[C]Hello world\nSoftly now";
    // Meta keys match in any case and with spaces around them, tuning is not a meta key, and the
    // capo value is copied verbatim.
    QTest::newRow("meta spellings") << "bpm: 96\n TIME : 3/4 \ntuning: DADGAD\ncapo: 2nd fret"
                                    << "{tempo: 96}\n{time: 3/4}\ntuning: DADGAD\n{capo: 2nd fret}";
    QTest::newRow("comments") << "#i soft\n#box loud\n# plain"
                              << "{ci: soft}\n{comment_box: loud}\n{c: plain}";
    // A header that is not verse, chorus, bridge, tab or grid becomes a part, labelled with its
    // text.
    QTest::newRow("part section") << "[Pre-Chorus]\nla"
                                  << "{start_of_part: Pre-Chorus}\nla\n{end_of_part}";
    QTest::newRow("section children") << "[Bridge]\n#i soft\nD  G\nla la"
                                      << "{start_of_bridge: Bridge}\n{ci: soft}\n[D]la [G]la\n{end_of_bridge}";
    // An empty section still gets its start and end, and the next header closes the previous
    // section.
    QTest::newRow("empty section") << "[Verse]\n[Chorus]"
                                   << "{start_of_verse: Verse}\n{end_of_verse}\n"
                                      "{start_of_chorus: Chorus}\n{end_of_chorus}";
    QTest::newRow("directives pass") << "{title: X}\nla"
                                     << "{title: X}\nla";
    // CRLF becomes "\n", and the trailing break is kept.
    QTest::newRow("CRLF") << "C\r\nla\r\n"
                          << "[C]la\n";
    QTest::newRow("empty") << ""
                           << "";
}

void TestConvert::plainToChordPro()
{
    QFETCH(QString, plain);
    QFETCH(QString, chordPro);
    QCOMPARE(stagora::plainToChordPro(plain), chordPro);
}

void TestConvert::chordProToPlain_data()
{
    QTest::addColumn<QString>("chordPro");
    QTest::addColumn<SectionHeaderNames>("names");
    QTest::addColumn<QString>("plain");
    const SectionHeaderNames english = englishNames();

    // "[/Name]" is written only where a lyric would otherwise seem to continue the section: before
    // a lyric or directive, or after a blank line inside the section.
    QTest::newRow("end before lyric") << "{soc}\nla\n{eoc}\nafter" << english << "[Chorus]\nla\n[/Chorus]\nafter";
    QTest::newRow("no end before blank") << "{soc}\nla\n{eoc}\n\nafter" << english << "[Chorus]\nla\n\nafter";
    QTest::newRow("blank inside needs end")
        << "{sov: 1}\na\n\nb\n{eov}" << english << "[Verse: 1]\na\n\nb\n[/Verse: 1]";
    QTest::newRow("next start closes") << "{sov: Verse 1}\na\n\nb\n{soc: Chorus}\nc" << english
                                       << "[Verse 1]\na\n\nb\n[/Verse 1]\n[Chorus]\nc";
    // When the section holds no blank line, the next start closes it without an end line.
    QTest::newRow("next start closes silently") << "{sov}\na\n{soc}\nb" << english << "[Verse]\na\n[Chorus]\nb";
    QTest::newRow("end before directive")
        << "{start_of_part: Intro}\nla\n{end_of_part}\n{column_break}\nlo" << english << "[Intro]\nla\n[/Intro]\nlo";
    QTest::newRow("open at the end") << "{soc}\nla" << english << "[Chorus]\nla";
    // No end line is written at the end of the text, and a stray end is dropped.
    QTest::newRow("end at the end") << "{sog}\n| C . |\n{eog}" << english << "[Grid]\n| C . |";
    QTest::newRow("stray end") << "{eoc}\nla" << english << "la";
    // The comment styles map to #box, #i and #. Title, key, an empty tempo and an empty comment
    // are dropped, and capo and time become "name: value" lines.
    QTest::newRow("directives")
        << "{cb: Boxed}\n{title: Song}\n{key: G}\n{Capo: 2}\n{tempo: }\n{time:3/4}\n{ci: Soft}\n{c:}\n{c: N}" << english
        << "#box Boxed\ncapo: 2\ntime: 3/4\n#i Soft\n# N";
    // An empty names map falls back to the built-in header words, and a verse label is added after
    // ": ".
    QTest::newRow("default names") << "{soc}\nla\n{sov: 1}\nlo" << SectionHeaderNames()
                                   << "[Nakarat]\nla\n[Kıta: 1]\nlo";
    QTest::newRow("section word copied") << "[Verse]\nla" << english << "[Verse]\nla";
    // G is at column 6 of the chord row, above "w" in "Hello world".
    QTest::newRow("chords over lyric") << "[C]Hello [G]world" << english << "C     G\nHello world";
    // Tab lines keep their brackets, and the first lyric after the tab is split into a chord row
    // and a lyric row.
    QTest::newRow("tab raw") << "{sot}\n[C]x\n{eot}\n[C]la" << english << "[Tab]\n[C]x\n[/Tab]\nC\nla";
    // Unlike ChordProParser::parse, which ends a line at a lone CR, this conversion keeps the CR
    // in the line. "la\r" is 3 columns, so G sits at column 3.
    QTest::newRow("lone CR stays in the line") << "[C]la\r[G]lo" << english << "C  G\nla\rlo";
    QTest::newRow("CRLF") << "{soc}\r\n[G]la\r\n" << english << "[Chorus]\nG\nla\n";
}

void TestConvert::chordProToPlain()
{
    QFETCH(QString, chordPro);
    QFETCH(SectionHeaderNames, names);
    QFETCH(QString, plain);
    QCOMPARE(stagora::chordProToPlain(chordPro, names), plain);
}

void TestConvert::chordProLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("plain");

    // The lyric row is left out when it is blank, and a line with no chords is returned as one
    // string.
    QTest::newRow("two chords") << "[C]Hello [G]world" << QStringList{"C     G", "Hello world"};
    // Chords that would touch are kept one space apart, and the lyric is not stretched.
    QTest::newRow("adjacent chords") << "[C][G]Hi" << QStringList{"C G", "Hi"};
    QTest::newRow("blank lyric") << "[C] [G]" << QStringList{"C G"};
    QTest::newRow("no chord") << "no chords [Verse]" << QStringList{"no chords [Verse]"};
    QTest::newRow("wide chord") << "[Cm7b5]Hi" << QStringList{"Cm7b5", "Hi"};
    // "[x]" stays in the lyric, " G " is trimmed to G at column 10, and the trailing spaces are
    // dropped.
    QTest::newRow("other groups stay") << "Hello [x] [ G ]world  " << QStringList{"          G", "Hello [x] world"};
    // Am takes columns 1–2, so C moves from column 2 to column 4 to leave a space.
    QTest::newRow("short syllables") << "A[Am]b[C]c" << QStringList{" Am C", "Abc"};
}

void TestConvert::chordProLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, plain);
    QCOMPARE(chordProLineToPlain(line), plain);
}

void TestConvert::headerName_data()
{
    QTest::addColumn<ChordProSectionType>("type");
    QTest::addColumn<QString>("label");
    QTest::addColumn<SectionHeaderNames>("names");
    QTest::addColumn<QString>("header");
    const SectionHeaderNames english = englishNames();

    QTest::newRow("default chorus") << ChordProSectionType::chorus << "" << SectionHeaderNames() << "Nakarat";
    QTest::newRow("default verse label") << ChordProSectionType::verse << "1" << SectionHeaderNames() << "Kıta: 1";
    // A label that already names the section is used alone; other labels follow the section word
    // after ": ".
    QTest::newRow("label names the section") << ChordProSectionType::chorus << "Chorus 2" << english << "Chorus 2";
    QTest::newRow("label of another kind") << ChordProSectionType::verse << "Chorus" << english << "Verse: Chorus";
    // A blank label gives just the section word.
    QTest::newRow("grid default") << ChordProSectionType::grid << " " << english << "Grid";
    QTest::newRow("part label") << ChordProSectionType::part << "Intro" << SectionHeaderNames() << "Intro";
    // The none type is named like a part with no label.
    QTest::newRow("none as part") << ChordProSectionType::none << "" << english << "Bölüm";
    QTest::newRow("label trimmed") << ChordProSectionType::bridge << "  Outro " << english << "Bridge: Outro";
}

void TestConvert::headerName()
{
    QFETCH(ChordProSectionType, type);
    QFETCH(QString, label);
    QFETCH(SectionHeaderNames, names);
    QFETCH(QString, header);
    QCOMPARE(sectionHeaderName(type, label, names), header);
}

void TestConvert::directiveHelpers()
{
    // The three comment styles use the directive names c, ci and comment_box.
    QCOMPARE(commentDirective(QStringLiteral("x"), ChordProCommentStyle::normal), QStringLiteral("{c: x}"));
    QCOMPARE(commentDirective(QStringLiteral("x"), ChordProCommentStyle::italic), QStringLiteral("{ci: x}"));
    QCOMPARE(commentDirective(QStringLiteral("x"), ChordProCommentStyle::box), QStringLiteral("{comment_box: x}"));
    QCOMPARE(directiveKey(QStringLiteral(" Start Of-Verse")), QStringLiteral("start_of_verse"));
    QVERIFY(isDirectiveLine(QStringLiteral("  {soc: A}  ")));
    // A directive line must be only the braces, with nothing after them, and an empty name fails.
    QVERIFY(!isDirectiveLine(QStringLiteral("{soc: A} la")));
    QVERIFY(!isDirectiveLine(QStringLiteral("{: A}")));
}

void TestConvert::plainRoundTrip_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("auld lang syne") << QFINDTESTDATA("fixtures/auld_lang_syne.txt");
    QTest::newRow("the water is wide") << QFINDTESTDATA("fixtures/water_is_wide.txt");
}

// Plain -> ChordPro -> plain must give the same structure: catches misplaced end lines and
// chords moving between columns.
void TestConvert::plainRoundTrip()
{
    QFETCH(QString, path);
    const QString plain = readFixture(path);
    const QString chordPro = stagora::plainToChordPro(plain);
    // The converted text must itself be detected as ChordPro.
    QVERIFY(ChordProParser::isChordPro(chordPro));
    const QString back = stagora::chordProToPlain(chordPro, englishNames());
    // The plain structures are compared rather than the text, so spacing differences that leave
    // the structure unchanged still pass.
    QCOMPARE(dump(PlainSongStructure::parse(back)), dump(PlainSongStructure::parse(plain)));
}

void TestConvert::chordProRoundTrip_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("amazing grace") << QFINDTESTDATA("fixtures/amazing_grace.cho");
    QTest::newRow("swing low") << QFINDTESTDATA("fixtures/swing_low.cho");
}

// ChordPro -> plain -> ChordPro must give the same document, apart from column and page breaks,
// which a plain sheet cannot hold.
void TestConvert::chordProRoundTrip()
{
    QFETCH(QString, path);
    const QString chordPro = readFixture(path);
    const QString plain = stagora::chordProToPlain(chordPro, englishNames());
    // The plain output must not be detected as ChordPro, so no directive line or pair of bracketed
    // chords can survive the conversion.
    QVERIFY(!ChordProParser::isChordPro(plain));
    const QString back = stagora::plainToChordPro(plain);
    QCOMPARE(dump(ChordProParser::parse(back), false), dump(ChordProParser::parse(chordPro), false));
}

// The round trips only prove something for the kinds the fixtures hold.
void TestConvert::fixturesCoverEveryKind()
{
    std::set<std::size_t> blockKinds;
    std::set<ChordProSectionType> chordProSections;
    for (const char *name : {"fixtures/amazing_grace.cho", "fixtures/swing_low.cho"}) {
        const ChordProDocument document = ChordProParser::parse(readFixture(QFINDTESTDATA(name)));
        // Each ChordPro fixture must set at least one of tempo, time and capo, so that metadata
        // goes through the round trip too.
        QVERIFY(document.meta().tempo() || document.meta().time() || document.meta().capo());
        for (const auto &block : document.blocks()) {
            // index() is the variant's alternative index. Counting distinct indices against
            // variant_size_v proves that every block alternative occurs.
            blockKinds.insert(block.index());
            if (const auto *start = std::get_if<ChordProSectionStart>(&block))
                chordProSections.insert(start->type());
        }
    }
    QCOMPARE(blockKinds.size(), std::variant_size_v<ChordProBlock>);
    // Together, both ChordPro fixtures must open six distinct section types.
    QCOMPARE(chordProSections.size(), 6u);

    std::set<ChordProSectionType> plainSections;
    std::set<ChordProCommentStyle> styles;
    for (const char *name : {"fixtures/auld_lang_syne.txt", "fixtures/water_is_wide.txt"}) {
        const PlainSongStructure structure = PlainSongStructure::parse(readFixture(QFINDTESTDATA(name)));
        for (const auto &block : structure.blocks()) {
            if (const auto *section = std::get_if<PlainSectionBlock>(&block)) {
                plainSections.insert(section->type());
                for (const auto &child : section->children()) {
                    if (const auto *comment = std::get_if<PlainCommentBlock>(&child))
                        styles.insert(comment->style());
                }
            } else if (const auto *comment = std::get_if<PlainCommentBlock>(&block)) {
                styles.insert(comment->style());
            }
        }
    }
    // The plain fixtures must hold six section types and all three comment styles, counting
    // top-level comments and comments inside sections.
    QCOMPARE(plainSections.size(), 6u);
    QCOMPARE(styles.size(), 3u);
}

QTEST_GUILESS_MAIN(TestConvert)
#include "tst_convert.moc"
