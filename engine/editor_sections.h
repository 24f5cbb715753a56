#pragma once

#include "chord_pro_parser.h"
#include "source_edit.h"

#include <QString>

#include <array>
#include <optional>

namespace stagora {

// The sections the editor can mark, in the order it offers them.
enum class SongSection { verse, chorus, bridge, tab };

inline constexpr std::array<SongSection, 4> songSections = {SongSection::verse, SongSection::chorus,
                                                            SongSection::bridge, SongSection::tab};

ChordProSectionType songSectionType(SongSection section);
// "verse", "chorus", "bridge" or "tab": the word of the section's start and end directives.
QString songSectionWord(SongSection section);

// Marks the selected lines, or the paragraph around the caret, as a section: start and end
// directives in ChordPro ("{start_of_chorus: Chorus}" ... "{end_of_chorus}"), a "[name]" header in
// plain text with a "[/name]" end line only where the plain reader would not find the section's
// end by itself. Section lines already around the lines are replaced. None when there is no text
// to wrap.
std::optional<SourceEdit> wrapSection(const QString &text, const TextSelection &selection, SongSection section,
                                      const QString &name);

// Removes the section lines (headers, end lines, start and end directives) in and right around
// the selected lines or the caret's paragraph. None when there are none.
std::optional<SourceEdit> removeSection(const QString &text, const TextSelection &selection);

// Turns the selected lines, or the caret's line, into comments of the style, in the form the source
// uses: "{c: ...}", "{ci: ...}", "{comment_box: ...}" or "# ...", "#i ...", "#box ...". Existing
// comments of either form are rewritten; chord lines, lyric lines with chords, section lines,
// other directives and blank lines stay. None when no line changes.
std::optional<SourceEdit> commentLines(const QString &text, const TextSelection &selection, ChordProCommentStyle style);

namespace source_edit {

// The blank line at the offset alone, or the run of non-blank lines around it.
LineRange paragraph(const QString &text, qsizetype offset);
// The lines a section operation works on: the caret's paragraph or the selected lines without
// blank lines at either edge, grown over section lines directly above and below. None when only
// blank lines are left.
std::optional<LineRange> sectionRange(const QString &text, const TextSelection &selection);

} // namespace source_edit

} // namespace stagora
