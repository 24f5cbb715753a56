/*
 * Decides, line by line, which words of a plain chord sheet are chords. chordRegexFull finds
 * candidates in chord lines and chordRegexLyrics finds them in lyric lines. isValidChordMatch then
 * turns down candidates whose neighbours make them read as lyric words. preprocessEscapes removes
 * the brackets around escaped chord-like words and records where they stand, so that later steps
 * can skip them. looksLikeChordLine combines these tests to classify a line. transposePlainText
 * runs escape handling, classification and validation on each line before passing the accepted
 * chords to transposeChordSmart.
 */
#include "plain_chord_lines.h"

#include "chord.h"
#include "transposition.h"

#include "common/ecma_regex.h"
#include "common/ecma_string.h"

namespace stagora {

namespace {

const QRegularExpression &bareRootRegex()
{
    // A chord that is only a root with an optional accidental; isValidChordMatch uses it for its
    // rule about ")" and "]".
    static const QRegularExpression re = ecmaRegex(u"^[A-G](?:#|b|♯|♭)?$");
    return re;
}

// Letters and digits that make a line lyric; Turkish letters count too.
const QRegularExpression &nonChordAlphaRegex()
{
    static const QRegularExpression re = ecmaRegex(u"[a-zA-ZğüşöçıİĞÜŞÖÇ0-9]");
    return re;
}

const QRegularExpression &repeatMarkerRegex()
{
    // Matches repeat markers such as "x2" or "X12" anywhere as whole words, so they can be removed
    // before lyric letters are counted.
    static const QRegularExpression re = ecmaRegex(u"\\bx\\d+\\b", u"i");
    return re;
}

// A repeat marker at the very start of the text, as a word of its own.
const QRegularExpression &leadingRepeatMarkerRegex()
{
    // This lets "A x2" keep its chord even though "x" is a lower-case letter.
    static const QRegularExpression re = ecmaRegex(u"^x\\d+(\\s|$)", u"i");
    return re;
}

const QRegularExpression &parenContentRegex()
{
    // Each "(" runs to the first ")" after it; the whole parenthesised text is removed.
    static const QRegularExpression re = ecmaRegex(u"\\([^)]*\\)");
    return re;
}

const QRegularExpression &escapeBracketRegex()
{
    // A non-empty bracket content, up to the first "]".
    static const QRegularExpression re = ecmaRegex(u"\\[([^\\]]+)\\]");
    return re;
}

const QRegularExpression &chordLabelRegex()
{
    // Matches a label of one to three words ending in ":", with no brackets or colons inside,
    // followed by the rest from its first non-blank character: "Verse 2: G D" gives "Verse 2:" and
    // "G D".
    static const QRegularExpression re = ecmaRegex(u"^\\s*([^\\s:\\[\\]]+(?:\\s+[^\\s:\\[\\]]+){0,2}:)\\s*(\\S.*)$");
    return re;
}

// The letters after which a chord-like word reads as the start of a lyric word.
bool isLyricLetter(QChar c)
{
    // Only lower-case ASCII letters and the listed Turkish letters count. ASCII capitals do not,
    // so a chord followed directly by another chord's root still stands.
    const char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z')
        return true;
    static constexpr char16_t others[] = u"ğüşöçıİĞÜŞÖÇ";
    for (char16_t o : others) {
        // The check against zero skips the literal's terminating zero.
        if (o != 0 && o == u)
            return true;
    }
    return false;
}

bool isBlank(QChar c)
{
    return isEcmaWhiteSpace(c.unicode()) || isEcmaLineTerminator(c.unicode());
}

std::vector<PlainChordMatch> acceptedChords(const QString &text)
{
    std::vector<PlainChordMatch> chords;
    auto it = chordRegexFull().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString chord = m.captured(0);
        // Only candidates that pass isValidChordMatch are kept, at their position in `text`.
        if (isValidChordMatch(chord, text, m.capturedStart(0)))
            chords.push_back({m.capturedStart(0), chord, true});
    }
    return chords;
}

qsizetype countLyricCharacters(QStringView text)
{
    qsizetype count = 0;
    // Each match is one character, so the number of matches is the number of letters and digits.
    auto it = nonChordAlphaRegex().globalMatch(text);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

} // namespace

const QRegularExpression &chordRegexFull()
{
    static const QRegularExpression re =
        ecmaRegex(u"[A-G](?:#|b|♯|♭)?(?:(?:maj|min|dim|aug|sus|add|alt|m|M|Δ|°|ø|\\+)?\\d*"
                  u"(?:sus[24]|add\\d+|alt|[#b♯♭]\\d+|\\([^)]*\\))*)(?:/[A-G](?:#|b|♯|♭)?)?(?=$|\\s|[A-G])");
    return re;
}

const QRegularExpression &chordRegexLyrics()
{
    static const QRegularExpression re =
        ecmaRegex(u"(?<![)\\]])(?<=^|\\s)[A-G](?:#|b|♯|♭)?(?:(?:maj|min|dim|aug|sus|add|alt|m|M|Δ|°|ø|\\+)?\\d*"
                  u"(?:sus[24]|add\\d+|alt|[#b♯♭]\\d+|\\([^)]*\\))*)(?:/[A-G](?:#|b|♯|♭)?)?(?=\\s|$|[.,;:!?\\)])");
    return re;
}

bool EscapedLine::isInsideEscape(qsizetype start, qsizetype end) const
{
    for (const TextRange &range : ranges_) {
        if (range.start <= start && end <= range.end)
            return true;
    }
    return false;
}

bool EscapedLine::touchesEscape(qsizetype start, qsizetype end) const
{
    for (const TextRange &range : ranges_) {
        if (start < range.end && range.start < end)
            return true;
    }
    return false;
}

EscapedLine preprocessEscapes(const QString &line)
{
    QString out;
    out.reserve(line.size());
    std::vector<TextRange> ranges;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line.at(i) == u'[') {
            const auto m = escapeBracketRegex().match(line, i, QRegularExpression::NormalMatch,
                                                      QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                const QString content = m.captured(1);
                // The brackets are removed only when the content matches chordTokenRegex; any
                // other bracketed text is copied with its brackets. Ranges are positions in the
                // output: "say [Am] now" becomes "say Am now" with range {4, 6}.
                if (chordTokenRegex().match(content).hasMatch()) {
                    const qsizetype start = out.size();
                    out += content;
                    ranges.push_back({start, out.size()});
                } else {
                    out += m.capturedView(0);
                }
                // Scanning resumes after the "]". A "[" with no "]" after it fails the match and
                // is copied as a single character.
                i = m.capturedEnd(0);
                continue;
            }
        }
        out += line.at(i);
        ++i;
    }
    return EscapedLine(std::move(out), std::move(ranges));
}

