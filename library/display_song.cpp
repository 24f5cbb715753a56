/*
 * Turns a library song and its display settings into the DisplaySong that the renderers draw. The
 * song's content is split into header metadata and a body. The metadata fills an empty title,
 * artist or key, and the body becomes the text. A body that is not ChordPro but holds a bracketed
 * valid chord gets an empty title directive in front of it.
 */
#include "display_song.h"

#include "common/ecma_regex.h"
#include "common/ecma_string.h"
#include "engine/chord.h"
#include "engine/chord_pro_parser.h"
#include "engine/song_metadata.h"

namespace stagora {

namespace {

// A plain sheet that writes chords in brackets ("[Am]lyrics") renders correctly only as ChordPro.
bool holdsBracketedChord(const QString &body)
{
    // The inner text of each bracket pair is trimmed and checked as a chord, and the first valid
    // chord ends the search.
    static const QRegularExpression bracketed = ecmaRegex(u"\\[([^\\]]+)\\]");
    auto matches = bracketed.globalMatch(body);
    while (matches.hasNext()) {
        if (isValidChord(ecmaTrim(matches.next().capturedView(1))))
            return true;
    }
    return false;
}

// The song's own value wins even when the header also has one; with both empty or absent the
// result is an empty string.
QString firstNonEmpty(const QString &own, const std::optional<QString> &fromHeader)
{
    if (!own.isEmpty())
        return own;
    return fromHeader.value_or(QString());
}

} // namespace

DisplaySong mobileDisplaySong(const Song &song, const SongDisplay &display)
{
    const SongSourceMetadata meta = parseSongSourceMetadata(song.content());
    QString text = meta.body();
    // An empty title directive marks the text as ChordPro for the renderer without giving the song
    // a title.
    if (!ChordProParser::isChordPro(text) && holdsBracketedChord(text))
        text.prepend(QStringLiteral("{title:}\n"));

    DisplaySong::Fields f;
    f.artist = firstNonEmpty(song.artist(), meta.artist());
    f.title = firstNonEmpty(song.title(), meta.title());
    f.text = std::move(text);
    // Unlike artist and title, the key may stay absent: an empty own key with no key header leaves
    // it unset rather than empty.
    f.key = !song.key().isEmpty() ? std::optional<QString>(song.key()) : meta.key();
    // An empty transpose key leaves the field absent, so the song shows in its written key.
    if (!display.transposeKey().isEmpty())
        f.transposeKey = display.transposeKey();
    f.chordColor = display.chordColor();
    f.chordBackground = display.chordBackground();
    f.fontSize = display.fontSize();
    f.lineHeight = display.lineHeight();
    f.fontFamily = display.fontFamily();
    // The flags become 1 or 0, the form the Fields use, where only 1 counts as on.
    f.bold = display.bold() ? 1 : 0;
    f.italic = display.italic() ? 1 : 0;
    f.nashville = display.nashville() ? 1 : 0;
    f.nashvilleNotation = display.nashvilleNotation();
    return DisplaySong(std::move(f));
}

} // namespace stagora
