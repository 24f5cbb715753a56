/*
 * Finds the line ranges that the section and comment actions work on, then rewrites those lines.
 * allLines splits the text into ordered ranges that lineIndexes searches by offset. paragraph and
 * sectionRange build on these to pick the caret's paragraph or the selected lines, trim blank
 * edges and grow over adjoining section lines. wrapSection, removeSection and commentLines then
 * replace the range through source_edit, giving none when nothing would change.
 */
#include "editor_sections.h"

#include "chord.h"
#include "chord_pro_conversion.h"
#include "plain_song_structure.h"

#include "common/ecma_string.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace stagora {

using source_edit::isBlankLine;
using source_edit::isSectionLine;
using source_edit::LineRange;

namespace {

// Every line of the text as a range, in order; a text always has at least one (empty) line.
std::vector<LineRange> allLines(const QString &text)
{
    // Example: "a\nb" gives {0,1} and {2,3}, "a\n" gives {0,1} and an empty {2,2}, and the empty
    // text gives {0,0}. Each end stops before the newline.
    std::vector<LineRange> result;
    qsizetype start = 0;
    for (;;) {
        const qsizetype lineBreak = text.indexOf(u'\n', start);
        if (lineBreak < 0)
            break;
        result.push_back({start, lineBreak});
        start = lineBreak + 1;
    }
    result.push_back({start, text.size()});
    return result;
}

QStringView lineText(const QString &text, const LineRange &line)
{
    return QStringView(text).mid(line.start, line.end - line.start);
}

// Indexes of the first and last line of a range in allLines.
std::pair<size_t, size_t> lineIndexes(const std::vector<LineRange> &lines, const LineRange &range)
{
    // A line is passed over while it ends before the offset, so each search lands on the line
    // holding the offset. An offset at a line's start lies past the previous line's end, which
    // stops at the newline.
    auto endsBefore = [](const LineRange &line, qsizetype offset) { return line.end < offset; };
    const auto first = std::lower_bound(lines.begin(), lines.end(), range.start, endsBefore);
    // The search for the last line starts at first, because a range's end cannot come before its
    // start.
    const auto last = std::lower_bound(first, lines.end(), range.end, endsBefore);
    return {size_t(first - lines.begin()), size_t(last - lines.begin())};
}

bool hasValidInlineChord(const QString &line)
{
    auto it = chordProBracketGroupRegex().globalMatch(line);
    while (it.hasNext()) {
        if (isValidChord(ecmaTrim(it.next().capturedView(1))))
            return true;
    }
    return false;
}

// The text a line would carry as a comment; none when the line is left as it is.
std::optional<QString> commentText(const QString &line, bool chordPro)
{
    if (const auto directive = chordProDirectiveLineRegex().match(line); directive.hasMatch()) {
        // A directive line gives text only when it is a comment-style directive with a value;
        // every other directive is left alone.
        if (commentDirectiveStyle(directiveKey(directive.captured(1))) && directive.hasCaptured(2))
            return ecmaTrim(directive.capturedView(2));
        return std::nullopt;
    }
    // An existing plain comment hands over its text, so it can be rewritten in another style.
    if (const auto comment = parseCommentLine(line))
        return comment->text();
    // Chord lines are recognised only in plain text; in ChordPro the chords sit in brackets and
    // are checked below.
    if (isSectionLine(line) || (!chordPro && isChordLine(line)))
        return std::nullopt;
    // A lyric line that carries chords is song text, not a remark.
    if (hasValidInlineChord(line))
        return std::nullopt;
    return ecmaTrim(line);
}

} // namespace

ChordProSectionType songSectionType(SongSection section)
{
    // The tab case breaks out to the shared return, which also catches any value outside the four
    // enumerators.
    switch (section) {
    case SongSection::verse:
        return ChordProSectionType::verse;
    case SongSection::chorus:
        return ChordProSectionType::chorus;
    case SongSection::bridge:
        return ChordProSectionType::bridge;
    case SongSection::tab:
        break;
    }
    return ChordProSectionType::tab;
}

QString songSectionWord(SongSection section)
{
    return sectionDirectiveWord(songSectionType(section));
}

