/*
 * Tests the plain-text song structure parser. PlainSongStructure::parse splits text into section,
 * comment and text blocks, and PlainSectionHeader::parse and isSectionEndLine recognise bracketed
 * header and end lines. sectionTypeForName maps a header name to a section type, and
 * parseCommentLine and commentLine convert between "#", "#i" or "#box" lines and comment blocks.
 * Parse results are compared as dump strings, in which " ; " separates blocks, "⏎" separates lines
 * within a text block, and a section's blocks sit in braces after type:name.
 */
#include "engine/plain_song_structure.h"
#include "song_text_dump.h"

#include <QTest>

using namespace stagora;
using stagora::testing::dump;
using stagora::testing::typeName;

// Both enums are registered so they can serve as table columns read with QFETCH.
Q_DECLARE_METATYPE(stagora::ChordProSectionType)
Q_DECLARE_METATYPE(stagora::ChordProCommentStyle)

class TestPlainStructure : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void header_data();
    void header();
    void sectionWords_data();
    void sectionWords();
    void comments_data();
    void comments();
    void commentLineInverse_data();
    void commentLineInverse();
};

void TestPlainStructure::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("blocks");
    QTest::addColumn<bool>("structured");

    // Even empty text parses to one empty text block rather than to none.
    QTest::newRow("empty text") << ""
                                << "text()" << false;
    QTest::newRow("plain lines") << "C  G\nla la\n\nlo"
                                 << "text(C  G⏎la la⏎⏎lo)" << false;
    // Without an end line a section stops at the first blank line, and that blank line opens the
    // next text block, hence the leading "⏎" in "⏎after".
    QTest::newRow("implicit end at blank") << "[Chorus]\nla\nlo\n\nafter"
                                           << "section(chorus:Chorus){text(la⏎lo)} ; text(⏎after)" << true;
    // An end line reached before any new header pulls every line up to it into the section, blank
    // ones included.
    QTest::newRow("explicit end takes blanks") << "[Verse]\na\n\nb\n[/Verse]\nafter"
                                               << "section(verse:Verse){text(a⏎⏎b)} ; text(after)" << true;
    // Any "[/...]" closes the open section: here "[/Chorus]" ends "[Verse]", whose blank line
    // stays inside as the trailing "⏎".
    QTest::newRow("end name not compared") << "[Verse]\na\n\n[/Chorus]"
                                           << "section(verse:Verse){text(a⏎)}" << true;
    QTest::newRow("header ends a section") << "[Verse]\n[Chorus]\nla"
                                           << "section(verse:Verse){} ; section(chorus:Chorus){text(la)}" << true;
    // A new header closes the previous section at once, so the later end line belongs to the
    // Chorus, which then keeps its blank line.
    QTest::newRow("end after next header is not this section's")
        << "[Verse]\na\n[Chorus]\nb\n\n[/Chorus]"
        << "section(verse:Verse){text(a)} ; section(chorus:Chorus){text(b⏎)}" << true;
    // An end line with no open section disappears and gives no structure.
    QTest::newRow("stray end dropped") << "la\n[/Chorus]\nlo"
                                       << "text(la⏎lo)" << false;
    // Bracketed chords and repeat markers are not headers, so these lines stay plain text.
    QTest::newRow("chord and repeat lines are text") << "[Am]\n[C/E]\n[x2]\n[X 3]"
                                                     << "text([Am]⏎[C/E]⏎[x2]⏎[X 3])" << false;
    QTest::newRow("header at the end") << "la\n[Outro]"
                                       << "text(la) ; section(part:Outro){}" << true;
    QTest::newRow("header name trimmed") << "  [ Verse 2 ]  \nla"
                                         << "section(verse:Verse 2){text(la)}" << true;
    QTest::newRow("empty brackets are text") << "[ ]\n[]"
                                             << "text([ ]⏎[])" << false;
    // Comment lines become blocks of their own and split text runs both outside and inside a
    // section; a comment in a section does not close it.
    QTest::newRow("comments split runs") << "a\n# note\nb\n[Bridge]\n#i soft\nc\n#box loud"
                                         << "text(a) ; comment(normal:note) ; text(b) ; "
                                            "section(bridge:Bridge){comment(italic:soft) ; text(c) ; comment(box:loud)}"
                                         << true;
    // A comment alone is enough for hasStructure to report true.
    QTest::newRow("comment only") << "#box Capo 2"
                                  << "comment(box:Capo 2)" << true;
    // CR and CRLF both end lines; the final break leaves an empty last line, which ends the chorus
    // as a blank line and then forms an empty text block.
    QTest::newRow("CR line breaks") << "[Chorus]\r\nla\rlo\r\n"
                                    << "section(chorus:Chorus){text(la⏎lo)} ; text()" << true;
    // A line holding only a no-break space counts as blank for ending the section, yet its
    // character is kept in the following text block.
    QTest::newRow("NBSP blank line ends a section") << "[Chorus]\nla\n\u00a0\nlo"
                                                    << "section(chorus:Chorus){text(la)} ; text(\u00a0⏎lo)" << true;
}

