#pragma once

#include <QString>

#include <optional>

namespace stagora {

// The chord moved by `shift` semitones (any sign), spelled with flats or sharps. A text that is
// not a chord comes back unchanged.
QString transposeChordSmart(const QString &chord, int shift, bool preferFlats);
// Whether music in this key is written with flats; an absent or unreadable key counts as C.
bool preferFlatsForKey(const std::optional<QString> &key);
// The tonal key of the text ("C#m", "Bb"), or "C" when it does not parse.
QString resolveTonalKey(const std::optional<QString> &key);
// The shortest shift from one key's root to the other's, in -6..6 (a tritone is +6 up, -6 down).
int calculateKeyShift(const std::optional<QString> &source, const std::optional<QString> &target);
bool isMinorKey(const QString &key);

} // namespace stagora
