/*
 * Adds and clears inline style markup over the selected lines. StyledLine::parse turns a line's
 * markup into characters, each carrying a StyleTags set and its offset in the raw line. restyle
 * maps the selection onto those offsets, transforms the tags of the selected span, and serializes
 * the line again. styleSource and clearStyle differ only in the transform and tag they pass to
 * restyle.
 */
#include "editor_style.h"

#include "chord_pro_conversion.h"
#include "chord_pro_parser.h"
#include "plain_song_structure.h"
#include "style_markup.h"

#include "common/ecma_regex.h"
#include "common/ecma_string.h"

#include <algorithm>
#include <functional>

namespace stagora {

namespace {

int tagRank(const QString &tag)
{
    // Ranks fix the order in which tags are written in a tag list: bold, italic, underline, any
    // other kind, then bg and size.
    const QString kind = styleTagKind(tag);
    if (kind == u"bold")
        return 0;
    if (kind == u"italic")
        return 1;
    if (kind == u"underline")
        return 2;
    if (kind == u"bg")
        return 4;
    if (kind == u"size")
        return 5;
    return 3;
}

bool isBlank(QChar c)
{
    return isEcmaWhiteSpace(c.unicode());
}

// Lines that hold no lyric text to style.
bool isNeverStyled(const QString &line)
{
    // Blank, chord, directive, section and comment lines are skipped, so markup never lands on
    // them.
    return source_edit::isBlankLine(line) || isChordLine(line) || chordProDirectiveLineRegex().match(line).hasMatch() ||
           source_edit::isSectionLine(line) || parseCommentLine(line).has_value();
}

// A tag as the markup would read it back: one piece of a tag list, spelled out and lower-cased.
std::optional<QString> normalizedTag(const QString &tag)
{
    const QStringList names = styleTagNames(tag);
    // A tag that expands to several names is refused. So is a name holding anything but lower-case
    // letters, digits and hyphens.
    if (names.size() != 1)
        return std::nullopt;
    const QString &name = names.front();
    const bool writable = std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
    });
    return writable ? std::optional<QString>(name) : std::nullopt;
}

using TagTransform = std::function<StyleTags(const StyleTags &tags, bool allHaveIt)>;

std::optional<SourceEdit> restyle(const QString &text, const TextSelection &selection, const TagTransform &transform,
                                  const std::optional<QString> &tag)
{
    if (!selection.isValid())
        return std::nullopt;
    const source_edit::LineRange range = source_edit::lines(text, selection);
    QStringList lines = source_edit::rangeLines(text, range);

    bool changed = false;
    qsizetype lineStart = range.start;
    for (QString &line : lines) {
        const qsizetype offset = lineStart;
        // The running offset assumes one newline after each line, which keeps offset equal to the
        // line's start in the text.
        lineStart += line.size() + 1;
        if (isNeverStyled(line))
            continue;

        const StyledLine styled = StyledLine::parse(line);
        std::vector<StyledLine::Character> characters = styled.characters();
        // The window is the selection measured from this line's start, and a caret covers the
        // whole line. Offsets outside the line simply match no characters.
        const qsizetype windowStart = selection.isCollapsed() ? 0 : selection.start() - offset;
        const qsizetype windowEnd = selection.isCollapsed() ? line.size() : selection.end() - offset;
        std::optional<size_t> first;
        size_t last = 0;
        // Without a tag, as in clearStyle, allHaveIt stays false.
        bool allHaveIt = tag.has_value();
        for (size_t i = 0; i < characters.size(); ++i) {
            const auto &c = characters[i];
            // Blanks count neither for the span's edges nor for allHaveIt, but blanks between
            // first and last are still transformed.
            if (c.raw < windowStart || c.raw >= windowEnd || isBlank(c.character))
                continue;
            if (!first)
                first = i;
            last = i;
            // Example: if every selected letter is already bold, allHaveIt stays true and the
            // transform removes bold. A single plain letter makes it false, and bold is applied to
            // the whole span.
            allHaveIt = allHaveIt && c.tags.contains(*tag);
        }
        if (!first)
            continue;

        for (size_t i = *first; i <= last; ++i)
            characters[i].tags = transform(characters[i].tags, allHaveIt);
        // Serializing rebuilds the markup of the whole line, not only the transformed span.
        const QString written = StyledLine(std::move(characters)).serialize();
        if (written != line) {
            line = written;
            changed = true;
        }
    }
    if (!changed)
        return std::nullopt;
    return source_edit::replace(text, range, lines);
}

} // namespace

