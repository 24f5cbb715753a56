/*
 * Parses chord symbols such as "C#m7/G#" against one regex grammar, splits them into root, suffix
 * and bass, and answers questions about them: minor or not, tonal key, semitone of a note,
 * enharmonic equality. Every query goes through parseChord, which works on trimmed text with "♯"
 * and "♭" already turned into "#" and "b". It first checks the whole text against the anchored
 * grammar and only then splits it with a simpler pattern. Each regex is built once, on first use,
 * as a function-local static.
 */
#include "chord.h"

#include "common/ecma_regex.h"
#include "common/ecma_string.h"

namespace stagora {

namespace {

// Root letter with an optional accidental, an optional quality word or symbol with digits, any
// number of extensions (sus2/sus4, addN, alt, accidental plus digits, a parenthesised group), then
// an optional slash bass; "Bbmaj7(#11)/F" fits.
constexpr auto kChordGrammar =
    u"[A-G](?:#|b|♯|♭)?(?:(?:maj|min|dim|aug|sus|add|alt|m|M|Δ|°|ø|\\+)?\\d*"
    u"(?:sus[24]|add\\d+|alt|[#b♯♭]\\d+|\\([^)]*\\))*)(?:/[A-G](?:#|b|♯|♭)?)?";

// Run only after the exact grammar matched, so it need not check the suffix: "C#m7/G#" gives
// groups "C#", "m7" and "G#".
const QRegularExpression &chordSplitRegex()
{
    static const QRegularExpression re =
        ecmaRegex(u"^([A-G](?:#|b|♯|♭)?)([^/]*)(?:/([A-G](?:#|b|♯|♭)?))?$");
    return re;
}

} // namespace

const QRegularExpression &chordTokenExactRegex()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral("^(?:%1)$").arg(kChordGrammar));
    return re;
}

const QRegularExpression &chordTokenRegex()
{
    static const QRegularExpression re = ecmaRegex(QString::fromUtf16(kChordGrammar));
    return re;
}

bool ParsedChord::isMinor() const
{
    // Lower-casing first makes "Maj7" major but turns "M7" into "m7", which counts as minor; "dim"
    // and an empty suffix are not minor.
    const QString s = suffix.toLower();
    if (s.startsWith(u"maj"))
        return false;
    return s.startsWith(u'm');
}

QString ParsedChord::tonalKey() const
{
    // Everything in the suffix beyond the minor flag is dropped: root "C#" with suffix "m7b5"
    // gives "C#m".
    return isMinor() ? root + u'm' : root;
}

QString normalizeAccidentals(const QString &text)
{
    QString out = text;
    out.replace(u'♯', u'#');
    out.replace(u'♭', u'b');
    return out;
}

QString normalizeNoteName(const QString &text)
{
    // Trimming comes first so the upper-cased character is the letter: " bb " gives "Bb".
    QString s = normalizeAccidentals(ecmaTrim(text));
    if (s.isEmpty())
        return s;
    return s.left(1).toUpper() + s.mid(1);
}

std::optional<int> noteSemitone(const QString &note)
{
    const QString n = normalizeNoteName(note);
    // Both spellings of each black key plus B#, Cb, E# and Fb; the scan compares exactly, so "C##"
    // or "Bbb" finds nothing.
    static const struct {
        const char16_t *name;
        int semitone;
    } table[] = {{u"C", 0},  {u"B#", 0}, {u"C#", 1}, {u"Db", 1},  {u"D", 2},   {u"D#", 3},  {u"Eb", 3},
                 {u"E", 4},  {u"Fb", 4}, {u"E#", 5}, {u"F", 5},   {u"F#", 6},  {u"Gb", 6},  {u"G", 7},
                 {u"G#", 8}, {u"Ab", 8}, {u"A", 9},  {u"A#", 10}, {u"Bb", 10}, {u"B", 11}, {u"Cb", 11}};
    for (const auto &entry : table) {
        if (n == QStringView(entry.name))
            return entry.semitone;
    }
    return std::nullopt;
}

std::optional<ParsedChord> parseChord(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString s = normalizeAccidentals(ecmaTrim(*text));
    if (s.isEmpty())
        return std::nullopt;
    if (!chordTokenExactRegex().match(s).hasMatch())
        return std::nullopt;
    const auto m = chordSplitRegex().match(s);
    if (!m.hasMatch())
        return std::nullopt;
    ParsedChord chord;
    // Only the root and bass are normalised; the suffix keeps its case as written.
    chord.root = normalizeNoteName(m.captured(1));
    chord.suffix = m.captured(2);
    if (m.hasCaptured(3))
        chord.bass = normalizeNoteName(m.captured(3));
    return chord;
}

bool isValidChord(const QString &text)
{
    // Blank text is rejected before parsing.
    return !ecmaTrim(text).isEmpty() && parseChord(text).has_value();
}

std::optional<QString> extractTonalKey(const QString &text)
{
    const auto chord = parseChord(text);
    if (!chord)
        return std::nullopt;
    return chord->tonalKey();
}

bool isMinorChord(const QString &text)
{
    const auto chord = parseChord(text);
    return chord && chord->isMinor();
}

bool areEnharmonicKeysEqual(const QString &a, const QString &b)
{
    const auto ca = parseChord(a);
    const auto cb = parseChord(b);
    if (!ca || !cb)
        return normalizeAccidentals(ecmaTrim(a)).toLower() == normalizeAccidentals(ecmaTrim(b)).toLower();
    // Suffix beyond the minor flag and bass are ignored: "Dbm" equals "C#m7", and "C" equals
    // "Cmaj7".
    return noteSemitone(ca->root) == noteSemitone(cb->root) && ca->isMinor() == cb->isMinor();
}

} // namespace stagora
