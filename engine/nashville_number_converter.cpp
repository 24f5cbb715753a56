/*
 * Turns a chord symbol into its scale degree in a key, as an Arabic number or a Roman numeral.
 * applyToChord checks the flag and the key, then hands off to convertChord. convertChord splits
 * the chord with readChord into root, quality and an optional bass, and turns root and key into
 * semitones with semitoneOf. It then looks up the distance from the tonic in one of two
 * twelve-entry tables. Roman output also goes through applyRomanQuality, which moves minor,
 * diminished and half-diminished markers into the case of the numeral. Whenever the chord or key
 * cannot be read, the chord comes back exactly as given.
 */
#include "nashville_number_converter.h"

#include "common/ecma_regex.h"
#include "common/ecma_string.h"

namespace stagora {

namespace {

struct NashvilleChord {
    QString root;
    QString quality;
    std::optional<QString> bass;
};

// Both tables are indexed by semitones above the tonic, 0 to 11. Degrees outside the major scale
// are spelled with a flat, except the sixth semitone, which is written as a raised fourth.
const char16_t *const kNumbers[12] = {u"1",  u"♭2", u"2",  u"♭3", u"3",  u"4",
                                      u"♯4", u"5",  u"♭6", u"6",  u"♭7", u"7"};
const char16_t *const kRoman[12] = {u"I",   u"♭II", u"II",  u"♭III", u"III",  u"IV",
                                    u"♯IV", u"V",   u"♭VI", u"VI",   u"♭VII", u"VII"};

// Accidentals are made ASCII and the name upper-cased before lookup, so "d♭" becomes "DB" and
// gives 1. Enharmonic spellings such as "B#" and "C" share a semitone.
std::optional<int> semitoneOf(const QString &note)
{
    QString n = ecmaTrim(note);
    n.replace(u'♯', u'#');
    n.replace(u'♭', u'b');
    n = n.toUpper();
    static const struct {
        const char16_t *name;
        int semitone;
    } table[] = {{u"C", 0},  {u"B#", 0}, {u"C#", 1}, {u"DB", 1},  {u"D", 2},   {u"D#", 3},  {u"EB", 3},
                 {u"E", 4},  {u"FB", 4}, {u"E#", 5}, {u"F", 5},   {u"F#", 6},  {u"GB", 6},  {u"G", 7},
                 {u"G#", 8}, {u"AB", 8}, {u"A", 9},  {u"A#", 10}, {u"BB", 10}, {u"B", 11}, {u"CB", 11}};
    for (const auto &entry : table) {
        if (n == QStringView(entry.name))
            return entry.semitone;
    }
    return std::nullopt;
}

std::optional<NashvilleChord> readChord(const QString &trimmed)
{
    // The root is a letter with at most one accidental. Everything after it, a slash bass
    // included, is first taken as the quality.
    static const QRegularExpression head = ecmaRegex(u"^([A-Ga-g](?:#|b|♯|♭)?)([\\s\\S]*)$");
    // A trailing "/X" or "/(X)" is cut off the quality and kept as the bass: "Am7/G" gives root
    // "A", quality "m7" and bass "G".
    static const QRegularExpression bassTail = ecmaRegex(u"/\\(?([A-Ga-g](?:#|b|♯|♭)?)\\)?$");
    const auto m = head.match(trimmed);
    if (!m.hasMatch())
        return std::nullopt;
    NashvilleChord chord{m.captured(1), m.captured(2), std::nullopt};
    const auto b = bassTail.match(chord.quality);
    if (b.hasMatch()) {
        chord.bass = b.captured(1);
        chord.quality = chord.quality.left(b.capturedStart());
    }
    return chord;
}

// Letters I, V and X of a numeral in lower case; accidentals stay.
QString lowerNumeral(const QString &degree)
{
    QString out = degree;
    out.replace(u'I', u'i');
    out.replace(u'V', u'v');
    out.replace(u'X', u'x');
    return out;
}

void applyRomanQuality(QString &degree, QString &quality)
{
    // The "(?!aj)" lookaheads keep "maj", in any case, from reading as minor. The "min" test runs
    // before the "m" test so that "min7" loses all three letters.
    static const QRegularExpression minMarker = ecmaRegex(u"^min(?!aj)", u"i");
    static const QRegularExpression mMarker = ecmaRegex(u"^m(?!aj)", u"i");
    static const QRegularExpression dimMarker = ecmaRegex(u"^(?:dim|°)", u"i");
    if (const auto m = minMarker.match(quality); m.hasMatch()) {
        degree = lowerNumeral(degree);
        quality = quality.mid(m.capturedLength());
    } else if (const auto m2 = mMarker.match(quality); m2.hasMatch()) {
        degree = lowerNumeral(degree);
        quality = quality.mid(m2.capturedLength());
    } else if (const auto d = dimMarker.match(quality); d.hasMatch()) {
        degree = lowerNumeral(degree);
        // Every diminished spelling is shown as "°": "Bdim7" in C gives "vii°7".
        quality = u'°' + quality.mid(d.capturedLength());
    } else if (quality.startsWith(u'ø')) {
        degree = lowerNumeral(degree);
    }
}

} // namespace

QString NashvilleNumberConverter::applyToChord(const QString &chord, bool useNashville, int mode,
                                               const std::optional<QString> &key)
{
    // With the flag off or no key, the chord is returned untouched.
    if (!useNashville || !key)
        return chord;
    const QString trimmedKey = ecmaTrim(*key);
    if (trimmedKey.isEmpty())
        return chord;
    return convertChord(chord, trimmedKey, mode);
}

QString NashvilleNumberConverter::convertChord(const QString &chord, const QString &key, int mode)
{
    const QString trimmed = ecmaTrim(chord);
    if (trimmed.isEmpty())
        return chord;
    if (mode < 0 || mode > 3)
        mode = 0;
    // Odd modes give Roman numerals; modes 0 and 1 count minor keys from their relative major.
    const bool roman = mode == 1 || mode == 3;
    const bool relative = mode == 0 || mode == 1;

    static const QRegularExpression keyRoot = ecmaRegex(u"^\\s*([A-Ga-g](?:#|b|♯|♭)?)");
    // A key is minor when its root is followed by "m" or "min" but not "maj". This pattern has no
    // leading blanks, so it is matched against the trimmed key.
    static const QRegularExpression minorKey = ecmaRegex(u"^[A-G](?:#|b|♯|♭)?(?:min|m)(?!aj)", u"i");
    const auto k = keyRoot.match(key);
    if (!k.hasMatch())
        return chord;
    const auto parsed = readChord(trimmed);
    if (!parsed)
        return chord;
    const auto keySemitone = semitoneOf(k.captured(1));
    const auto chordSemitone = semitoneOf(parsed->root);
    if (!keySemitone || !chordSemitone)
        return chord;

    const bool keyIsMinor = minorKey.match(ecmaTrim(key)).hasMatch();
    // The relative major lies three semitones up. In key "Am" the tonic becomes (9 + 3) % 12 = 0,
    // so an Am chord reads as "6m"; in an own-root mode the tonic stays 9 and Am reads as "1m".
    const int tonic = relative && keyIsMinor ? (*keySemitone + 3) % 12 : *keySemitone;
    const auto table = roman ? kRoman : kNumbers;
    // The second modulo keeps the index in 0..11 when the note lies below the tonic: G (7) in key
    // A (9) gives (-2 + 12) % 12 = 10, which is "♭7".
    const auto degreeAt = [&](int semitone) { return QString::fromUtf16(table[((semitone - tonic) % 12 + 12) % 12]); };

    QString degree = degreeAt(*chordSemitone);
    QString quality = parsed->quality;
    if (roman)
        applyRomanQuality(degree, quality);
    QString result = degree + quality;
    // The bass is written as a degree in the same table as the root, without any Roman case
    // change.
    if (parsed->bass) {
        const auto bassSemitone = semitoneOf(*parsed->bass);
        if (bassSemitone)
            result += u'/' + degreeAt(*bassSemitone);
    }
    return result;
}

} // namespace stagora
