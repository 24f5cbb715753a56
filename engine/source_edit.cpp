/*
 * Provides the line-level steps the editor's source operations share. lines turns a selection into
 * whole lines, rangeLines splits them, and replace writes the edited lines back with them
 * selected. isSectionLine recognizes plain and ChordPro section boundaries, and insideBrackets
 * tells whether an offset sits in an unclosed inline chord.
 */
#include "source_edit.h"

#include "chord_pro_conversion.h"
#include "chord_pro_parser.h"
#include "plain_song_structure.h"

#include "common/ecma_regex.h"
#include "common/ecma_string.h"

namespace stagora {

bool isChordProSource(const QString &text)
{
    return ChordProParser::isChordPro(text);
}

namespace source_edit {

const QRegularExpression &tokenRegex()
{
    static const QRegularExpression re = ecmaRegex(uR"(\S+)");
    return re;
}

bool isBlankLine(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return isEcmaWhiteSpace(c.unicode()); });
}

LineRange lines(const QString &text, const TextSelection &selection)
{
    const qsizetype length = text.size();
    const qsizetype a = std::clamp<qsizetype>(selection.start(), 0, length);
    // lastIndexOf gives -1 when no earlier break exists, so +1 yields 0; in "ab\ncd" a start of 4
    // finds the break at 2, giving 3.
    const qsizetype start = a == 0 ? 0 : text.lastIndexOf(u'\n', a - 1) + 1;
    qsizetype b = std::clamp<qsizetype>(selection.end(), a, length);
    // Selecting "ab\n" in "ab\ncd" (0 to 3) makes b 2, so the range is {0, 2} and "cd" is left
    // out; a caret keeps its line.
    if (!selection.isCollapsed() && start < b && text[b - 1] == u'\n')
        --b;
    const qsizetype lineBreak = text.indexOf(u'\n', b);
    return {start, lineBreak < 0 ? length : lineBreak};
}

QStringList rangeLines(const QString &text, const LineRange &range)
{
    return text.mid(range.start, range.end - range.start).split(u'\n');
}

SourceEdit replace(const QString &text, const LineRange &range, const QStringList &newLines)
{
    const QString joined = newLines.join(u'\n');
    QString result = text;
    result.replace(range.start, range.end - range.start, joined);
    // The new selection runs from range.start over the joined text, so it covers every replaced
    // line without the break after the last one.
    return SourceEdit(std::move(result), TextSelection(range.start, range.start + joined.size()));
}

bool isSectionLine(const QString &line)
{
    if (PlainSectionHeader::parse(line) || isSectionEndLine(line))
        return true;
    const auto directive = chordProDirectiveLineRegex().match(line);
    if (!directive.hasMatch())
        return false;
    const QString key = directiveKey(directive.captured(1));
    static const QStringList shortNames = {QStringLiteral("sov"), QStringLiteral("eov"), QStringLiteral("soc"),
                                           QStringLiteral("eoc"), QStringLiteral("sob"), QStringLiteral("eob"),
                                           QStringLiteral("sot"), QStringLiteral("eot"), QStringLiteral("sog"),
                                           QStringLiteral("eog")};
    return key.startsWith(u"start_of_") || key.startsWith(u"end_of_") || shortNames.contains(key);
}

bool insideBrackets(const QString &text, qsizetype offset)
{
    offset = std::min(offset, text.size());
    if (offset <= 0)
        return false;
    const qsizetype lineStart = text.lastIndexOf(u'\n', offset - 1) + 1;
    const qsizetype open = text.lastIndexOf(u'[', offset - 1);
    if (open < lineStart)
        return false;
    // A "]" that is missing (-1) or sits before the "[" leaves the bracket open; one on an earlier
    // line always precedes it.
    return text.lastIndexOf(u']', offset - 1) < open;
}

} // namespace source_edit

} // namespace stagora
