/*
 * Moves chords between keys and decides how their notes are spelled. parseChord and noteSemitone
 * supply the root, suffix, bass and pitch. transposeNote then maps a pitch plus a shift onto a
 * fixed sharp or flat spelling, so the chord's own accidental is not kept. Key texts go through
 * resolveTonalKey, which falls back to C, before the flat preference or the shift between two keys
 * is worked out.
 */
#include "transposition.h"

#include "chord.h"

namespace stagora {

namespace {

QString transposeNote(const QString &note, int shift, bool preferFlats)
{
    static const char16_t *const sharps[12] = {u"C", u"C#", u"D", u"D#", u"E", u"F",
                                               u"F#", u"G", u"G#", u"A", u"A#", u"B"};
    static const char16_t *const flats[12] = {u"C", u"Db", u"D", u"Eb", u"E", u"F",
                                              u"Gb", u"G", u"Ab", u"A", u"Bb", u"B"};
    const int semitone = noteSemitone(note).value_or(0);
    // The double modulo keeps the index in 0..11 for negative sums: a note at 2 shifted by -5
    // gives (-3 % 12 + 12) % 12 = 9. A note that noteSemitone cannot read counts as 0.
    const int index = ((semitone + shift) % 12 + 12) % 12;
    return QString::fromUtf16(preferFlats ? flats[index] : sharps[index]);
}

} // namespace

QString transposeChordSmart(const QString &chord, int shift, bool preferFlats)
{
    const auto parsed = parseChord(chord);
    if (!parsed)
        return chord;
    QString out = transposeNote(parsed->root, shift, preferFlats) + parsed->suffix;
    if (parsed->bass)
        out += u'/' + transposeNote(*parsed->bass, shift, preferFlats);
    return out;
}

QString resolveTonalKey(const std::optional<QString> &key)
{
    if (!key)
        return QStringLiteral("C");
    return extractTonalKey(*key).value_or(QStringLiteral("C"));
}

bool preferFlatsForKey(const std::optional<QString> &key)
{
    const QString k = resolveTonalKey(key);
    const auto chord = parseChord(k);
    if (!chord)
        return false;
    // Any root written with a flat means flats; otherwise a major key is looked up by its root
    // alone, and a minor key by the whole resolved key text.
    if (chord->root.contains(u'b'))
        return true;
    if (!chord->isMinor()) {
        static const QStringList majors = {QStringLiteral("F"),  QStringLiteral("Bb"), QStringLiteral("Eb"),
                                           QStringLiteral("Ab"), QStringLiteral("Db"), QStringLiteral("Gb"),
                                           QStringLiteral("Cb")};
        return majors.contains(chord->root);
    }
    static const QStringList minors = {QStringLiteral("Dm"),  QStringLiteral("Gm"),  QStringLiteral("Cm"),
                                       QStringLiteral("Fm"),  QStringLiteral("Bbm"), QStringLiteral("Ebm"),
                                       QStringLiteral("Abm"), QStringLiteral("Dbm"), QStringLiteral("Gbm"),
                                       QStringLiteral("Cbm")};
    return minors.contains(k);
}

int calculateKeyShift(const std::optional<QString> &source, const std::optional<QString> &target)
{
    const auto from = parseChord(resolveTonalKey(source));
    const auto to = parseChord(resolveTonalKey(target));
    const int a = from ? noteSemitone(from->root).value_or(0) : 0;
    const int b = to ? noteSemitone(to->root).value_or(0) : 0;
    int d = b - a;
    // Example, taking A as 9 as in the tables above: C to A gives 9 - 0 = 9, which is folded to
    // -3; a difference of exactly 6 or -6 is kept as it is.
    if (d > 6)
        d -= 12;
    if (d < -6)
        d += 12;
    return d;
}

bool isMinorKey(const QString &key)
{
    return isMinorChord(key);
}

} // namespace stagora
