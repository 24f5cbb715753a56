#pragma once

#include <QRegularExpression>
#include <QString>

#include <optional>

namespace stagora {

// One chord symbol split into root, quality suffix and bass. Accidentals are always "#" and "b".
struct ParsedChord {
    QString root;
    QString suffix;
    std::optional<QString> bass;

    // Minor unless the suffix starts with "maj"; letter case ignored (CM7 is minor, CMaj7 is not).
    bool isMinor() const;
    // The root, plus "m" when minor: C#m7b5 gives C#m, Bbmaj7/F gives Bb.
    QString tonalKey() const;

    bool operator==(const ParsedChord &) const = default;
};

// The chord symbol in the text (trimmed, accidentals normalised), or none when it is not one.
std::optional<ParsedChord> parseChord(const std::optional<QString> &text);
bool isValidChord(const QString &text);
// Every "♯" becomes "#" and every "♭" becomes "b".
QString normalizeAccidentals(const QString &text);
// Trimmed, accidentals normalised, first character upper-cased.
QString normalizeNoteName(const QString &text);
// Semitone 0 to 11 of a note spelling (C, B#, Db, ... Cb), or none.
std::optional<int> noteSemitone(const QString &note);
std::optional<QString> extractTonalKey(const QString &text);
bool isMinorChord(const QString &text);
// Same root semitone and same minor flag; texts that do not parse compare as trimmed lower case.
bool areEnharmonicKeysEqual(const QString &a, const QString &b);

// The chord grammar, anchored to the whole text.
const QRegularExpression &chordTokenExactRegex();
// The same grammar unanchored, to find chord candidates inside a line.
const QRegularExpression &chordTokenRegex();

} // namespace stagora