namespace source_edit {

LineRange paragraph(const QString &text, qsizetype offset)
{
    // The offset is clamped, so a caret beyond the text's ends is still accepted.
    const qsizetype at = std::clamp<qsizetype>(offset, 0, text.size());
    const LineRange line = lines(text, TextSelection::collapsed(at));
    // A blank line is a paragraph of its own and is never merged with its neighbours.
    if (isBlankLine(lineText(text, line)))
        return line;
    const std::vector<LineRange> all = allLines(text);
    auto [first, last] = lineIndexes(all, line);
    // Each side walks outward until it meets a blank line or the edge of the text.
    while (first > 0 && !isBlankLine(lineText(text, all[first - 1])))
        --first;
    while (last + 1 < all.size() && !isBlankLine(lineText(text, all[last + 1])))
        ++last;
    return {all[first].start, all[last].end};
}

std::optional<LineRange> sectionRange(const QString &text, const TextSelection &selection)
{
    // A caret uses its paragraph; a selection uses the whole lines it touches.
    const LineRange base = selection.isCollapsed() ? paragraph(text, selection.base()) : lines(text, selection);
    const std::vector<LineRange> all = allLines(text);
    auto [first, last] = lineIndexes(all, base);
    auto blank = [&](size_t i) { return isBlankLine(lineText(text, all[i])); };
    auto section = [&](size_t i) { return isSectionLine(lineText(text, all[i]).toString()); };

    while (first <= last && blank(first))
        ++first;
    // Only blank lines were covered, so there is nothing to mark.
    if (first > last)
        return std::nullopt;
    // This cannot pass first, because the loop above stopped on a non-blank line there.
    while (blank(last))
        --last;
    // Section lines directly above and below join the range, so wrapping replaces them and
    // removing finds them.
    while (first > 0 && section(first - 1))
        --first;
    while (last + 1 < all.size() && section(last + 1))
        ++last;
    return LineRange{all[first].start, all[last].end};
}

} // namespace source_edit

std::optional<SourceEdit> wrapSection(const QString &text, const TextSelection &selection, SongSection section,
                                      const QString &name)
{
    const auto range = source_edit::sectionRange(text, selection);
    if (!range)
        return std::nullopt;
    QStringList body = source_edit::rangeLines(text, *range);
    // Section lines already in the body are dropped, so wrapping again does not nest sections.
    body.removeIf([](const QString &line) { return isSectionLine(line); });
    const bool bodyHasBlank = std::any_of(body.begin(), body.end(), [](const QString &l) { return isBlankLine(l); });
    if (std::all_of(body.begin(), body.end(), [](const QString &l) { return isBlankLine(l); }))
        return std::nullopt;

    QStringList lines;
    const QString word = songSectionWord(section);
    if (isChordProSource(text)) {
        // The tab start directive carries no name; the other kinds take the name as the
        // directive's value.
        if (section == SongSection::tab)
            lines.append(QStringLiteral("{start_of_tab}"));
        else
            lines.append(QStringLiteral("{start_of_") + word + QStringLiteral(": ") + name + u'}');
        lines.append(body);
        lines.append(QStringLiteral("{end_of_") + word + u'}');
    } else {
        lines.append(u'[' + name + u']');
        lines.append(body);
        // The plain reader ends a section at a blank line or the next header by itself, and at the
        // end of the text.
        const std::vector<LineRange> all = allLines(text);
        // next is the index of the line after the range. An index past the end counts as the text
        // itself ending the section.
        const size_t next = lineIndexes(all, *range).second + 1;
        const bool nextStartsSomething = next >= all.size() || isBlankLine(lineText(text, all[next])) ||
                                         PlainSectionHeader::parse(lineText(text, all[next]).toString());
        // Example: a body of "a", "", "b" holds a blank line, so the reader would stop there and
        // "[/name]" is needed. A body followed directly by an ordinary lyric line needs it too.
        if (bodyHasBlank || !nextStartsSomething)
            lines.append(QStringLiteral("[/") + name + u']');
    }
    return source_edit::replace(text, *range, lines);
}

std::optional<SourceEdit> removeSection(const QString &text, const TextSelection &selection)
{
    const auto range = source_edit::sectionRange(text, selection);
    if (!range)
        return std::nullopt;
    QStringList kept = source_edit::rangeLines(text, *range);
    // removeIf returns how many lines it removed; zero means no section lines, so no edit.
    if (kept.removeIf([](const QString &line) { return isSectionLine(line); }) == 0)
        return std::nullopt;
    return source_edit::replace(text, *range, kept);
}

std::optional<SourceEdit> commentLines(const QString &text, const TextSelection &selection, ChordProCommentStyle style)
{
    // Unlike the section actions, an invalid selection gives none instead of falling back to a
    // caret.
    if (!selection.isValid())
        return std::nullopt;
    const bool chordPro = isChordProSource(text);
    const LineRange range = source_edit::lines(text, selection);
    QStringList lines = source_edit::rangeLines(text, range);

    bool changed = false;
    for (QString &line : lines) {
        const auto comment = commentText(line, chordPro);
        // Lines without comment text, and comments whose text is empty, are left unchanged.
        if (!comment || comment->isEmpty())
            continue;
        QString written;
        if (chordPro) {
            written = commentDirective(*comment, style);
        } else {
            // Plain comments show no markup; a comment that is markup only has nothing left to say.
            const QString bare = ecmaTrim(stripMarkup(*comment));
            if (bare.isEmpty())
                continue;
            written = commentLine(bare, style);
        }
        // A line already in the requested form does not count as a change.
        if (written != line) {
            line = written;
            changed = true;
        }
    }
    if (!changed)
        return std::nullopt;
    return source_edit::replace(text, range, lines);
}

} // namespace stagora
