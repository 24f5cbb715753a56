#pragma once

#include "records.h"
#include "song_display.h"

#include <QString>

#include <optional>
#include <utility>

namespace stagora {

// What the song renderers draw: a song's title, artist, text and key with its display values
// applied. Absent values leave the renderer's own default.
class DisplaySong {
public:
    struct Fields {
        QString artist{};
        QString title{};
        QString text{};
        std::optional<QString> key{};
        std::optional<QString> transposeKey{};
        std::optional<int> chordColor{};
        std::optional<int> chordBackground{};
        std::optional<double> fontSize{};
        std::optional<double> lineHeight{};
        std::optional<int> fontFamily{};
        // 1 on, 0 off, as in the phone's song model; only 1 counts as on.
        std::optional<int> bold{};
        std::optional<int> italic{};
        std::optional<int> nashville{};
        std::optional<int> nashvilleNotation{};

        bool operator==(const Fields &) const = default;
    };
    explicit DisplaySong(Fields fields) : f_(std::move(fields)) {}

    // The same song shown in another key (none: as written).
    DisplaySong withTransposeKey(std::optional<QString> transposeKey) const
    {
        Fields f = f_;
        f.transposeKey = std::move(transposeKey);
        return DisplaySong(std::move(f));
    }

    const QString &artist() const { return f_.artist; }
    const QString &title() const { return f_.title; }
    const QString &text() const { return f_.text; }
    const std::optional<QString> &key() const { return f_.key; }
    const std::optional<QString> &transposeKey() const { return f_.transposeKey; }
    std::optional<int> chordColor() const { return f_.chordColor; }
    std::optional<int> chordBackground() const { return f_.chordBackground; }
    std::optional<double> fontSize() const { return f_.fontSize; }
    std::optional<double> lineHeight() const { return f_.lineHeight; }
    std::optional<int> fontFamily() const { return f_.fontFamily; }
    std::optional<int> bold() const { return f_.bold; }
    std::optional<int> italic() const { return f_.italic; }
    std::optional<int> nashville() const { return f_.nashville; }
    std::optional<int> nashvilleNotation() const { return f_.nashvilleNotation; }

    bool operator==(const DisplaySong &) const = default;

private:
    Fields f_;
};

// The renderer's record of a library song under the display settings that apply to it (the open
// set's override, else the song's own). Header lines of the content fill in an empty title,
// artist or key; a plain sheet with bracketed chords is marked so that it renders as ChordPro.
DisplaySong mobileDisplaySong(const Song &song, const SongDisplay &display);

} // namespace stagora