bool isValidChordMatch(const QString &chord, const QString &text, qsizetype start)
{
    const qsizetype end = start + chord.size();
    // A chord directly followed by ":" is a label word, and one followed by a lyric letter is the
    // start of a word.
    if (end < text.size()) {
        const QChar next = text.at(end);
        if (next == u':' || isLyricLetter(next))
            return false;
    }
    // Blanks are skipped to look at the next word: in "A love", "A" is turned down, but in "A x2"
    // the repeat marker keeps it.
    qsizetype j = end;
    while (j < text.size() && isBlank(text.at(j)))
        ++j;
    if (j < text.size() && isLyricLetter(text.at(j)) &&
        !leadingRepeatMarkerRegex().match(QStringView(text).mid(j)).hasMatch())
        return false;
    if (bareRootRegex().match(chord).hasMatch()) {
        // This looks back past blanks, so in "(end) A" the bare "A" is turned down while "(end)
        // Am" keeps its chord.
        qsizetype k = start - 1;
        while (k >= 0 && isBlank(text.at(k)))
            --k;
        if (k >= 0 && (text.at(k) == u')' || text.at(k) == u']'))
            return false;
    }
    return true;
}

bool looksLikeChordLine(const QString &line)
{
    if (ecmaTrim(line).isEmpty())
        return false;
    bool any = false;
    // The scan stops at the first valid chord; one is enough to go on.
    auto it = chordRegexFull().globalMatch(line);
    while (!any && it.hasNext()) {
        const auto m = it.next();
        any = isValidChordMatch(m.captured(0), line, m.capturedStart(0));
    }
    if (!any)
        return false;

    // Remarks such as "(2x)" and repeat markers do not make a line lyric.
    QString remaining = line;
    // The chords are searched again in the reduced text because removing remarks shifts every
    // position after them.
    remaining.remove(parenContentRegex());
    remaining.remove(repeatMarkerRegex());
    const std::vector<PlainChordMatch> chords = acceptedChords(remaining);
    if (chords.empty())
        return false;

    // Only the text between and after the accepted chords is counted: "Am Ocean" keeps "Am" but
    // leaves five letters, so it is not a chord line, whereas "G D (2x) Em" leaves none.
    qsizetype letters = 0;
    qsizetype cursor = 0;
    for (const PlainChordMatch &chord : chords) {
        letters += countLyricCharacters(QStringView(remaining).mid(cursor, chord.start - cursor));
        cursor = chord.start + chord.chord.size();
    }
    letters += countLyricCharacters(QStringView(remaining).mid(cursor));
    return letters < 3;
}

