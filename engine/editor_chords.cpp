/*
 * Implements the editor's chord actions on the raw song text: inserting chords and chord symbols
 * at a selection, listing the song's chords by how often they are used, finding a key, and
 * transposing. Each entry point calls isChordProSource on the text itself, so ChordPro brackets
 * and plain chord lines over lyrics take separate paths through the same helpers. Single
 * insertions replace one span and put the caret after it. Transposition swaps a line range through
 * source_edit.
 */
#include "editor_chords.h"

#include "chord.h"
#include "chord_pro_conversion.h"
#include "chord_pro_parser.h"
#include "plain_song_structure.h"
#include "transposition.h"

#include "common/ecma_regex.h"
#include "common/ecma_string.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace stagora {

using source_edit::tokenRegex;

namespace {

// A leading label such as "Intro:" or "Verse 2:" in front of a plain chord line.
const QRegularExpression &chordLabelRegex()
{
    // Matches up to three words before the colon, none holding a colon, bracket or blank. The
    // lookahead needs something after the label, so a line that is only "Intro:" does not match.
    static const QRegularExpression re = ecmaRegex(uR"(^\s*[^\s:\[\]]+(?:\s+[^\s:\[\]]+){0,2}:\s*(?=\S))");
    return re;
}

// One chord of a key's chord set: an offset in semitones from the key's root, and the suffix
// written after the moved root.
struct DiatonicChord {
    int semitones;
    const char16_t *suffix;
};

// chordsByUse builds six chords per key from these tables, moving the key's root by each offset.
// The minor table is used for minor keys.
constexpr std::array<DiatonicChord, 6> majorChords = {{{0, u""}, {2, u"m"}, {4, u"m"}, {5, u""}, {7, u""}, {9, u"m"}}};
constexpr std::array<DiatonicChord, 6> minorChords = {{{0, u"m"}, {3, u""}, {5, u"m"}, {7, u"m"}, {8, u""}, {10, u""}}};

// Offsets from the editor may be stale or missing; they then mean the end of the text.
TextSelection insertionSelection(const QString &text, const TextSelection &selection)
{
    // A selection that is invalid, or whose end passes text.size(), becomes a caret at the end.
    // Later replace calls therefore never index past the string.
    if (!selection.isValid() || selection.end() > text.size())
        return TextSelection::collapsed(text.size());
    return selection;
}

SourceEdit replaceSelection(const QString &text, qsizetype start, qsizetype end, const QString &insert)
{
    QString result = text;
    // Start and end must lie within the text, which insertionSelection ensures for the callers
    // here. The caret lands right after the inserted text: start 5 with "[Am]" gives caret 9.
    result.replace(start, end - start, insert);
    return SourceEdit(std::move(result), TextSelection::collapsed(start + insert.size()));
}

// Chords in brackets that are chords move; anything else in brackets stays as written.
QString transposeInlineChords(const QString &line, int shift, bool preferFlats)
{
    return ecmaReplace(line, chordProBracketGroupRegex(), [&](const QRegularExpressionMatch &match) {
        // Group 1 is the bracket's content. It is trimmed, so a transposed chord is written
        // without any spaces it had inside the brackets.
        const QString content = ecmaTrim(match.capturedView(1));
        if (!isValidChord(content))
            return match.captured(0);
        return u'[' + transposeChordSmart(content, shift, preferFlats) + u']';
    });
}

// Each chord starts at its old column unless the chord before it has grown into that column; it
// then follows after one space.
QString transposeChordLine(const QString &line, int shift, bool preferFlats)
{
    QString out;
    // Only the tokens are matched; the whitespace between them is rebuilt from their columns
    // rather than copied.
    auto it = tokenRegex().globalMatch(line);
    while (it.hasNext()) {
        const auto match = it.next();
        const qsizetype column = match.capturedStart(0);
        // Example: a transposed first chord four characters long fills columns 0 to 3. A next
        // token at column 4 gets one space and starts at 5, while one at column 8 is padded out to
        // column 8.
        if (!out.isEmpty() && column <= out.size())
            out += u' ';
        else if (out.size() < column)
            out += QString(column - out.size(), u' ');
        const QString token = match.captured(0);
        // Tokens that do not parse as chords are copied unchanged.
        out += parseChord(token) ? transposeChordSmart(token, shift, preferFlats) : token;
    }
    return out;
}

} // namespace

SourceEdit insertChord(const QString &text, const TextSelection &selection, const QString &chord)
{
    const TextSelection at = insertionSelection(text, selection);
    const qsizetype start = at.start();
    QString insert;
    if (isChordProSource(text)) {
        // Inside an open bracket only the bare chord goes in, so brackets are not nested.
        insert = source_edit::insideBrackets(text, start) ? chord : u'[' + chord + u']';
    } else {
        insert = chord;
        // A space is added only when a previous character exists and is not whitespace. At offset
        // 0, or after a blank, the chord goes in as is.
        if (start > 0 && !isEcmaWhiteSpace(text[start - 1].unicode()))
            insert.prepend(u' ');
    }
    return replaceSelection(text, start, at.end(), insert);
}

SourceEdit insertChordSymbol(const QString &text, const TextSelection &selection, const QString &symbol)
{
    const TextSelection at = insertionSelection(text, selection);
    qsizetype start = at.start();
    qsizetype end = at.end();
    // Only a bare caret is moved; a real selection is replaced as usual.
    if (at.isCollapsed() && start > 0 && text[start - 1] == u']' && isChordProSource(text) &&
        source_edit::insideBrackets(text, start - 1)) {
        // Stepping both ends back by one puts the symbol before the "]": a caret after "[G]" plus
        // "7" gives "[G7]".
        --start;
        --end;
    }
    return replaceSelection(text, start, end, symbol);
}

