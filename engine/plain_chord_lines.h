#pragma once

#include <QRegularExpression>
#include <QString>

#include <optional>
#include <vector>

namespace stagora {

// How a plain chord sheet (chord lines over lyric lines, chords standing alone inside lyrics) is
// read line by line: which lines are chord lines, which chord-like words are chords, and which
// bracketed words the writer escaped so that they stay lyric. The song view draws by these rules
// and the exports transpose by them, so both agree on what a chord is.

// A chord in a chord line: followed by the end, white space or another chord letter.
const QRegularExpression &chordRegexFull();
// A chord standing alone in a lyric line: at the start or after white space (not right after ")"
// or "]"), followed by white space, the end, or one of . , ; : ! ? ).
const QRegularExpression &chordRegexLyrics();

// A range of UTF-16 positions, end excluded.
struct TextRange {
    qsizetype start = 0;
    qsizetype end = 0;

    bool operator==(const TextRange &) const = default;
};

// A line with its chord escapes resolved: "[Am]" stands in a lyric for the word "Am" that must
// not be read as a chord. The text has those brackets removed; the ranges tell where the escaped
// contents stand in it. A bracketed text without anything chord-like keeps its brackets.
class EscapedLine {
public:
    EscapedLine(QString text, std::vector<TextRange> ranges) : text_(std::move(text)), ranges_(std::move(ranges)) {}

    const QString &text() const { return text_; }
    const std::vector<TextRange> &ranges() const { return ranges_; }
    // Whether [start, end) lies wholly inside one escaped content.
    bool isInsideEscape(qsizetype start, qsizetype end) const;
    // Whether [start, end) shares at least one position with an escaped content.
    bool touchesEscape(qsizetype start, qsizetype end) const;

    bool operator==(const EscapedLine &) const = default;

private:
    QString text_;
    std::vector<TextRange> ranges_;
};

EscapedLine preprocessEscapes(const QString &line);

// Whether a chord pattern's match at `start` in `text` really is a chord: not followed by ":" or a
// lower-case letter (Turkish letters included), nor, after blanks, by such a letter unless a repeat
// marker like "x2" starts there; a bare root is no chord right after ")" or "]".
bool isValidChordMatch(const QString &chord, const QString &text, qsizetype start);

// A chord line: at least one accepted chord, and fewer than three letters or digits outside the
// chords once remarks in parentheses and repeat markers are set aside.
bool looksLikeChordLine(const QString &line);

// A chord found in a line, at its UTF-16 column.
struct PlainChordMatch {
    qsizetype start = 0;
    QString chord;
    // False for a chord-like word that isValidChordMatch turns down.
    bool accepted = true;

    bool operator==(const PlainChordMatch &) const = default;
};

// The accepted chords of a chord line, in order. Other text of the line (remarks, repeat markers,
// bar lines) is not among them.
std::vector<PlainChordMatch> chordLineChords(const QString &line);
// The chord candidates standing alone in a lyric line whose escapes are resolved, in order, with
// whether each is accepted. A candidate wholly inside an escaped content is ordinary text and left out.
std::vector<PlainChordMatch> inlineChordMatches(const EscapedLine &line);

// A chord row led by a label of one to three words with its colon ("Intro:", "Verse 2:").
struct ChordLabelSplit {
    QString label; // with its colon
    QString rest;  // the chords, from the first non-blank character after the label

    bool operator==(const ChordLabelSplit &) const = default;
};
// The label and the chords when the line is such a row, else none.
std::optional<ChordLabelSplit> splitChordLabel(const QString &line);

// The chords of a plain chord sheet moved by `shift` semitones, spelled with flats when asked.
// A shift that is a multiple of 12 gives the text back unchanged. Otherwise line breaks become
// "\n" and every line of the result, the last included, ends with "\n". In a chord line every
// accepted chord moves; in other lines only chords standing alone. Escaped contents lose their
// brackets and never move, as the song view shows them.
QString transposePlainText(const QString &text, bool preferFlats, int shift);

} // namespace stagora