std::vector<PlainChordMatch> chordLineChords(const QString &line)
{
    return acceptedChords(line);
}

std::vector<PlainChordMatch> inlineChordMatches(const EscapedLine &line)
{
    std::vector<PlainChordMatch> matches;
    // Only a candidate wholly inside an escape is dropped here. transposePlainText drops any
    // candidate that merely overlaps one.
    auto it = chordRegexLyrics().globalMatch(line.text());
    while (it.hasNext()) {
        const auto m = it.next();
        if (line.isInsideEscape(m.capturedStart(0), m.capturedEnd(0)))
            continue;
        const QString chord = m.captured(0);
        // Turned-down candidates are kept with accepted false, so callers see both kinds.
        matches.push_back({m.capturedStart(0), chord, isValidChordMatch(chord, line.text(), m.capturedStart(0))});
    }
    return matches;
}

std::optional<ChordLabelSplit> splitChordLabel(const QString &line)
{
    const auto m = chordLabelRegex().match(line);
    if (!m.hasMatch())
        return std::nullopt;
    const QString rest = m.captured(2);
    if (!looksLikeChordLine(rest) || !chordRegexFull().match(rest).hasMatch())
        return std::nullopt;
    return ChordLabelSplit{m.captured(1), rest};
}

QString transposePlainText(const QString &text, bool preferFlats, int shift)
{
    // Any multiple of 12, negative or zero, leaves the text unchanged, line breaks included.
    if (shift % 12 == 0)
        return text;
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');

    QString out;
    // This reserves one extra eighth of the size for chords whose new spelling is longer.
    out.reserve(normalized.size() + normalized.size() / 8 + 1);
    // A text ending in "\n" splits into a final empty line, and that line also gets its "\n".
    for (const QString &line : normalized.split(u'\n')) {
        const EscapedLine escaped = preprocessEscapes(line);
        const QString &shown = escaped.text();
        // The line is classified after escapes are resolved, so it is judged as the song view
        // shows it.
        const QRegularExpression &pattern = looksLikeChordLine(shown) ? chordRegexFull() : chordRegexLyrics();
        qsizetype copied = 0;
        auto it = pattern.globalMatch(shown);
        while (it.hasNext()) {
            const auto m = it.next();
            const qsizetype start = m.capturedStart(0);
            const qsizetype end = m.capturedEnd(0);
            // What the writer escaped stays exactly as written.
            if (escaped.touchesEscape(start, end))
                continue;
            const QString chord = m.captured(0);
            if (!isValidChordMatch(chord, shown, start))
                continue;
            // The text between the previous chord and this one is copied unchanged, and then the
            // moved chord is added.
            out += QStringView(shown).mid(copied, start - copied);
            out += transposeChordSmart(chord, shift, preferFlats);
            copied = end;
        }
        out += QStringView(shown).mid(copied);
        out += u'\n';
    }
    return out;
}

} // namespace stagora