QStringList chordsByUse(const QString &text, const QString &key)
{
    // Distinct chords in order of first appearance, with their counts.
    QStringList chords;
    std::vector<int> counts;
    QHash<QString, qsizetype> indexOf;
    // Invalid chords are ignored. A repeated chord bumps the count at the index stored the first
    // time it was seen.
    auto count = [&](const QString &chord) {
        if (!isValidChord(chord))
            return;
        const auto entry = indexOf.constFind(chord);
        if (entry != indexOf.constEnd()) {
            ++counts[size_t(*entry)];
            return;
        }
        indexOf.insert(chord, chords.size());
        chords.append(chord);
        counts.push_back(1);
    };

    if (isChordProSource(text)) {
        auto it = chordProBracketGroupRegex().globalMatch(text);
        while (it.hasNext())
            count(ecmaTrim(it.next().capturedView(1)));
    } else {
        for (const QString &line : text.split(u'\n')) {
            // Markup is stripped and a leading label is removed before the line test, so only the
            // part after a label is tested and counted.
            QString bare = stripMarkup(line);
            if (const auto label = chordLabelRegex().match(bare); label.hasMatch())
                bare.remove(label.capturedStart(0), label.capturedLength(0));
            if (!isChordLine(bare))
                continue;
            auto it = tokenRegex().globalMatch(bare);
            while (it.hasNext())
                count(ecmaTrim(it.next().capturedView(0)));
        }
    }

    if (!chords.isEmpty()) {
        std::vector<qsizetype> order(chords.size());
        for (qsizetype i = 0; i < chords.size(); ++i)
            order[size_t(i)] = i;
        // stable_sort keeps first-appearance order among equal counts: G 3, C 1, D 3 gives G, D,
        // C.
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return counts[size_t(a)] > counts[size_t(b)]; });
        QStringList result;
        result.reserve(chords.size());
        for (const qsizetype i : order)
            result.append(chords[i]);
        return result;
    }

    // Reached only when no chord was counted. A key from effectiveKey that does not parse gives an
    // empty list.
    const QString songKey = effectiveKey(key, text).value_or(QString());
    const auto parsed = parseChord(songKey);
    if (!parsed)
        return {};
    const bool flats = preferFlatsForKey(songKey);
    const auto &table = isMinorKey(songKey) ? minorChords : majorChords;
    QStringList result;
    for (const DiatonicChord &step : table)
        result.append(transposeChordSmart(parsed->root, step.semitones, flats) + QString::fromUtf16(step.suffix));
    return result;
}

std::optional<QString> effectiveKey(const QString &key, const QString &text)
{
    // A given key wins when its trimmed form is a valid chord; otherwise the source is scanned
    // line by line.
    const QString trimmed = ecmaTrim(key);
    if (isValidChord(trimmed))
        return trimmed;

    const bool chordPro = isChordProSource(text);
    for (const QString &line : text.split(u'\n')) {
        // In plain text, a chord line gives its first parsing token and is never searched for
        // brackets. Other plain lines, and every ChordPro line, are searched for bracket groups.
        if (!chordPro && isChordLine(line)) {
            auto it = tokenRegex().globalMatch(line);
            while (it.hasNext()) {
                const QString token = it.next().captured(0);
                if (parseChord(token))
                    return token;
            }
            continue;
        }
        auto it = chordProBracketGroupRegex().globalMatch(line);
        while (it.hasNext()) {
            const QString content = ecmaTrim(it.next().capturedView(1));
            if (!content.isEmpty() && parseChord(content))
                return content;
        }
    }
    return std::nullopt;
}

SourceEdit transposeSource(const QString &text, const TextSelection &selection, int shift, bool preferFlats)
{
    // A missing or collapsed selection means the whole text.
    const bool wholeText = !selection.isValid() || selection.isCollapsed();
    const source_edit::LineRange range =
        wholeText ? source_edit::LineRange{0, text.size()} : source_edit::lines(text, selection);
    const bool chordPro = isChordProSource(text);

    QStringList lines = source_edit::rangeLines(text, range);
    for (QString &line : lines) {
        // Every ChordPro line is handled through its brackets; comment lines are skipped only in
        // plain text.
        if (chordPro)
            line = transposeInlineChords(line, shift, preferFlats);
        else if (parseCommentLine(line))
            continue;
        else if (isChordLine(line))
            line = transposeChordLine(line, shift, preferFlats);
        else
            line = transposeInlineChords(line, shift, preferFlats);
    }

    SourceEdit edit = source_edit::replace(text, range, lines);
    if (!wholeText)
        return edit;
    // After a whole-text transpose the caret returns to its old base offset. It is clamped because
    // respelled chords can shorten the text.
    const qsizetype base = selection.isValid() ? selection.base() : 0;
    return edit.copyWith(std::nullopt, TextSelection::collapsed(std::min(base, edit.text().size())));
}

QString transposeKeyName(const QString &key, int shift, bool preferFlats)
{
    const QString trimmed = ecmaTrim(key);
    // An invalid key, a blank one included, is returned untrimmed.
    if (!isValidChord(trimmed))
        return key;
    return transposeChordSmart(trimmed, shift, preferFlats);
}

} // namespace stagora