StyleTags::StyleTags(const QStringList &tags)
{
    for (const QString &tag : tags) {
        // Duplicates are dropped in first-seen order; operator== relies on the list holding no
        // duplicates.
        if (!tags_.contains(tag))
            tags_.append(tag);
    }
}

StyleTags StyleTags::with(const QString &tag) const
{
    StyleTags result = *this;
    if (!result.tags_.contains(tag))
        result.tags_.append(tag);
    return result;
}

StyleTags StyleTags::withoutKind(const QString &kind) const
{
    StyleTags result = *this;
    // Every tag of the kind is removed, so a new tag of that kind replaces the old one instead of
    // stacking.
    result.tags_.removeIf([&](const QString &tag) { return styleTagKind(tag) == kind; });
    return result;
}

QStringList StyleTags::sortedByRank() const
{
    QStringList sorted = tags_;
    // stable_sort keeps the given order among tags of equal rank.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return tagRank(a) < tagRank(b); });
    return sorted;
}

bool StyleTags::operator==(const StyleTags &other) const
{
    // The comparison ignores order. Equal sizes plus containment are enough because neither list
    // holds duplicates.
    return tags_.size() == other.tags_.size() &&
           std::all_of(tags_.begin(), tags_.end(), [&](const QString &tag) { return other.contains(tag); });
}

StyledLine StyledLine::parse(const QString &line)
{
    std::vector<Character> characters;
    characters.reserve(size_t(line.size()));
    auto take = [&](qsizetype from, qsizetype to, const StyleTags &tags) {
        for (qsizetype p = from; p < to; ++p)
            characters.push_back({line[p], p, tags});
    };

    qsizetype cursor = 0;
    for (const StyleMarkupRun &run : findStyleMarkup(line)) {
        // Text outside a run carries no tags. The markup characters themselves are not kept as
        // characters.
        take(cursor, run.start, {});
        take(run.textStart, run.textEnd, StyleTags(styleTagNames(run.tagList)));
        cursor = run.end;
    }
    take(cursor, line.size(), {});
    return StyledLine(std::move(characters));
}

QString StyledLine::serialize() const
{
    QString out;
    for (size_t i = 0; i < characters_.size();) {
        const StyleTags &tags = characters_[i].tags;
        QString run;
        // Neighbouring characters with equal tag sets are merged into one run.
        for (; i < characters_.size() && characters_[i].tags == tags; ++i)
            run += characters_[i].character;
        if (tags.isEmpty()) {
            out += run;
            continue;
        }
        qsizetype from = 0;
        qsizetype to = run.size();
        // Leading and trailing blanks are moved outside the markup: a run " hi " with tag t is
        // written as " *t:hi* ".
        while (from < to && isBlank(run[from]))
            ++from;
        while (to > from && isBlank(run[to - 1]))
            --to;
        out += QStringView(run).left(from);
        // Blanks alone carry no visible style, so they are written bare.
        if (from < to) {
            out += u'*' + tags.sortedByRank().join(u'+') + u':';
            out += QStringView(run).mid(from, to - from);
            out += u'*';
        }
        out += QStringView(run).mid(to);
    }
    return out;
}

std::optional<SourceEdit> styleSource(const QString &text, const TextSelection &selection, const QString &tag)
{
    const std::optional<QString> name = normalizedTag(tag);
    if (!name)
        return std::nullopt;
    const QString kind = styleTagKind(*name);
    return restyle(
        text, selection,
        [&](const StyleTags &tags, bool allHaveIt) {
            const StyleTags others = tags.withoutKind(kind);
            // When every selected character already has the tag, its whole kind is removed.
            // Otherwise any other tag of that kind is replaced by it.
            return allHaveIt ? others : others.with(*name);
        },
        name);
}

std::optional<SourceEdit> clearStyle(const QString &text, const TextSelection &selection)
{
    return restyle(
        text, selection, [](const StyleTags &, bool) { return StyleTags(); }, std::nullopt);
}

} // namespace stagora