void TestPlainStructure::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, blocks);
    QFETCH(bool, structured);
    const PlainSongStructure structure = PlainSongStructure::parse(text);
    QCOMPARE(dump(structure), blocks);
    // In these rows hasStructure is true exactly when the dump holds a section or comment block.
    QCOMPARE(structure.hasStructure(), structured);
}

void TestPlainStructure::header_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("header"); // type:name, or "-" for none

    QTest::newRow("chorus") << "[Chorus]"
                            << "chorus:Chorus";
    QTest::newRow("numbered verse") << "[Verse 2]"
                                    << "verse:Verse 2";
    // Names without a recognised word fall back to the type part, with the name kept as written.
    QTest::newRow("pre-chorus") << "[Pre-Chorus]"
                                << "part:Pre-Chorus";
    QTest::newRow("numbered first") << "[1. Strophe]"
                                    << "part:1. Strophe";
    QTest::newRow("chord") << "[Am]"
                           << "-";
    QTest::newRow("slash chord") << "[C/E]"
                                 << "-";
    QTest::newRow("wide chord") << "[Cm7b5]"
                                << "-";
    QTest::newRow("repeat") << "[x2]"
                            << "-";
    QTest::newRow("spaced repeat") << "[X 3]"
                                   << "-";
    // End lines, text after the bracket, nested brackets and blank names are all rejected as
    // headers.
    QTest::newRow("end line") << "[/Chorus]"
                              << "-";
    QTest::newRow("text after") << "[Chorus] la"
                                << "-";
    QTest::newRow("nested brackets") << "[[Chorus]]"
                                     << "-";
    QTest::newRow("blank name") << "[  ]"
                                << "-";
}

void TestPlainStructure::header()
{
    QFETCH(QString, line);
    QFETCH(QString, header);
    const auto parsed = PlainSectionHeader::parse(line);
    QCOMPARE(parsed ? typeName(parsed->type()) + u':' + parsed->name() : QStringLiteral("-"), header);
    // Checked on every header row: a line counts as an end line exactly when it starts with "[/".
    QCOMPARE(isSectionEndLine(line), line.startsWith(u"[/"));
}

