/*
 * Turns a song's text into plain export text. render trims the song key and the transpose key,
 * computes a semitone shift only when both are set and differ, and picks the key that Nashville
 * numbers are counted from. ChordPro content is rebuilt by renderChordProDocument: first a head of
 * capo, tempo and time, then each block in order, with every lyric line built by
 * renderChordProLine as a chord line over a lyric line. Other text comes back unchanged when there
 * is no shift, else goes through transposePlainText.
 */
#include "song_export_renderer.h"

#include "common/ecma_regex.h"
#include "common/ecma_string.h"
#include "engine/nashville_number_converter.h"
#include "engine/plain_chord_lines.h"
#include "engine/transposition.h"

#include <type_traits>
#include <vector>

namespace stagora {

QString SongExportRenderer::render(const QString &content, const QString &key, bool nashville, int nashvilleNotation,
                                   const QString &transposeKey)
{
    const QString songKey = ecmaTrim(key);
    const QString targetKey = ecmaTrim(transposeKey);

    std::optional<int> shift;
    bool preferFlats = false;
    // The shift stays empty when either key is missing or both are equal, so plain text is then
    // returned as it is.
    if (!songKey.isEmpty() && !targetKey.isEmpty() && songKey != targetKey) {
        shift = calculateKeyShift(songKey, targetKey);
        preferFlats = preferFlatsForKey(targetKey);
    }

    std::optional<QString> displayKey;
    // The target key wins over the song key, so Nashville numbers are counted from the key the
    // chords were transposed into.
    if (!targetKey.isEmpty())
        displayKey = targetKey;
    else if (!songKey.isEmpty())
        displayKey = songKey;

    if (ChordProParser::isChordPro(content)) {
        return renderChordProDocument(ChordProParser::parse(content), nashville, nashvilleNotation, displayKey,
                                      preferFlats, shift);
    }
    if (!shift)
        return content;
    return transposePlainText(content, preferFlats, *shift);
}

QString SongExportRenderer::renderChordProDocument(const ChordProDocument &document, bool nashville, int notation,
                                                   const std::optional<QString> &displayKey, bool preferFlats,
                                                   std::optional<int> shift)
{
    QString out;
    const ChordProMeta &meta = document.meta();
    // Tracks whether any head line was written, so the blank line after the head appears only when
    // there is a head.
    bool head = false;
    if (meta.capo()) {
        out += QStringLiteral("Capo ") + QString::number(*meta.capo()) + u'\n';
        head = true;
    }
    if (meta.tempo()) {
        out += QStringLiteral("♩ ") + QString::number(*meta.tempo()) + u'\n';
        head = true;
    }
    if (meta.time()) {
        // A time made only of whitespace writes nothing and does not count as a head line.
        const QString time = ecmaTrim(*meta.time());
        if (!time.isEmpty()) {
            out += time + u'\n';
            head = true;
        }
    }
    if (head)
        out += u'\n';

    for (const ChordProBlock &block : document.blocks()) {
        std::visit(
            [&](const auto &b) {
                using T = std::decay_t<decltype(b)>;
                if constexpr (std::is_same_v<T, ChordProLyricLine>) {
                    const RenderedLine line =
                        renderChordProLine(b, nashville, notation, displayKey, preferFlats, shift);
                    // A line without chords writes only its lyrics, with no empty chord line above
                    // it.
                    if (!line.chords.isEmpty())
                        out += line.chords + u'\n';
                    out += line.lyrics + u'\n';
                } else if constexpr (std::is_same_v<T, ChordProTabLine> || std::is_same_v<T, ChordProGridLine>) {
                    out += b.line() + u'\n';
                } else if constexpr (std::is_same_v<T, ChordProSectionStart>) {
                    // A section start without a label writes nothing, while a section end writes a
                    // blank line.
                    const QString label = b.label() ? ecmaTrim(*b.label()) : QString();
                    if (!label.isEmpty())
                        out += label.toUpper() + u'\n';
                } else if constexpr (std::is_same_v<T, ChordProSectionEnd> || std::is_same_v<T, ChordProEmptyLine>) {
                    out += u'\n';
                } else if constexpr (std::is_same_v<T, ChordProComment>) {
                    const QString text = ecmaTrim(b.text());
                    // Returning here leaves only the lambda, so an empty comment skips just this
                    // block.
                    if (text.isEmpty())
                        return;
                    if (b.style() == ChordProCommentStyle::box)
                        out += u'[' + text + QStringLiteral("]\n");
                    else
                        out += QStringLiteral("# ") + text + u'\n';
                } else if constexpr (std::is_same_v<T, ChordProPageBreak>) {
                    out += QString(32, QChar(0x2500)) + QStringLiteral("\n\n");
                } else if constexpr (std::is_same_v<T, ChordProColumnBreak>) {
                    out += QStringLiteral("· · ·\n\n");
                }
            },
            block);
    }

    // At most two empty lines stand together; nothing trails.
    static const QRegularExpression manyBreaks = ecmaRegex(u"\\n{4,}");
    // For example, five newlines in a row (four empty lines) become three (two empty lines).
    out.replace(manyBreaks, QStringLiteral("\n\n\n"));
    return ecmaTrimRight(out);
}

SongExportRenderer::RenderedLine SongExportRenderer::renderChordProLine(const ChordProLyricLine &line, bool nashville,
                                                                        int notation,
                                                                        const std::optional<QString> &displayKey,
                                                                        bool preferFlats, std::optional<int> shift)
{
    RenderedLine rendered;
    std::vector<ChordPlacement> placements;
    for (const ChordProToken &token : line.tokens()) {
        // A token with no chord, or only whitespace as its chord, adds only its text.
        const QString trimmed = token.chord() ? ecmaTrim(*token.chord()) : QString();
        if (!trimmed.isEmpty()) {
            QString chord = trimmed;
            // Transposition comes before the Nashville conversion, which reads the already
            // transposed chord.
            if (shift)
                chord = transposeChordSmart(chord, *shift, preferFlats);
            if (nashville && displayKey && !displayKey->isEmpty())
                chord = NashvilleNumberConverter::convertChord(chord, *displayKey, notation);
            // The column is the lyric length before this token's text, so the chord stands above
            // the token's first character.
            placements.push_back({rendered.lyrics.size(), chord});
        }
        rendered.lyrics += token.text();
    }
    if (placements.empty())
        return rendered;

    // Chords stand at their lyric column; one that would touch or overlap the chord before it
    // moves right, so that at least one space separates them.
    qsizetype cursor = 0;
    bool written = false;
    for (const ChordPlacement &placement : placements) {
        qsizetype start = placement.column;
        // For example, "G" at column 0 leaves the cursor at 1; an "Am" also placed at column 1
        // moves to 2, giving "G Am". The written flag keeps the first chord at its own column,
        // even column 0.
        if (written && start <= cursor)
            start = cursor + 1;
        // Pads with spaces up to the chord's start; a chord moved right needs exactly one space.
        if (start > rendered.chords.size())
            rendered.chords += QString(start - rendered.chords.size(), u' ');
        rendered.chords += placement.chord;
        cursor = start + placement.chord.size();
        written = true;
    }
    rendered.chords = ecmaTrimRight(rendered.chords);
    return rendered;
}

} // namespace stagora
