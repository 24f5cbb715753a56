#pragma once

#include "engine/chord_pro_parser.h"

#include <QString>

#include <optional>

namespace stagora {

// A song's stored text as the plain text that set exports show. ChordPro is laid out as chord
// lines over lyric lines, with its comments, section labels, tabs, grids and breaks written as
// text, transposed to the display key and, when asked, with Nashville numbers; a plain chord
// sheet is only transposed.
class SongExportRenderer {
public:
    // `key` is the song's key, `transposeKey` the display's transposition key (empty when none),
    // `nashvilleNotation` the display's notation (0 to 3).
    static QString render(const QString &content, const QString &key, bool nashville, int nashvilleNotation,
                          const QString &transposeKey);

private:
    struct RenderedLine {
        QString chords; // empty when the line has no chord
        QString lyrics;
    };
    struct ChordPlacement {
        qsizetype column; // in UTF-16 units of the lyric line
        QString chord;
    };
    // No shift at all is not the same as a shift of 0: the latter still respells every chord.
    static QString renderChordProDocument(const ChordProDocument &document, bool nashville, int notation,
                                          const std::optional<QString> &displayKey, bool preferFlats,
                                          std::optional<int> shift);
    static RenderedLine renderChordProLine(const ChordProLyricLine &line, bool nashville, int notation,
                                           const std::optional<QString> &displayKey, bool preferFlats,
                                           std::optional<int> shift);
};

} // namespace stagora
