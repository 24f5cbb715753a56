/*
 * Renders parsed ChordPro documents and plain song structures as one-line strings, so a test can
 * compare a whole parse against a short expected text. dumpBlock visits each ChordPro block kind,
 * and dump joins the blocks after an optional meta prefix. dumpPlainBlock handles plain blocks and
 * recurses into section children. Type and style names come from the engine's naming functions
 * with the part before the first dot removed.
 */
#pragma once

// Compact one-line text of parsed song documents, so that a test case fits in one table row.
//   ChordPro blocks, joined by " ; ":  lyric(Hello |<C>world)  empty  comment(box:Text)
//     start(verse:Label)  start(tab)  end(chorus)  tab(raw)  grid(raw)  column-break  page-break
//   preceded by "meta(tempo=..,time=..,capo=..) ; " when any of them is set ("-" for none).
//   Plain blocks, joined by " ; ":  text(line⏎line)  comment(italic:Text)
//     section(chorus:Chorus){text(..) ; comment(..)}

#include "engine/chord_pro_parser.h"
#include "engine/plain_song_structure.h"

#include <QStringList>

namespace stagora::testing {

inline QString typeName(ChordProSectionType type)
{
    // section(u'.', 1) keeps everything after the first dot, so a name without a dot gives an
    // empty string.
    return chordProSectionTypeName(type).section(u'.', 1);
}

inline QString styleName(ChordProCommentStyle style)
{
    return chordProCommentStyleName(style).section(u'.', 1);
}

inline QString dumpBlock(const ChordProBlock &block)
{
    struct Visitor {
        QString operator()(const ChordProLyricLine &line) const
        {
            QStringList tokens;
            // Each token is its chord in angle brackets, when it has one, followed by its text;
            // tokens are joined with |, as in lyric(Hello |<C>world).
            for (const auto &token : line.tokens())
                tokens.append((token.chord() ? u'<' + *token.chord() + u'>' : QString()) + token.text());
            return QStringLiteral("lyric(") + tokens.join(u'|') + u')';
        }
        QString operator()(const ChordProEmptyLine &) const { return QStringLiteral("empty"); }
        QString operator()(const ChordProComment &comment) const
        {
            return QStringLiteral("comment(") + styleName(comment.style()) + u':' + comment.text() + u')';
        }
        QString operator()(const ChordProSectionStart &start) const
        {
            // The label follows a colon only when present, giving start(tab) or
            // start(verse:Label).
            return QStringLiteral("start(") + typeName(start.type()) +
                   (start.label() ? u':' + *start.label() : QString()) + u')';
        }
        QString operator()(const ChordProSectionEnd &end) const
        {
            return QStringLiteral("end(") + typeName(end.type()) + u')';
        }
        QString operator()(const ChordProTabLine &line) const { return QStringLiteral("tab(") + line.line() + u')'; }
        QString operator()(const ChordProGridLine &line) const { return QStringLiteral("grid(") + line.line() + u')'; }
        QString operator()(const ChordProColumnBreak &) const { return QStringLiteral("column-break"); }
        QString operator()(const ChordProPageBreak &) const { return QStringLiteral("page-break"); }
    };
    // std::visit needs an operator() that accepts every ChordProBlock alternative, so a block kind
    // with no match here fails to compile.
    return std::visit(Visitor{}, block);
}

// withBreaks false leaves out column and page breaks, which a plain chord sheet cannot hold.
inline QString dump(const ChordProDocument &document, bool withBreaks = true)
{
    QStringList parts;
    const ChordProMeta &meta = document.meta();
    // The prefix appears only when tempo, time or capo is set, and any unset one prints as "-".
    if (meta.tempo() || meta.time() || meta.capo()) {
        auto number = [](const std::optional<qint64> &n) { return n ? QString::number(*n) : QStringLiteral("-"); };
        parts.append(QStringLiteral("meta(tempo=%1,time=%2,capo=%3)")
                         .arg(number(meta.tempo()), meta.time().value_or(QStringLiteral("-")), number(meta.capo())));
    }
    for (const auto &block : document.blocks()) {
        // Skipped breaks add no part at all, so the joined text never gets a doubled separator.
        if (!withBreaks &&
            (std::holds_alternative<ChordProColumnBreak>(block) || std::holds_alternative<ChordProPageBreak>(block)))
            continue;
        parts.append(dumpBlock(block));
    }
    return parts.join(QStringLiteral(" ; "));
}

// Templated over the variant so the same code serves both top-level blocks and section children.
template <typename Variant> QString dumpPlainBlock(const Variant &block)
{
    if (const auto *text = std::get_if<PlainTextBlock>(&block))
        return QStringLiteral("text(") + text->lines().join(u'⏎') + u')';
    if (const auto *comment = std::get_if<PlainCommentBlock>(&block))
        return QStringLiteral("comment(") + styleName(comment->style()) + u':' + comment->text() + u')';
    // if constexpr keeps std::get_if<PlainSectionBlock> out of instantiations whose variant has no
    // such alternative, where it would not compile.
    if constexpr (std::is_same_v<Variant, PlainSongBlock>) {
        if (const auto *section = std::get_if<PlainSectionBlock>(&block)) {
            QStringList children;
            for (const auto &child : section->children())
                children.append(dumpPlainBlock(child));
            return QStringLiteral("section(") + typeName(section->type()) + u':' + section->name() +
                   QStringLiteral("){") + children.join(QStringLiteral(" ; ")) + u'}';
        }
    }
    // Any alternative not matched above prints as ?.
    return QStringLiteral("?");
}

inline QString dump(const PlainSongStructure &structure)
{
    QStringList parts;
    // Top-level blocks are joined with " ; ", the same separator used inside a section's braces.
    for (const auto &block : structure.blocks())
        parts.append(dumpPlainBlock(block));
    return parts.join(QStringLiteral(" ; "));
}

} // namespace stagora::testing
