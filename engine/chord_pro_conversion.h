#pragma once

#include "chord_pro_parser.h"

#include <QString>
#include <QStringList>

#include <map>

namespace stagora {

// Header names for plain section headers, by section type; a missing type takes its default.
using SectionHeaderNames = std::map<ChordProSectionType, QString>;

// A line of chord symbols (with at most two other letters or digits, repeat marks and
// parenthesised groups such as "(Intro)" not counted): "C G Am F", "N.C. C", "Am I".
bool isChordLine(const QString &line);
// The whole line is one ChordPro directive such as "{soc: Chorus}".
bool isDirectiveLine(const QString &line);
// The normalised directive name: trimmed, lower-cased, "-" and spaces turned into "_".
QString directiveKey(const QString &name);
// The text without inline style markup: "*b:Sing* along" gives "Sing along".
QString stripMarkup(const QString &text);

// The ChordPro word of a section type ("verse", ..., "part"); none is written as part.
QString sectionDirectiveWord(ChordProSectionType type);
// The header name a plain sheet uses when the caller gives none for the type.
QString defaultSectionHeaderName(ChordProSectionType type);

// Plain chord sheet to ChordPro: chord lines merged into the lyric below them, bracketed headers
// to section directives, "#" comments and capo/tempo/time lines to directives.
QString plainToChordPro(const QString &text);
// "{c: text}", "{ci: text}" or "{comment_box: text}".
QString commentDirective(const QString &text, ChordProCommentStyle style);

// ChordPro to a plain chord sheet. Section ends are written only where the plain reader would
// not find the section's end by itself; title, artist, key and unknown directives are dropped.
QString chordProToPlain(const QString &text, const SectionHeaderNames &names = {});
// One ChordPro lyric line as a chord line over a lyric line, or the line alone when it holds no
// bracketed chord (or only the chord line when the lyric is blank).
QStringList chordProLineToPlain(const QString &line);
// The plain header for a section: the label alone when it already names the section type
// ("Chorus 2"), else the base name and the label ("Verse: 1"), or the base name alone.
QString sectionHeaderName(ChordProSectionType type, const QString &label, const SectionHeaderNames &names);

} // namespace stagora
