#pragma once

#include "source_edit.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace stagora {

// The editor's chord bar and its transposition tools. The source form (ChordPro or plain chord
// lines over lyrics) is read from the text each time.

// Puts the chord at the selection, replacing what is selected. ChordPro gets "[chord]", or the
// bare chord when the caret already stands inside a bracket on its line; plain text gets the chord
// with a space in front when it would touch the character before. An invalid selection, or one
// reaching past the text, means a caret at the end. The caret ends after the chord.
SourceEdit insertChord(const QString &text, const TextSelection &selection, const QString &chord);

// Puts a chord symbol key ("7", "m", "/") at the selection. In ChordPro, a caret just after a "]"
// that closes a bracket opened on the same line puts the symbol inside that bracket, before the "]".
SourceEdit insertChordSymbol(const QString &text, const TextSelection &selection, const QString &symbol);

// The song's distinct chords as spelled in the source, most used first, ties in order of first
// appearance. A song without chords gives the six chords of its key instead (effectiveKey of the
// given key), or nothing when no key can be found.
QStringList chordsByUse(const QString &text, const QString &key);

// The trimmed key when it is a chord, else the first chord the source shows: the first chord of a
// plain chord line, or the first bracketed chord of any other line. None when there is neither.
std::optional<QString> effectiveKey(const QString &key, const QString &text);

// Moves every chord of the selected lines, or of the whole song when nothing is selected, by the
// shift. Chords in plain chord lines keep their columns above the lyrics as far as they can; plain
// comment lines are left alone. Always gives an edit: the whole song keeps its caret offset
// (clamped), selected lines end up selected.
SourceEdit transposeSource(const QString &text, const TextSelection &selection, int shift, bool preferFlats);

// The trimmed key moved by the shift, or the key as given (blanks included) when it is no chord.
QString transposeKeyName(const QString &key, int shift, bool preferFlats);

} // namespace stagora