void TestPlainStructure::sectionWords_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<ChordProSectionType>("type");

    // Matching ignores case, the Turkish dotless ı included, and knows words in several scripts.
    QTest::newRow("KITA") << "KITA" << ChordProSectionType::verse;
    QTest::newRow("Kıta") << "Kıta" << ChordProSectionType::verse;
    QTest::newRow("Refrão") << "Refrão" << ChordProSectionType::chorus;
    QTest::newRow("サビ") << "サビ" << ChordProSectionType::chorus;
    QTest::newRow("Aメロ") << "Aメロ" << ChordProSectionType::verse;
    QTest::newRow("브리지") << "브리지" << ChordProSectionType::bridge;
    QTest::newRow("Припев") << "Припев" << ChordProSectionType::chorus;
    QTest::newRow("Ref.") << "Ref." << ChordProSectionType::chorus;
    // A number may follow the word, directly or after a colon or an en dash, but a longer word
    // such as "Chorusline" is no match.
    QTest::newRow("Chorus:2") << "Chorus:2" << ChordProSectionType::chorus;
    QTest::newRow("Verse3") << "Verse3" << ChordProSectionType::verse;
    QTest::newRow("en dash") << "Bridge–2" << ChordProSectionType::bridge;
    QTest::newRow("Tablature") << "Tablature" << ChordProSectionType::tab;
    // Blanks around the name are ignored.
    QTest::newRow("Grid") << " Grid " << ChordProSectionType::grid;
    // A leading digit, an unknown name or the empty name all give part.
    QTest::newRow("leading digit") << "1. Strophe" << ChordProSectionType::part;
    QTest::newRow("Pre-Chorus") << "Pre-Chorus" << ChordProSectionType::part;
    QTest::newRow("Intro") << "Intro" << ChordProSectionType::part;
    QTest::newRow("Chorusline") << "Chorusline" << ChordProSectionType::part;
    QTest::newRow("empty") << "" << ChordProSectionType::part;
}

void TestPlainStructure::sectionWords()
{
    QFETCH(QString, name);
    QFETCH(ChordProSectionType, type);
    QCOMPARE(sectionTypeForName(name), type);
}

void TestPlainStructure::comments_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("comment"); // style:text, or "-"

    QTest::newRow("normal") << "# Play softly"
                            << "normal:Play softly";
    // Indentation before the marker and blanks after it or after the text are all dropped.
    QTest::newRow("indented, trailing space") << "  #   Play softly \t"
                                              << "normal:Play softly";
    QTest::newRow("italic") << "#i Softly"
                            << "italic:Softly";
    QTest::newRow("box") << "#box Loud"
                         << "box:Loud";
    // The marker must be followed by whitespace, so "#Hello" and "#boxLoud" are not comments.
    QTest::newRow("no space") << "#Hello"
                              << "-";
    QTest::newRow("box glued") << "#boxLoud"
                               << "-";
    // Style markers are case-sensitive: "#I" is rejected rather than read as a normal comment.
    QTest::newRow("upper-case I") << "#I text"
                                  << "-";
    // A marker with nothing after it is not a comment.
    QTest::newRow("marker only") << "#   "
                                 << "-";
    QTest::newRow("not at the start") << "la # no"
                                      << "-";
}

void TestPlainStructure::comments()
{
    QFETCH(QString, line);
    QFETCH(QString, comment);
    const auto parsed = parseCommentLine(line);
    QCOMPARE(parsed ? testing::styleName(parsed->style()) + u':' + parsed->text() : QStringLiteral("-"), comment);
}

void TestPlainStructure::commentLineInverse_data()
{
    QTest::addColumn<ChordProCommentStyle>("style");
    QTest::addColumn<QString>("line");
    QTest::newRow("normal") << ChordProCommentStyle::normal << "# Slowly, rit.";
    QTest::newRow("italic") << ChordProCommentStyle::italic << "#i Slowly, rit.";
    QTest::newRow("box") << ChordProCommentStyle::box << "#box Slowly, rit.";
}

void TestPlainStructure::commentLineInverse()
{
    QFETCH(ChordProCommentStyle, style);
    QFETCH(QString, line);
    const QString text = QStringLiteral("Slowly, rit.");
    // commentLine writes the style marker, one space and the text; parsing that back must give an
    // equal block, so the two functions stay inverses for each style.
    QCOMPARE(commentLine(text, style), line);
    const auto parsed = parseCommentLine(line);
    QVERIFY(parsed);
    QCOMPARE(*parsed, PlainCommentBlock(text, style));
}

QTEST_GUILESS_MAIN(TestPlainStructure)
#include "tst_plain_structure.moc"
