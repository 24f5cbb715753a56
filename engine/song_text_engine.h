#pragma once

// The song text engine as the screens use it, in one include. Pure functions of text, safe to
// call from any thread.
//   chords and keys        parseChord, isValidChord, isMinorChord, extractTonalKey,
//                          areEnharmonicKeysEqual, chordTokenRegex
//   transposition          transposeChordSmart, calculateKeyShift, preferFlatsForKey
//   Nashville numbers      NashvilleNumberConverter
//   ChordPro               ChordProParser, ChordProDocument and its blocks
//   plain chord sheets     PlainSongStructure, parsePlainTextSongMeta, parseSongSourceMetadata
//   conversion             plainToChordPro, chordProToPlain
//   inline style markup    findStyleMarkup, styleTagNames, styleTagKind, stripMarkup
//   editor operations      SourceEdit, TextSelection, isChordProSource, insertChord,
//                          insertChordSymbol, chordsByUse, effectiveKey, transposeSource,
//                          transposeKeyName, styleSource, clearStyle, SongSection, wrapSection,
//                          removeSection, commentLines
//   search and sorting     SongSearch, SongSorter

#include "engine/chord.h"
#include "engine/chord_pro_conversion.h"
#include "engine/chord_pro_parser.h"
#include "engine/editor_chords.h"
#include "engine/editor_sections.h"
#include "engine/editor_style.h"
#include "engine/nashville_number_converter.h"
#include "engine/plain_song_structure.h"
#include "engine/song_metadata.h"
#include "engine/song_search.h"
#include "engine/song_sorter.h"
#include "engine/source_edit.h"
#include "engine/style_markup.h"
#include "engine/transposition.h"
